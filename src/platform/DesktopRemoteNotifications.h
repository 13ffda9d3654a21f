#pragma once
// Remote notifications on the desktop.
//
// The device token is made once per install (32 random bytes, shown as 64 hex digits) and kept in
// the settings store under "PlatformRemoteNotificationToken"; registration hands it over as
// "<xxxxxxxx xxxxxxxx ...>" (eight groups of eight hex digits), or fails when it cannot be stored.
//
// Notifications come from a notification service over TCP (the stand-in's; wire format in
// localservice/NotificationRelay.h), at the app's server: the app gives a locator
// (setServiceLocator) that names its server's host and the service's port at each connection
// attempt; without one, or when $HC_NOTIFICATION_SERVICE names the service, the options' host and
// port hold. After a successful registration the object reads the service's token from the
// options' token file (the data folder's "notification-token", which scripts/run.sh copies from
// the stand-in; owned by the user, mode 0600), connects, and asks the service to prove that it
// holds the token (NotificationHandshake.h). Only a service that proves it gets the device token
// (with the app's own proof) and is listened to: every {"notification":...} line after its
// {"registered":true} goes to didReceive (a JSON null as a notification without a dictionary).
// A service that cannot prove it, or a missing or unusable token file, ends the connection with
// one log line (until the next registration); nothing it sent is shown. When the app is not in
// front and the line carries an "alert" text, the notice is also shown on the desktop
// (DesktopNotice). A lost or refused connection is tried again every reconnectInterval; a line
// that is too long or not a JSON object ends the connection (and it is made again). The
// completion of each delivery only logs. The token is never logged.
//
// The launch notification is always nullopt (the desktop never starts the app for a
// notification); the badge number is kept in memory. Main thread.
#include "platform/NotificationHandshake.h"
#include "platform/RemoteNotifications.h"
#include "platform/SettingsStore.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace hc {

class DesktopNotice;

class DesktopRemoteNotifications : public QObject, public RemoteNotifications
{
    Q_OBJECT
public:
    static inline const QString kTokenKey = QStringLiteral("PlatformRemoteNotificationToken");
    static constexpr qsizetype kMaxLineBytes = notification::kMaxLineBytes;
    // The file of the data folder that holds the notification service's token.
    static inline const QString kServiceTokenFileName = QStringLiteral("notification-token");

    static constexpr quint16 kDefaultPort = 8700;

    struct Options
    {
        QString host = QStringLiteral("127.0.0.1"); // empty: no notification service
        quint16 port = kDefaultPort;
        bool named = false; // host and port were named ($HC_NOTIFICATION_SERVICE): no locator
        QString tokenFile;  // the service's token (read at each connection); empty: none
        std::chrono::milliseconds reconnectInterval{5000};
        std::shared_ptr<DesktopNotice> notice; // null: a DesktopNotice
        std::function<bool()> appIsActive;     // null: the application state is "active"
    };
    // The service from $HC_NOTIFICATION_SERVICE: "host:port", or "off" for none; unset: the
    // defaults above, the port moved by the hidden value "portOffset" (HiddenConfig.h). A value
    // that cannot be read is logged and means none. The token file is dataDirectory's
    // kServiceTokenFileName (none when dataDirectory is empty).
    static Options optionsFromEnvironment(const QString& dataDirectory = QString());

    // Where the service is: host and port, or nullopt when not known (tried again later).
    struct Address
    {
        QString host;
        quint16 port = 0;
    };
    using Locator = std::function<std::optional<Address>()>;

    explicit DesktopRemoteNotifications(std::shared_ptr<SettingsStore> settings);
    DesktopRemoteNotifications(std::shared_ptr<SettingsStore> settings, Options options,
                               QObject* parent = nullptr);
    ~DesktopRemoteNotifications() override;

    void setHandlers(Handlers handlers) override;
    void registerForRemoteNotifications() override;
    std::optional<QVariantMap> launchNotification() const override;
    int badgeNumber() const override;
    void setBadgeNumber(int number) override;

    // Asked at each connection attempt for the service's address, unless the options name it.
    void setServiceLocator(Locator locator);

    // True while connected to the notification service and registered with it.
    bool isRegisteredWithService() const;

    // The token text registration hands over for a 64-hex-digit token.
    static QString tokenDescription(const QString& hexToken);

Q_SIGNALS:
    void registeredWithService();

private:
    class Connection;
    void connectToService();
    void startHandshake();
    void readLine(const QByteArray& line);
    void dropUnproven(const QString& why);
    void deliver(const std::optional<QVariantMap>& userInfo, const QString& alert);

    std::shared_ptr<SettingsStore> m_settings;
    Options m_options;
    Locator m_locator;
    Handlers m_handlers;
    QString m_token;
    int m_badge = 0;
    std::unique_ptr<Connection> m_connection;
};

} // namespace hc
