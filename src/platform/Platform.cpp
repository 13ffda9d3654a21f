/*
 * Holds one mutex-guarded set of service pointers for the whole process. install fills the slots
 * for which it is given a non-null pointer, reset empties every slot, and missing names the empty
 * slots. Each accessor copies its slot's shared pointer under the lock and ends the process with
 * qFatal when the slot is empty, so install must run before any service is used.
 */
#include "platform/Platform.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc {
namespace {

struct Registry
{
    // Every read and write of services takes this mutex.
    QMutex mutex;
    Platform::Services services;
};

Registry& registry()
{
    static Registry* r = new Registry; // never released: services may be used during exit
    return *r;
}

// These texts serve both missing() and the qFatal message, so a missing service is named the same
// way in each.
const char* const kSettingsName = "settings store";
const char* const kSecureStoreName = "secure store";
const char* const kDeviceName = "device source";
const char* const kNfcName = "NFC reader";
const char* const kVibrationName = "vibration";
const char* const kLocationName = "location authorization";
const char* const kRemoteNotificationsName = "remote notifications";

template <class Service>
std::shared_ptr<Service> installed(std::shared_ptr<Service> Platform::Services::*slot, const char* name)
{
    Registry& r = registry();
    std::shared_ptr<Service> service;
    {
        // The pointer is copied under the lock, so the service stays alive for this caller even if
        // reset or install runs right after.
        QMutexLocker lock(&r.mutex);
        service = r.services.*slot;
    }
    if (!service)
        qFatal("platform service not installed: %s", name);
    return service;
}

// Moves given in only when it is non-null. For example, install with only settings set replaces
// settings and keeps the other six as they were.
template <class Service> void replace(std::shared_ptr<Service>& slot, std::shared_ptr<Service>& given)
{
    if (given)
        slot = std::move(given);
}

} // namespace

void Platform::install(Services services)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    replace(r.services.settings, services.settings);
    replace(r.services.secureStore, services.secureStore);
    replace(r.services.device, services.device);
    replace(r.services.nfc, services.nfc);
    replace(r.services.vibration, services.vibration);
    replace(r.services.locationAuthorization, services.locationAuthorization);
    replace(r.services.remoteNotifications, services.remoteNotifications);
}

void Platform::reset()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Drops only the registry's references: callers still holding a copy keep their service alive.
    r.services = {};
}

QStringList Platform::missing()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names;
    // The order of the check calls sets the order of the list. With only nfc and vibration empty,
    // the result is ["NFC reader", "vibration"].
    const auto check = [&names](bool present, const char* name) {
        if (!present)
            names.append(QString::fromLatin1(name));
    };
    check(r.services.settings != nullptr, kSettingsName);
    check(r.services.secureStore != nullptr, kSecureStoreName);
    check(r.services.device != nullptr, kDeviceName);
    check(r.services.nfc != nullptr, kNfcName);
    check(r.services.vibration != nullptr, kVibrationName);
    check(r.services.locationAuthorization != nullptr, kLocationName);
    check(r.services.remoteNotifications != nullptr, kRemoteNotificationsName);
    return names;
}

std::shared_ptr<SettingsStore> Platform::settings()
{
    return installed(&Services::settings, kSettingsName);
}

std::shared_ptr<SecureStore> Platform::secureStore()
{
    return installed(&Services::secureStore, kSecureStoreName);
}

std::shared_ptr<DeviceSource> Platform::device()
{
    return installed(&Services::device, kDeviceName);
}

std::shared_ptr<NfcReader> Platform::nfc()
{
    return installed(&Services::nfc, kNfcName);
}

std::shared_ptr<Vibration> Platform::vibration()
{
    return installed(&Services::vibration, kVibrationName);
}

std::shared_ptr<LocationAuthorization> Platform::locationAuthorization()
{
    return installed(&Services::locationAuthorization, kLocationName);
}

std::shared_ptr<RemoteNotifications> Platform::remoteNotifications()
{
    return installed(&Services::remoteNotifications, kRemoteNotificationsName);
}

} // namespace hc
