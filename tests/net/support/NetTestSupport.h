#pragma once
// Helpers for the HTTP client tests: a thread-safe capture of the network log, the test PKI, and
// the server half of the envelope wrapped for Qt texts.
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinServer.h"
#include "runner/LogCapture.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <optional>
#include <string>

namespace nettest {

inline QByteArray readPki(const QString& name)
{
    QFile file(QStringLiteral(HC_TEST_DATA_DIR "/pki/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test PKI file %s", qPrintable(name));
    return file.readAll();
}

// Collects every message of the category "hc.net" (from any thread) while it lives; other
// messages go on to the handler installed before. One capture at a time.
class NetLogCapture : public hc::test::LogCapture
{
public:
    NetLogCapture() : LogCapture("hc.net") {}
};

// The server side of a session, made from the test PKI's server certificate and key, or from
// another certificate (DER) and key (PEM), such as the stand-in's (localservice/DevelopmentPki.h).
class ServerSide
{
public:
    ServerSide()
        : ServerSide(readPki(QStringLiteral("server.der")), readPki(QStringLiteral("server.key.pem")))
    {
    }
    ServerSide(const QByteArray& cert, const QByteArray& key) : m_certificate(cert)
    {
        if (m_identity.load(kovrin::Bytes(cert.begin(), cert.end()), key.toStdString()) != 0)
            qFatal("cannot load the test server identity");
    }

    // A certificate frame text of the given code and type.
    QString certificateFrame(int code = 48, int frameType = 100, const QByteArray& certDer = {}) const
    {
        const QByteArray der = certDer.isEmpty() ? m_certificate : certDer;
        std::string frame;
        if (kovrin::server::makeCertificateFrame(kovrin::Bytes(der.begin(), der.end()), code, frame,
                                                 frameType) != 0)
            qFatal("cannot make a certificate frame");
        return QString::fromStdString(frame);
    }

    // Learns the session from the app's session string (as the stand-in does from a request).
    bool learnSession(const QString& sessionString)
    {
        m_keys = {};
        return m_identity.sessionFromSessionString(sessionString.toUtf8().constData(), m_keys) == 0;
    }
    // The key and IV of the session learnt last.
    const kovrin::server::SessionKeys& keys() const { return m_keys; }

    // A reply field: plain, percent-encoded as the service does, then encrypted (type 2).
    QString encryptReplyText(const QString& plain, bool percentEncode = true, int frameType = 2) const
    {
        const QByteArray bytes = percentEncode ? QUrl::toPercentEncoding(plain) : plain.toUtf8();
        return encryptBytes(bytes, frameType);
    }
    QString encryptBytes(const QByteArray& bytes, int frameType = 2) const
    {
        std::string frame;
        if (kovrin::server::encryptReply(m_keys, frameType,
                                         reinterpret_cast<const unsigned char*>(bytes.constData()),
                                         std::size_t(bytes.size()), frame) != 0)
            qFatal("cannot encrypt a reply");
        return QString::fromStdString(frame);
    }

    // The plain text of one request field as the client sent it (form-escaped frame text).
    std::optional<QString> decryptRequestField(const QString& fieldText) const
    {
        const QByteArray frame = QByteArray::fromPercentEncoding(fieldText.toUtf8());
        kovrin::server::Request request;
        if (m_identity.decryptRequest(frame.constData(), request, &m_keys) != 0)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char*>(request.plain.data()),
                                 qsizetype(request.plain.size()));
    }

private:
    QByteArray m_certificate;
    kovrin::server::ServerIdentity m_identity;
    kovrin::server::SessionKeys m_keys;
};

} // namespace nettest
