/*
 * Helpers for the notification handshake. They make random 64-digit hex texts, build HMAC-SHA256
 * proofs for the service and device roles, compare proofs, and read a token file. A line buffer
 * splits a byte stream into newline-ended lines of bounded size.
 */
#include "platform/NotificationHandshake.h"

#include "platform/TrustedFile.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <openssl/crypto.h>

namespace hc::notification {

QString randomHexText()
{
    // 32 random bytes, filled as eight 32-bit words, give 64 lowercase hex digits, the shape
    // isHexText() accepts.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

bool isHexText(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString endpointText(const QHostAddress& address, quint16 port)
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    const QString host = isIPv4 ? QHostAddress(v4).toString() : address.toString();
    return host + u':' + QString::number(port);
}

namespace {

QString proofOver(const char* role, const QString& token, const QString& endpoint, const QString& deviceNonce,
                  const QString& serviceNonce, const QString& deviceToken)
{
    // A fixed label and the role come before the newline-joined fields, so service and device
    // proofs over the same values hash different messages. The service proof's last field is
    // empty.
    const QByteArray message = QByteArrayLiteral("hc-notification-service\n") + role + '\n' +
                               endpoint.toUtf8() + '\n' + deviceNonce.toUtf8() + '\n' +
                               serviceNonce.toUtf8() + '\n' + deviceToken.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString serviceProof(const QString& token, const QString& endpoint, const QString& deviceNonce,
                     const QString& serviceNonce)
{
    return proofOver("service", token, endpoint, deviceNonce, serviceNonce, QString());
}

QString deviceProof(const QString& token, const QString& endpoint, const QString& deviceNonce,
                    const QString& serviceNonce, const QString& deviceToken)
{
    return proofOver("device", token, endpoint, deviceNonce, serviceNonce, deviceToken);
}

bool sameProof(const QString& given, const QString& expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    // An empty expected proof never matches. CRYPTO_memcmp takes the same time wherever the bytes
    // differ.
    return a.size() == b.size() && !b.isEmpty() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(b.size())) == 0;
}

std::optional<QString> readTokenFile(const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const TrustedFileRead file = readTrustedFile(path, TrustedReaders::UserOnly);
    if (file.untrusted)
        return fail(QStringLiteral("%1 is not trusted: %2").arg(path, file.error));
    if (!file.content)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.error));
    QByteArray text = *file.content;
    // Only one trailing line feed is dropped: a "\r\n" ending leaves "\r", and the hex check
    // fails.
    if (text.endsWith('\n'))
        text.chop(1);
    const QString token = QString::fromLatin1(text);
    if (!isHexText(token))
        return fail(QStringLiteral("%1 holds no token").arg(path));
    return token;
}

bool LineBuffer::append(QByteArrayView bytes, QList<QByteArray>& lines)
{
    m_buffer.append(bytes);
    qsizetype start = 0;
    qsizetype end;
    while ((end = m_buffer.indexOf('\n', start)) >= 0) {
        // A complete line, without its '\n', may be at most m_max bytes. A longer one drops all
        // buffered bytes and returns false, though lines already found in this call stay in lines.
        if (end - start > m_max) {
            m_buffer.clear();
            return false;
        }
        lines.append(m_buffer.mid(start, end - start));
        start = end + 1;
    }
    m_buffer.remove(0, start);
    // The unfinished tail is bounded too. With m_max 4, "ab\ncdefg" yields "ab" and then fails on
    // the five-byte tail.
    if (m_buffer.size() > m_max) {
        m_buffer.clear();
        return false;
    }
    return true;
}

} // namespace hc::notification
