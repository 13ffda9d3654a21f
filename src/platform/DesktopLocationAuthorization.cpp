/*
 * Reads the location authorization from a settings key that holds a status name. An absent key
 * means authorized, and an unknown value means not determined, with one warning for each distinct
 * shown value.
 */
#include "platform/DesktopLocationAuthorization.h"

#include "platform/Log.h"

namespace hc {

DesktopLocationAuthorization::DesktopLocationAuthorization(std::shared_ptr<SettingsStore> settings)
    : m_settings(std::move(settings))
{
}

QString DesktopLocationAuthorization::settingValue(LocationAuthorizationStatus status)
{
    return locationAuthorizationStatusName(status);
}

LocationAuthorizationStatus DesktopLocationAuthorization::authorizationStatus() const
{
    // With the key absent, access is granted; only a stored value can restrict it.
    if (!m_settings->contains(kSettingKey))
        return LocationAuthorizationStatus::Authorized;
    const std::optional<QString> value = m_settings->text(kSettingKey);
    for (const LocationAuthorizationStatus status :
         {LocationAuthorizationStatus::NotDetermined, LocationAuthorizationStatus::Restricted,
          LocationAuthorizationStatus::Denied, LocationAuthorizationStatus::Authorized}) {
        if (value == settingValue(status))
            return status;
    }
    // Every non-text value is shown as "(not a text)", so all of them share a single warning.
    const QString shown = value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("(not a text)");
    QMutexLocker lock(&m_mutex);
    if (!m_reported.contains(shown)) {
        m_reported.insert(shown);
        qCWarning(lcPlatform).noquote() << "setting" << kSettingKey << "has an unknown value" << shown
                                        << "; the location authorization reads as not determined";
    }
    // Each unknown value falls back to not determined, including a text that matches no status
    // name.
    return LocationAuthorizationStatus::NotDetermined;
}

} // namespace hc
