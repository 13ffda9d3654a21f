/*
 * Runs a TLS loopback listener that answers one device registration per connection and records
 * each conversation. Listener hands every accepted descriptor to serve(). serve() wraps it in a
 * QSslSocket, starts a read timer and the handshake, and connects the socket's signals to lambdas
 * that share one RegistrationEvent, a byte buffer and an ended flag. readyRead gathers bytes until
 * a whole request parses or fails, then writes the reply and closes. Timeout, error or disconnect
 * runs end(), which logs, stores and emits the event once. Impl's mutex guards the result code,
 * timeout, tokens and events so the accessors can run on other threads.
 */
#include "localservice/PushRegistrationServer.h"

#include "localservice/LogText.h"
#include "localservice/LoopbackListeners.h"
#include "localservice/PushServerFrames.h"
#include "platform/Log.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

// The category is defined in PushServer.cpp, so both servers log under the same name.
Q_DECLARE_LOGGING_CATEGORY(lcPushServer)

namespace hc::localservice {

namespace {

// Masks all but the last four characters: "0612345678" becomes "******5678". A number of four or
// fewer characters is masked entirely.
QString subscriberForLog(const QString& number)
{
    return number.size() > 4 ? QString(number.size() - 4, u'*') + number.right(4)
                             : QString(number.size(), u'*');
}

// Four hex digits with leading zeros: 0x1000 gives "0x1000", and 64 gives "0x0040".
QString codeText(int code)
{
    return QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
}

} // namespace

class PushRegistrationServer::Impl
{
public:
    // Stays default-constructed when the certificate or key fails to load; start() checks its
    // certificate and key for that.
    QSslConfiguration tls;
    std::unique_ptr<LoopbackListeners> sockets;
    // Guards resultCode, readTimeout, tokens and events, which the accessors reach from any
    // thread.
    mutable QMutex mutex;
    quint16 resultCode = kResultSuccess;
    std::chrono::milliseconds readTimeout{10000};
    QStringList tokens;
    QList<RegistrationEvent> events;
};

// A listening socket that hands each accepted descriptor to a server-side TLS socket.
class PushRegistrationServer::Listener : public QTcpServer
{
public:
    Listener(PushRegistrationServer* owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    // Overridden so the descriptor is never wrapped in a plain QTcpSocket; serve() builds the TLS
    // socket from it.
    void incomingConnection(qintptr descriptor) override { m_owner->serve(descriptor); }

private:
    PushRegistrationServer* m_owner;
};

PushRegistrationServer::PushRegistrationServer(QByteArray certificateDer, QByteArray privateKeyPem,
                                               QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    // Registered so conversationEnded can also be delivered through queued connections.
    qRegisterMetaType<hc::localservice::RegistrationEvent>();
    d->sockets = std::make_unique<LoopbackListeners>(this);
    const QSslCertificate certificate(certificateDer, QSsl::Der);
    // The key must be an RSA key in PEM form; any other gives a null key and leaves TLS
    // unconfigured.
    const QSslKey key(privateKeyPem, QSsl::Rsa, QSsl::Pem);
    if (!certificate.isNull() && !key.isNull()) {
        d->tls = QSslConfiguration::defaultConfiguration();
        d->tls.setLocalCertificate(certificate);
        d->tls.setPrivateKey(key);
        // Clients are not asked for a certificate.
        d->tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        d->tls.setProtocol(QSsl::TlsV1_2OrLater);
    }
}

PushRegistrationServer::~PushRegistrationServer()
{
    stop();
}

bool PushRegistrationServer::start(const QList<QHostAddress>& addresses, const QList<quint16>& ports,
                                   QString* error)
{
    // Stopping first lets start() be called again to move the listeners.
    stop();
    if (d->tls.localCertificate().isNull() || d->tls.privateKey().isNull()) {
        *error = QStringLiteral("the registration server's certificate or private key does not load");
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS is not available");
        return false;
    }
    return d->sockets->listen(addresses, ports, QStringLiteral("push registration"), error,
                              [this](QObject*) -> QTcpServer* { return new Listener(this); });
}

void PushRegistrationServer::stop()
{
    d->sockets->close();
}

quint16 PushRegistrationServer::port(int index) const
{
    const QList<QTcpServer*>& servers = d->sockets->servers();
    // Indexes the listening servers in the order LoopbackListeners holds them; an out-of-range
    // index gives 0.
    return index >= 0 && index < servers.size() ? servers[index]->serverPort() : 0;
}

void PushRegistrationServer::setResultCode(quint16 code)
{
    QMutexLocker lock(&d->mutex);
    d->resultCode = code;
}

void PushRegistrationServer::setReadTimeout(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&d->mutex);
    d->readTimeout = timeout;
}

QStringList PushRegistrationServer::registeredTokens() const
{
    QMutexLocker lock(&d->mutex);
    return d->tokens;
}

QList<RegistrationEvent> PushRegistrationServer::events() const
{
    QMutexLocker lock(&d->mutex);
    return d->events;
}

// Clears the registered tokens as well as the events, so later checks start from nothing.
void PushRegistrationServer::clearEvents()
{
    QMutexLocker lock(&d->mutex);
    d->events.clear();
    d->tokens.clear();
}

void PushRegistrationServer::serve(qintptr descriptor)
{
    // Parented to the listeners' connection holder, not to this server.
    auto* socket = new QSslSocket(d->sockets->connections());
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(d->tls);
    // Shared pointers let the signal lambdas, which outlive this call, share one event, buffer and
    // ended flag.
    auto event = std::make_shared<RegistrationEvent>();
    event->time = QDateTime::currentDateTimeUtc();
    event->localPort = socket->localPort();
    auto buffer = std::make_shared<QByteArray>();
    auto ended = std::make_shared<bool>(false);
    // The timeout is read once per connection, so setReadTimeout affects only later connections.
    std::chrono::milliseconds timeout;
    {
        QMutexLocker lock(&d->mutex);
        timeout = d->readTimeout;
    }
    // Parented to the socket, so it is deleted with it.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    const QPointer<QSslSocket> guard(socket);
    // Runs at most once per connection because of ended. An outcome already set by the reply
    // handler is kept, so a later disconnect does not overwrite "registered".
    const auto end = [this, guard, event, ended](const QString& outcome) {
        if (*ended)
            return;
        *ended = true;
        if (event->outcome.isEmpty())
            event->outcome = outcome;
        qCInfo(lcPushServer).noquote()
            << QStringLiteral("registration port %1 token %2 app %3 ctn %4 result %5: %6")
                   .arg(event->localPort)
                   .arg(escapeForLog(maskToken(event->token)), escapeForLog(event->appId),
                        subscriberForLog(event->subscriberNumber),
                        event->resultCode ? codeText(event->resultCode) : QStringLiteral("none"),
                        event->outcome);
        {
            QMutexLocker lock(&d->mutex);
            d->events << *event;
        }
        Q_EMIT conversationEnded(*event);
        if (guard)
            guard->deleteLater();
    };
    // end() runs before abort(), so a disconnect that abort causes finds ended set and records
    // nothing more.
    connect(timer, &QTimer::timeout, this, [guard, end] {
        end(QStringLiteral("no whole request in time"));
        if (guard)
            guard->abort();
    });
    connect(socket, &QSslSocket::disconnected, this, [end] { end(QStringLiteral("closed by the client")); });
    // Errors after an answer was written (resultCode non-zero) are left to the disconnected
    // handler.
    connect(socket, &QSslSocket::errorOccurred, this, [guard, end, event] {
        if (event->resultCode == 0 && guard)
            end(QStringLiteral("connection failed: %1").arg(guard->errorString()));
    });
    connect(socket, &QSslSocket::readyRead, this, [this, guard, buffer, event, timer] {
        // Once answered, further bytes are ignored.
        if (!guard || event->resultCode != 0)
            return;
        *buffer += guard->readAll();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer->constData());
        const auto size = std::size_t(buffer->size());
        const auto length = pushwire::deviceRegisterRequestLength(bytes, size);
        quint16 code = 0;
        // The declared length is known from the first bytes; fewer bytes buffered than that means
        // wait.
        if (length.ok() && size < *length.value)
            return; // more to come
        if (length.ok()) {
            const auto request = pushwire::parseDeviceRegisterRequest(bytes, size);
            if (request.ok()) {
                event->token = QString::fromStdString(request.value->deviceToken);
                event->appId = QString::fromStdString(request.value->appId);
                event->subscriberNumber = QString::fromStdString(request.value->subscriberNumber);
                QMutexLocker lock(&d->mutex);
                code = d->resultCode;
                // Only a success answer registers the token. A request answered with another code
                // chosen by setResultCode is recorded as an event but not kept as a token.
                if (code == kResultSuccess)
                    d->tokens << event->token;
            } else {
                code = kResultBadRequest;
                event->outcome =
                    QStringLiteral("bad request: %1").arg(QString::fromStdString(request.failure.what()));
            }
        } else if (length.failure.error == push::wire::WireError::Truncated) {
            return; // the first 3 bytes are not in yet
        } else {
            code = kResultBadRequest;
            event->outcome =
                QStringLiteral("bad request: %1").arg(QString::fromStdString(length.failure.what()));
        }
        // Stopping the timer here keeps a client that already got its reply from being cut off by
        // the read timeout.
        timer->stop();
        event->resultCode = code;
        if (event->outcome.isEmpty())
            event->outcome =
                code == kResultSuccess ? QStringLiteral("registered") : QStringLiteral("refused");
        const push::wire::Bytes reply = pushwire::writeDeviceRegisterReply(code);
        guard->write(reinterpret_cast<const char*>(reply.data()), qint64(reply.size()));
        // The resulting disconnected signal ends the conversation through end().
        guard->disconnectFromHost(); // once the reply is out
    });
    // The timer starts before the handshake, so the handshake counts toward the read timeout.
    timer->start(timeout);
    socket->startServerEncryption();
}

} // namespace hc::localservice
