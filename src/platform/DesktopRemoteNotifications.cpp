/*
 * Keeps a device token in the settings, connects over TCP to a notification service, makes it
 * prove it holds the service token, then registers the device token and hands the service's
 * notifications to the app's handlers. registerForRemoteNotifications reuses or makes the token
 * and, on a later event-loop pass, reports it and calls connectToService, which builds the
 * Connection once and wires its socket and retry timer. The socket's connected signal starts the
 * handshake, and each complete line goes through readLine, whose reaction depends on the
 * Connection's stage. The failure paths reset the stage and buffer, close the socket and start the
 * single-shot retry timer, which calls connectToService again.
 */
#include "platform/DesktopRemoteNotifications.h"

#include "platform/DesktopNotice.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/NotificationHandshake.h"
#include "platform/NotificationServiceLine.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

namespace hc {
namespace {

// Without a QGuiApplication there is no application state to ask, so such a process counts as
// inactive and alerts go to the desktop notice.
bool applicationIsActive()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

// The connection to the notification service: a socket, its line buffer, the retry timer and how
// far the handshake has come on it.
class DesktopRemoteNotifications::Connection
{
public:
    // Within one connection the stage only moves forward, from Closed to Registered; the drop
    // paths put it back to Closed.
    enum class Stage {
        Closed,
        AwaitingProof,      // "hello" sent: the service must prove it holds the token
        AwaitingRegistered, // the service proved it; the device token sent
        Registered,
    };
    QTcpSocket socket;
    notification::LineBuffer buffer;
    QTimer retry;
    Stage stage = Stage::Closed;
    QString serviceToken; // read from the token file for this connection
    // Made fresh for each connection and mixed into both proofs, with the endpoint and the
    // service's nonce.
    QString deviceNonce;
    // The peer's address and port as text, taken once connected; both proofs are computed over it.
    QString endpoint;
    QString target; // "host:port" of the attempt under way (the socket knows its port only once connected)
    // Cleared on registration, so a later outage is logged again.
    bool reportedFailure = false;  // unreachable (logged once until registered)
    bool reportedUnproven = false; // no token, or a service that did not prove it (logged once)
    bool registered() const { return stage == Stage::Registered; }
};

DesktopRemoteNotifications::Options
DesktopRemoteNotifications::optionsFromEnvironment(const QString& dataDirectory)
{
    Options options;
    // Without a data folder there is no token file, and every handshake is then dropped as
    // unproven.
    if (!dataDirectory.isEmpty())
        options.tokenFile = QDir(dataDirectory).filePath(kServiceTokenFileName);
    // The default port may be moved by the hidden values; a port named in the variable below
    // replaces it.
    options.port = quint16(HiddenConfig::current()->servicePort(options.port));
    if (!qEnvironmentVariableIsSet("HC_NOTIFICATION_SERVICE"))
        return options;
    const QString value = qEnvironmentVariable("HC_NOTIFICATION_SERVICE").trimmed();
    // Set before the value is checked, so "off" and an unreadable value also keep the locator out:
    // with an empty host connectToService then does nothing.
    options.named = true;
    if (value == QLatin1String("off")) {
        options.host.clear();
        return options;
    }
    const qsizetype colon = value.lastIndexOf(u':');
    bool ok = false;
    // The port is the text after the last colon: "localhost:8800" gives 8800; "host" alone or
    // ":8800" (colon at 0) gives 0 and is refused.
    const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("HC_NOTIFICATION_SERVICE is not \"host:port\" or \"off\"; no notifications");
        options.host.clear();
        return options;
    }
    options.host = value.left(colon);
    options.port = quint16(port);
    return options;
}

DesktopRemoteNotifications::DesktopRemoteNotifications(std::shared_ptr<SettingsStore> settings,
                                                       Options options, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_options(std::move(options))
{
    // Filled in here, so deliver() calls both without checking for null.
    if (!m_options.notice)
        m_options.notice = std::make_shared<DesktopNotice>();
    if (!m_options.appIsActive)
        m_options.appIsActive = applicationIsActive;
}

DesktopRemoteNotifications::~DesktopRemoteNotifications()
{
    // Detaching first keeps the signals that the abort may send from reaching this object's
    // handlers while it is being destroyed.
    if (m_connection) {
        m_connection->socket.disconnect(this);
        m_connection->socket.abort();
    }
}

void DesktopRemoteNotifications::setServiceLocator(Locator locator)
{
    m_locator = std::move(locator);
}

void DesktopRemoteNotifications::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

// Eight digits per group, the last one shorter when the length is not a multiple of eight:
// "abcdef0123" gives "<abcdef01 23>".
QString DesktopRemoteNotifications::tokenDescription(const QString& hexToken)
{
    QStringList groups;
    for (qsizetype i = 0; i < hexToken.size(); i += 8)
        groups.append(hexToken.mid(i, 8));
    return QLatin1Char('<') + groups.join(QLatin1Char(' ')) + QLatin1Char('>');
}

void DesktopRemoteNotifications::registerForRemoteNotifications()
{
    // A stored token is kept only if it is hex text; anything else, or none, is replaced by a new
    // random one that must be stored before use.
    QString token = m_settings->text(kTokenKey).value_or(QString());
    QString error;
    if (!notification::isHexText(token)) {
        token = notification::randomHexText();
        if (!m_settings->setText(kTokenKey, token)) {
            token.clear();
            error = QStringLiteral("the device token cannot be stored");
        }
    }
    // Set at once so connectToService sees it; empty after a failed store, so no connection is
    // ever made.
    m_token = token;
    // Queued, so the handlers run on a later event-loop pass and never inside this call; the
    // connection starts only after didRegister.
    QMetaObject::invokeMethod(
        this,
        [this, token, error] {
            if (token.isEmpty()) {
                if (m_handlers.didFailToRegister)
                    m_handlers.didFailToRegister(error);
                return;
            }
            if (m_handlers.didRegister)
                m_handlers.didRegister(tokenDescription(token));
            connectToService();
        },
        Qt::QueuedConnection);
}

void DesktopRemoteNotifications::connectToService()
{
    // Without a token nothing is done; without a host only the locator can name one, and only when
    // the environment did not name the service.
    if (m_token.isEmpty() || (m_options.host.isEmpty() && (m_options.named || !m_locator)))
        return;
    // Built on the first attempt and kept across reconnects, so each signal is wired exactly once.
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        Connection* c = m_connection.get();
        c->retry.setSingleShot(true);
        // Single-shot: every failure path starts it again, giving at most one attempt per
        // interval.
        c->retry.setInterval(m_options.reconnectInterval);
        connect(&c->retry, &QTimer::timeout, this, [this] { connectToService(); });
        connect(&c->socket, &QTcpSocket::connected, this, [this] { startHandshake(); });
        // Complete lines are handled in order; once a line has closed the socket, the rest of this
        // read is dropped rather than read on a dead connection.
        connect(&c->socket, &QTcpSocket::readyRead, this, [this, c] {
            QList<QByteArray> lines;
            const bool fits = c->buffer.append(c->socket.readAll(), lines);
            for (const QByteArray& line : lines) {
                readLine(line);
                if (c->socket.state() != QAbstractSocket::ConnectedState)
                    return;
            }
            // An overlong line ends the connection only after the lines before it have been
            // handled.
            if (!fits) {
                qCWarning(lcPlatform) << "notification service: a line too long; connecting again";
                c->socket.abort();
            }
        });
        // Logs only a loss after registration, so failed handshakes stay quiet; clearing the
        // buffer keeps a partial line out of the next connection.
        connect(&c->socket, &QTcpSocket::disconnected, this, [c] {
            if (c->registered())
                qCInfo(lcPlatform) << "notification service: connection lost; connecting again";
            c->stage = Connection::Stage::Closed;
            c->buffer.clear();
            c->retry.start();
        });
        // Covers failed attempts to connect: one log line until the next registration, then a
        // reset and a retry.
        connect(&c->socket, &QTcpSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError) {
            if (c->socket.state() == QAbstractSocket::ConnectedState)
                return; // the disconnect that follows schedules the retry
            if (!c->reportedFailure) {
                c->reportedFailure = true;
                qCInfo(lcPlatform).noquote()
                    << QStringLiteral("notification service %1 not reachable (%2); trying again every %3 ms")
                           .arg(c->target, c->socket.errorString())
                           .arg(m_options.reconnectInterval.count());
            }
            c->stage = Connection::Stage::Closed;
            c->buffer.clear();
            c->socket.abort();
            c->retry.start();
        });
    }
    Connection* c = m_connection.get();
    // An attempt under way or an open connection is left alone, so a timer and a direct call never
    // open two.
    if (c->socket.state() != QAbstractSocket::UnconnectedState)
        return;
    // A pending retry would otherwise start a second attempt while this one runs.
    c->retry.stop();
    Address address{m_options.host, m_options.port};
    // The locator is asked on every attempt; a missing host or port 0 means the server is not
    // known yet, so the timer tries again.
    if (m_locator && !m_options.named) {
        const std::optional<Address> located = m_locator();
        if (!located || located->host.isEmpty() || located->port == 0) {
            c->retry.start(); // the app's server is not chosen yet
            return;
        }
        address = *located;
    }
    // IPv6 hosts are bracketed for the log: "::1" with port 8700 gives "[::1]:8700".
    c->target = (address.host.contains(u':') ? u'[' + address.host + u']' : address.host) + u':' +
                QString::number(address.port);
    c->socket.connectToHost(address.host, address.port);
}

void DesktopRemoteNotifications::startHandshake()
{
    Connection* c = m_connection.get();
    QString error;
    // Read anew on each connection, so a token file copied in after start is used on the next
    // attempt.
    const std::optional<QString> serviceToken =
        m_options.tokenFile.isEmpty() ? std::nullopt
                                      : notification::readTokenFile(m_options.tokenFile, &error);
    if (!serviceToken) {
        dropUnproven(m_options.tokenFile.isEmpty()
                         ? QStringLiteral("no token file for the notification service")
                         : QStringLiteral("the notification service's token: %1").arg(error));
        return;
    }
    c->serviceToken = *serviceToken;
    c->deviceNonce = notification::randomHexText();
    c->endpoint = notification::endpointText(c->socket.peerAddress(), c->socket.peerPort());
    c->stage = Connection::Stage::AwaitingProof;
    const QJsonObject hello{{QStringLiteral("hello"), c->deviceNonce}};
    // One compact JSON object per line, ending with a newline, as the service reads lines.
    c->socket.write(QJsonDocument(hello).toJson(QJsonDocument::Compact) + '\n');
}

// Ends the connection to a service that has not proved it holds the token (or when there is no
// token to check it with): one log line until the next registration; tried again later.
void DesktopRemoteNotifications::dropUnproven(const QString& why)
{
    Connection* c = m_connection.get();
    if (!c->reportedUnproven) {
        c->reportedUnproven = true;
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("notification service %1: %2; no device token sent, nothing it sends is shown")
                   .arg(notification::endpointText(c->socket.peerAddress(), c->socket.peerPort()), why);
    }
    // The token is not kept past the connection it was read for.
    c->serviceToken.clear();
    c->stage = Connection::Stage::Closed;
    c->buffer.clear();
    c->socket.abort();
    c->retry.start();
}

void DesktopRemoteNotifications::readLine(const QByteArray& line)
{
    using Kind = notification::ServiceLine::Kind;
    Connection* c = m_connection.get();
    const notification::ServiceLine read = notification::readServiceLine(line);
    // In any stage, even after registration, a line that is not an object ends the connection.
    if (read.kind == Kind::NotAnObject) {
        qCWarning(lcPlatform) << "notification service: a line that is not a JSON object; connecting again";
        c->socket.abort();
        return;
    }
    switch (c->stage) {
    // Lines arriving after a drop are ignored.
    case Connection::Stage::Closed:
        return;
    case Connection::Stage::AwaitingProof: {
        // Only a challenge gets an expected proof; for any other line the check below fails
        // anyway.
        const QString expected =
            read.kind == Kind::Challenge
                ? notification::serviceProof(c->serviceToken, c->endpoint, c->deviceNonce, read.nonce)
                : QString();
        // A refusal is checked first so its error text reaches the log.
        if (read.kind == Kind::Refused) {
            dropUnproven(QStringLiteral("it answered the hello with an error (%1)").arg(read.error));
            return;
        }
        if (read.kind != Kind::Challenge || !notification::sameProof(read.proof, expected)) {
            dropUnproven(QStringLiteral("it did not prove it holds the stand-in's token"));
            return;
        }
        // The device proof ties the device token to the same service token, endpoint and both
        // nonces.
        const QJsonObject registration{
            {QStringLiteral("register"), m_token},
            {QStringLiteral("proof"),
             notification::deviceProof(c->serviceToken, c->endpoint, c->deviceNonce, read.nonce, m_token)}};
        // Moved on before writing, so the service's answer is read in the new stage.
        c->stage = Connection::Stage::AwaitingRegistered;
        c->socket.write(QJsonDocument(registration).toJson(QJsonDocument::Compact) + '\n');
        return;
    }
    case Connection::Stage::AwaitingRegistered:
        // Registration clears both once-only log flags, so the next outage or failed proof is
        // logged again.
        if (read.kind == Kind::Registered) {
            c->stage = Connection::Stage::Registered;
            c->reportedFailure = false;
            c->reportedUnproven = false;
            qCInfo(lcPlatform) << "notification service: registered";
            Q_EMIT registeredWithService();
        } else if (read.kind == Kind::Refused) {
            dropUnproven(QStringLiteral("the registration was refused (%1)").arg(read.error));
        }
        return;
    case Connection::Stage::Registered:
        // After registration only notification lines reach the app.
        if (read.kind == Kind::Notification)
            deliver(read.userInfo, read.alert);
        return; // anything else: nothing for the app (an error or a line of a later version)
    }
}

void DesktopRemoteNotifications::deliver(const std::optional<QVariantMap>& userInfo, const QString& alert)
{
    // The desktop notice, titled with the app's name, is shown only for a non-empty alert while
    // the app is not in front; the handler is called either way.
    if (!alert.isEmpty() && !m_options.appIsActive())
        m_options.notice->show(QCoreApplication::applicationName(), alert);
    qCInfo(lcPlatform).noquote() << QStringLiteral("notification received (%1)")
                                        .arg(userInfo ? QStringLiteral("with a dictionary")
                                                      : QStringLiteral("without a dictionary"));
    if (m_handlers.didReceive)
        m_handlers.didReceive(userInfo, [] { qCDebug(lcPlatform) << "notification handled"; });
}

std::optional<QVariantMap> DesktopRemoteNotifications::launchNotification() const
{
    // The desktop never starts the app for a notification, so there is none to report.
    return std::nullopt;
}

int DesktopRemoteNotifications::badgeNumber() const
{
    return m_badge;
}

void DesktopRemoteNotifications::setBadgeNumber(int number)
{
    // Kept in memory only; nothing here shows it.
    m_badge = number;
}

bool DesktopRemoteNotifications::isRegisteredWithService() const
{
    // False before the first attempt and whenever the current connection has not finished
    // registering.
    return m_connection && m_connection->registered();
}

} // namespace hc
