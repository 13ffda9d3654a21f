#include "platform/DesktopRemoteNotifications.h"

#include "platform/DesktopNotice.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace hc {
namespace {

bool isHexToken(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString makeToken()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

bool applicationIsActive()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

// The connection to the notification service: a socket, its line buffer and the retry timer.
class DesktopRemoteNotifications::Connection
{
public:
    QTcpSocket socket;
    QByteArray buffer;
    QTimer retry;
    bool registered = false;
    bool reportedFailure = false;
};

DesktopRemoteNotifications::Options DesktopRemoteNotifications::optionsFromEnvironment()
{
    Options options;
    options.port = quint16(HiddenConfig::current()->servicePort(options.port));
    if (!qEnvironmentVariableIsSet("HC_NOTIFICATION_SERVICE"))
        return options;
    const QString value = qEnvironmentVariable("HC_NOTIFICATION_SERVICE").trimmed();
    options.named = true;
    if (value == QLatin1String("off")) {
        options.host.clear();
        return options;
    }
    const qsizetype colon = value.lastIndexOf(u':');
    bool ok = false;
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
    if (!m_options.notice)
        m_options.notice = std::make_shared<DesktopNotice>();
    if (!m_options.appIsActive)
        m_options.appIsActive = applicationIsActive;
}

DesktopRemoteNotifications::~DesktopRemoteNotifications()
{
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

QString DesktopRemoteNotifications::tokenDescription(const QString& hexToken)
{
    QStringList groups;
    for (qsizetype i = 0; i < hexToken.size(); i += 8)
        groups.append(hexToken.mid(i, 8));
    return QLatin1Char('<') + groups.join(QLatin1Char(' ')) + QLatin1Char('>');
}

void DesktopRemoteNotifications::registerForRemoteNotifications()
{
    QString token = m_settings->text(kTokenKey).value_or(QString());
    QString error;
    if (!isHexToken(token)) {
        token = makeToken();
        if (!m_settings->setText(kTokenKey, token)) {
            token.clear();
            error = QStringLiteral("the device token cannot be stored");
        }
    }
    m_token = token;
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
    if (m_token.isEmpty() || (m_options.host.isEmpty() && (m_options.named || !m_locator)))
        return;
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        Connection* c = m_connection.get();
        c->retry.setSingleShot(true);
        c->retry.setInterval(m_options.reconnectInterval);
        connect(&c->retry, &QTimer::timeout, this, [this] { connectToService(); });
        connect(&c->socket, &QTcpSocket::connected, this, [this, c] {
            const QJsonObject hello{{QStringLiteral("register"), m_token}};
            c->socket.write(QJsonDocument(hello).toJson(QJsonDocument::Compact) + '\n');
        });
        connect(&c->socket, &QTcpSocket::readyRead, this, [this, c] {
            c->buffer += c->socket.readAll();
            qsizetype end;
            while ((end = c->buffer.indexOf('\n')) >= 0) {
                const QByteArray line = c->buffer.left(end);
                c->buffer.remove(0, end + 1);
                if (line.size() > kMaxLineBytes) {
                    c->socket.abort();
                    return;
                }
                deliverLine(line);
                if (c->socket.state() != QAbstractSocket::ConnectedState)
                    return;
            }
            if (c->buffer.size() > kMaxLineBytes) {
                qCWarning(lcPlatform) << "notification service: a line too long; connecting again";
                c->socket.abort();
            }
        });
        connect(&c->socket, &QTcpSocket::disconnected, this, [c] {
            if (c->registered)
                qCInfo(lcPlatform) << "notification service: connection lost; connecting again";
            c->registered = false;
            c->buffer.clear();
            c->retry.start();
        });
        connect(&c->socket, &QTcpSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError) {
            if (c->socket.state() == QAbstractSocket::ConnectedState)
                return; // the disconnect that follows schedules the retry
            if (!c->reportedFailure) {
                c->reportedFailure = true;
                qCInfo(lcPlatform).noquote()
                    << QStringLiteral(
                           "notification service %1:%2 not reachable (%3); trying again every %4 ms")
                           .arg(c->socket.peerName())
                           .arg(c->socket.peerPort())
                           .arg(c->socket.errorString())
                           .arg(m_options.reconnectInterval.count());
            }
            c->registered = false;
            c->buffer.clear();
            c->socket.abort();
            c->retry.start();
        });
    }
    Connection* c = m_connection.get();
    if (c->socket.state() != QAbstractSocket::UnconnectedState)
        return;
    c->retry.stop();
    Address address{m_options.host, m_options.port};
    if (m_locator && !m_options.named) {
        const std::optional<Address> located = m_locator();
        if (!located || located->host.isEmpty() || located->port == 0) {
            c->retry.start(); // the app's server is not chosen yet
            return;
        }
        address = *located;
    }
    c->socket.connectToHost(address.host, address.port);
}

void DesktopRemoteNotifications::deliverLine(const QByteArray& line)
{
    Connection* c = m_connection.get();
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        qCWarning(lcPlatform) << "notification service: a line that is not a JSON object; connecting again";
        c->socket.abort();
        return;
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("registered")).toBool()) {
        c->registered = true;
        c->reportedFailure = false;
        qCInfo(lcPlatform) << "notification service: registered";
        Q_EMIT registeredWithService();
        return;
    }
    if (!object.contains(QStringLiteral("notification")))
        return; // nothing for the app (an error or a line of a later version)
    const QJsonValue value = object.value(QStringLiteral("notification"));
    std::optional<QVariantMap> userInfo;
    if (value.isObject())
        userInfo = value.toObject().toVariantMap();
    else if (!value.isNull())
        return; // neither a dictionary nor none: not a notification
    const QString alert = object.value(QStringLiteral("alert")).toString();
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
    return std::nullopt;
}

int DesktopRemoteNotifications::badgeNumber() const
{
    return m_badge;
}

void DesktopRemoteNotifications::setBadgeNumber(int number)
{
    m_badge = number;
}

bool DesktopRemoteNotifications::isRegisteredWithService() const
{
    return m_connection && m_connection->registered;
}

} // namespace hc
