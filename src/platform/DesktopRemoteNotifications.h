#pragma once
// Remote notifications on the desktop.
//
// The device token is made once per install (32 random bytes, shown as 64 hex digits) and kept in
// the settings store under "PlatformRemoteNotificationToken"; registration hands it over as
// "<xxxxxxxx xxxxxxxx ...>" (eight groups of eight hex digits), or fails when it cannot be stored.
//
// Notifications come from a notification service over TCP (the stand-in's, see
// localservice/NotificationRelay.h); until connectTo() is called none arrive. The badge number is
// kept in memory. Main thread.
#include "platform/RemoteNotifications.h"
#include "platform/SettingsStore.h"

#include <QObject>

#include <memory>

namespace hc {

class DesktopRemoteNotifications : public QObject, public RemoteNotifications
{
    Q_OBJECT
public:
    static inline const QString kTokenKey = QStringLiteral("PlatformRemoteNotificationToken");

    explicit DesktopRemoteNotifications(std::shared_ptr<SettingsStore> settings, QObject* parent = nullptr);
    ~DesktopRemoteNotifications() override;

    void setHandlers(Handlers handlers) override;
    void registerForRemoteNotifications() override;
    std::optional<QVariantMap> launchNotification() const override;
    int badgeNumber() const override;
    void setBadgeNumber(int number) override;

    // The token text registration hands over for a 64-hex-digit token.
    static QString tokenDescription(const QString& hexToken);

private:
    std::shared_ptr<SettingsStore> m_settings;
    Handlers m_handlers;
    int m_badge = 0;
};

} // namespace hc
