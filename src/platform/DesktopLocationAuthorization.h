#pragma once
// Desktop location authorization: the desktop has no location services to ask, so the status is
// read from the settings store under kSettingKey, at every call:
//
//   absent or "authorized"   Authorized
//   "denied"                 Denied
//   "restricted"             Restricted
//   "notDetermined"          NotDetermined
//
// Any other value, or a value that is not a text, is reported as NotDetermined (a value nobody
// meant authorizes nothing, and it does not read as a refusal either) and logged once per value.
#include "platform/LocationAuthorization.h"
#include "platform/SettingsStore.h"

#include <QMutex>
#include <QSet>

#include <memory>

namespace hc {

class DesktopLocationAuthorization : public LocationAuthorization
{
public:
    static inline const QString kSettingKey = QStringLiteral("DesktopLocationAuthorization");

    explicit DesktopLocationAuthorization(std::shared_ptr<SettingsStore> settings);

    LocationAuthorizationStatus authorizationStatus() const override;

    // The setting's text for a status (the inverse of the table above).
    static QString settingValue(LocationAuthorizationStatus status);

private:
    const std::shared_ptr<SettingsStore> m_settings;
    mutable QMutex m_mutex;
    mutable QSet<QString> m_reported; // unknown values already logged
};

} // namespace hc
