/*
 * Registers the device with the push server in one TLS exchange: a verified connection, one
 * device-register request, a fixed-size reply, then the complete or error block after a short
 * delay. createSocket() starts it and arms the connect timer. The encrypted signal triggers
 * writeData(), and the fully written request arms the read timer. A complete read or any failure
 * goes through disconnectAndEnd(), which keeps the first error, stops the timers, drops the socket
 * and schedules the end. Each instance runs once, and at most one of its two blocks runs.
 */
#include "push/UUIDRegister.h"

#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "push/ExchangeSocket.h"
#include "push/PushSocket.h"
#include "push/StaticManager.h"
#include "push/wire/PushFrames.h"

#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

namespace hc::push {

UUIDRegister::UUIDRegister(CompleteBlock complete, LogBlock log, ErrorBlock error,
                           std::shared_ptr<PushTimers> timers, QObject* parent)
    : QObject(parent), m_complete(std::move(complete)), m_log(std::move(log)), m_error(std::move(error)),
      m_timers(timers ? std::move(timers) : StaticManager::timers()),
      m_caCertificates(QSslCertificate::fromData(QVTHTTPClient::sharedCaCertificate(), QSsl::Der))
{
}

UUIDRegister::~UUIDRegister()
{
    // The timers are dropped first, and the socket is silenced before abort(), so no callback
    // reaches this object while it is being destroyed.
    stopTimers();
    m_endTimer.reset();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

bool UUIDRegister::createSocket(const QString& host, quint16 port)
{
    // m_used makes the object single-use: a second call fails even after the first exchange has
    // ended.
    const bool startable =
        !m_used && !host.isEmpty() && port != 0 && QSslSocket::supportsSsl() && !m_caCertificates.isEmpty();
    if (!startable) {
        qCInfo(lcPush).noquote() << "device registration not started";
        logWhenOn(QStringLiteral("UUIDRegister: 소켓 연결 실패.."));
        return false;
    }
    m_used = true;
    auto* socket = new QSslSocket(this);
    m_socket = socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(m_caCertificates); // the configured CA only, not the system's
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    socket->setSslConfiguration(config);
    connect(socket, &QSslSocket::encrypted, this, &UUIDRegister::onEncrypted);
    connect(socket, &QSslSocket::bytesWritten, this, &UUIDRegister::onBytesWritten);
    connect(socket, &QSslSocket::readyRead, this, &UUIDRegister::onReadyRead);
    connect(socket, &QSslSocket::errorOccurred, this, &UUIDRegister::onSocketError);
    connect(socket, &QSslSocket::disconnected, this, &UUIDRegister::onDisconnected);
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Not ignored: the handshake is aborted, and this is the error the exchange reports.
        const QSslError first = errors.value(0);
        qCInfo(lcPush).noquote() << "device registration: the server's certificate does not verify:"
                                 << first.errorString();
        fail({PushError::Kind::Connection, first.errorString(), int(first.error())});
    });
    // Covers both the TCP connect and the TLS handshake, because it is reset only in
    // onEncrypted().
    m_connectTimer = m_timers->after(kConnectTimeout, "connect", [this] {
        fail({PushError::Kind::ConnectTimeout, QStringLiteral("connect timeout"), PushSocket::kTimeoutCode});
    });
    socket->connectToHostEncrypted(host, port); // the name verified is host
    return true;
}

void UUIDRegister::onEncrypted()
{
    m_connectTimer.reset();
    writeData();
    logWhenOn(QStringLiteral("UUIDRegister: 소켓연결.."));
}

void UUIDRegister::writeData()
{
    // Does nothing once the exchange has ended or failed, so a late call cannot write.
    if (!m_socket || m_disconnected || m_networkError)
        return;
    wire::DeviceRegisterFields fields;
    fields.appId = m_appID.toStdString();
    // An unset device token is sent as empty text; it does not stop the registration.
    fields.deviceToken = StaticManager::getDeviceToken().value_or(QString()).toStdString();
    fields.subscriberNumber = m_ctn.toStdString();
    const wire::Parsed<wire::Bytes> request = wire::writeDeviceRegisterRequest(fields);
    if (!request.ok()) {
        fail(PushError::exchange(
            wireExceptionText(QStringLiteral("uuidregister writedata exception"), request.failure)));
        return;
    }
    const QByteArray bytes = frameBytes(*request.value);
    // Counted before writing, so onBytesWritten() knows how many bytes must be reported before
    // reading may start.
    m_pendingWrite += bytes.size();
    // Anything but the full size ends the exchange at once with the socket's error text.
    if (m_socket->write(bytes) != bytes.size()) {
        fail(
            PushError::exchange(QStringLiteral("uuidregister writedata exception Name:WriteFailed, reason:%1")
                                    .arg(m_socket->errorString())));
        return;
    }
    m_writeTimer = m_timers->after(kIoTimeout, "write", [this] {
        fail({PushError::Kind::WriteTimeout, QStringLiteral("write timeout"), PushSocket::kTimeoutCode});
    });
}

void UUIDRegister::onBytesWritten(qint64 bytes)
{
    // Reports that arrive when no request bytes are pending are ignored.
    if (m_pendingWrite <= 0)
        return;
    // E.g. a 60-byte request reported as 40 and then 20 bytes arms the read timer only after the
    // second report.
    m_pendingWrite -= bytes;
    if (m_pendingWrite > 0)
        return;
    m_writeTimer.reset();
    m_readTimer = m_timers->after(kIoTimeout, "read", [this] {
        fail({PushError::Kind::ReadTimeout, QStringLiteral("read timeout"), PushSocket::kTimeoutCode});
    });
    onReadyRead(); // a reply that came before the write was reported
}

void UUIDRegister::onReadyRead()
{
    // The read timer must be armed, so nothing is consumed before the request is fully written;
    // onBytesWritten() calls this again to pick up data that came early.
    if (!m_socket || m_disconnected || m_networkError || !m_readTimer)
        return;
    m_reply += m_socket->readAll();
    // Partial replies pile up across signals until the fixed reply size is reached.
    if (m_reply.size() < qsizetype(wire::kDeviceRegisterReplyBytes))
        return;
    m_readTimer.reset();
    const wire::Parsed<std::uint16_t> code = wire::parseDeviceRegisterReply(
        reinterpret_cast<const std::uint8_t*>(m_reply.constData()), std::size_t(m_reply.size()));
    // A result code other than success is recorded with that code as the error; success leaves
    // m_networkError empty, so the end runs the complete block.
    if (*code.value != wire::kResultSuccess)
        m_networkError = PushError::exchange(QStringLiteral("read error"), int(*code.value));
    disconnectAndEnd();
}

void UUIDRegister::onSocketError()
{
    if (!m_socket || m_disconnected)
        return;
    // A connection that ends with part of the reply received gets the reply-too-short text with
    // the byte count; with nothing received it is a plain connection error.
    if (m_reply.size() > 0 && m_reply.size() < qsizetype(wire::kDeviceRegisterReplyBytes)) {
        const wire::WireFailure failure{wire::WireError::ReplyTooShort, std::size_t(m_reply.size()),
                                        std::uint32_t(m_reply.size())};
        fail(PushError::exchange(wireExceptionText(QStringLiteral("uuidregister read exception"), failure)));
        return;
    }
    fail({PushError::Kind::Connection, m_socket->errorString(), int(m_socket->error())});
}

void UUIDRegister::onDisconnected()
{
    // The peer closed before the reply was complete (no error reported by the socket).
    if (!m_disconnected)
        onSocketError();
}

void UUIDRegister::fail(PushError error)
{
    if (m_disconnected)
        return;
    // The first error wins; later failures during teardown do not overwrite it.
    if (!m_networkError)
        m_networkError = std::move(error);
    disconnectAndEnd();
}

void UUIDRegister::disconnectAndEnd()
{
    // Runs once; later calls from other signals or timers do nothing.
    if (m_disconnected)
        return;
    m_disconnected = true;
    stopTimers();
    if (m_socket) {
        // Silenced, then closed when it is deleted: this may run inside one of its own signals.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    logWhenOn(QStringLiteral("UUIDRegister: 소켓종료.."));
    // The chosen block runs kEndDelay later from the timer, outside any socket signal.
    m_endTimer = m_timers->after(kEndDelay, "end", [this] {
        if (m_networkError)
            onError();
        else
            onComplete();
    });
}

void UUIDRegister::stopTimers()
{
    m_connectTimer.reset();
    m_writeTimer.reset();
    m_readTimer.reset();
}

void UUIDRegister::onComplete()
{
    // The other block is cleared first, so that complete and error never both run.
    m_error = nullptr;
    if (m_complete) {
        // Moved out and cleared before the call, so a re-entering block cannot run it twice.
        const CompleteBlock block = std::move(m_complete);
        m_complete = nullptr;
        qCInfo(lcPush).noquote() << "device registered";
        block();
    }
}

void UUIDRegister::onError()
{
    m_complete = nullptr;
    if (m_error) {
        const ErrorBlock block = std::move(m_error);
        m_error = nullptr;
        // A default PushError is passed only when no error was recorded.
        const PushError error = m_networkError.value_or(PushError());
        qCInfo(lcPush).noquote() << QStringLiteral("device registration failed: %1").arg(error.text());
        block(error);
    }
}

void UUIDRegister::logWhenOn(const QString& line) const
{
    // Lines reach the log block only while the process-wide switch is on and a block was given.
    if (StaticManager::isLog() && m_log)
        m_log(line);
}

} // namespace hc::push
