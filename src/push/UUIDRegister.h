#pragma once
// Registers the device token with the push server in one TLS exchange: a DeviceRegisterRequest
// (push/wire/PushFrames.h: the device token from the settings, appID, ctn), the server's reply,
// then the completion or the error block.
//
// Lifecycle: createSocket() connects and starts TLS (5 s for both) -> the request is written
// (30 s) -> the reply is read until its 6 bytes are in (30 s) -> disconnected -> one second later
// the completion block (result code 0x1000) or the error block with the stored error. There are
// no retries.
//
// Trust: the server's certificate chain is verified against the configured CA certificates (by
// default the one CA the app's HTTP client trusts, QVTHTTPClient::sharedCaCertificate()), and its
// name against the host connected to; a chain or a name that does not verify ends the exchange
// through the error block (kind Connection). No other CA, not even the system's, is trusted.
//
// Errors (the error block's PushError::domain): "uuidregister writedata exception Name:..,
// reason:.." when the request cannot be made (a field too long); "read error" with the result code
// for a code other than 0x1000; "uuidregister read exception Name:ReplyTooShort, reason:.." when the
// connection ends with fewer than 6 reply bytes in; the socket's own text for a connection or TLS
// failure; the timeouts with kinds ConnectTimeout / WriteTimeout / ReadTimeout.
//
// createSocket() gives false, calls no block and only logs "UUIDRegister: 소켓 연결 실패.." when
// the attempt cannot start: an empty host, port 0, no TLS support, no usable CA certificate, or a
// second call on the same object. Each block runs at most once, on the thread that made the
// object (it needs an event loop). The object is the caller's: destroying it ends the exchange
// silently. Lines marked "when on" go to the log block only while StaticManager::isLog() is on.
#include "push/PushError.h"
#include "push/PushTimers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

namespace hc::push {

class UUIDRegister : public QObject
{
    Q_OBJECT
public:
    using CompleteBlock = std::function<void()>;
    using LogBlock = std::function<void(const QString& line)>;
    using ErrorBlock = std::function<void(const PushError& error)>;

    static constexpr std::chrono::milliseconds kConnectTimeout{5000};
    static constexpr std::chrono::milliseconds kIoTimeout{30000};
    static constexpr std::chrono::milliseconds kEndDelay{1000};

    // Timers: StaticManager::timers() when null. CA certificates: the app's configured CA.
    UUIDRegister(CompleteBlock complete, LogBlock log, ErrorBlock error,
                 std::shared_ptr<PushTimers> timers = nullptr, QObject* parent = nullptr);
    ~UUIDRegister() override;

    QString appID() const { return m_appID; }
    void setAppID(const QString& appID) { m_appID = appID; } // at most 9 bytes
    QString ctn() const { return m_ctn; }
    void setCtn(const QString& ctn) { m_ctn = ctn; } // at most 14 bytes
    std::optional<PushError> networkError() const { return m_networkError; }

    // The trust anchors of the server's chain (replaces the default; before createSocket()).
    void setCaCertificates(const QList<QSslCertificate>& certificates) { m_caCertificates = certificates; }
    QList<QSslCertificate> caCertificates() const { return m_caCertificates; }

    bool createSocket(const QString& host, quint16 port);
    // Writes the DeviceRegisterRequest (called once the TLS session is up).
    void writeData();

    void onComplete();
    void onError();

private:
    void onEncrypted();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void fail(PushError error);
    void disconnectAndEnd();
    void stopTimers();
    void logWhenOn(const QString& line) const;

    CompleteBlock m_complete;
    LogBlock m_log;
    ErrorBlock m_error;
    std::shared_ptr<PushTimers> m_timers;
    QList<QSslCertificate> m_caCertificates;
    QString m_appID;
    QString m_ctn;
    std::optional<PushError> m_networkError;
    QPointer<QSslSocket> m_socket;
    bool m_used = false;
    bool m_disconnected = false;
    qint64 m_pendingWrite = 0;
    QByteArray m_reply;
    std::unique_ptr<PushTimer> m_connectTimer;
    std::unique_ptr<PushTimer> m_writeTimer;
    std::unique_ptr<PushTimer> m_readTimer;
    std::unique_ptr<PushTimer> m_endTimer;
};

} // namespace hc::push
