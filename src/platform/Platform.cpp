#include "platform/Platform.h"

#include "platform/DesktopLocationAuthorization.h"
#include "platform/DesktopVibration.h"
#include "platform/Log.h"
#include "platform/ProfileNfcReader.h"
#include "platform/fake/FakeDeviceSource.h"
#include "platform/fake/FakeSecureStore.h"
#include "platform/fake/FakeSettingsStore.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc {
namespace {

struct Registry
{
    QMutex mutex;
    Platform::Services services;
    bool warned = false;
};

Registry& registry()
{
    static Registry* r = new Registry; // never released: services may be used during exit
    return *r;
}

// Fills a missing service with an in-memory stand-in; the caller holds the mutex.
void fillMissing(Registry& r)
{
    const Platform::Services& s = r.services;
    if (s.settings && s.secureStore && s.device && s.nfc && s.vibration && s.locationAuthorization)
        return;
    if (!r.warned) {
        qCWarning(lcPlatform) << "platform services not installed; using in-memory stand-ins";
        r.warned = true;
    }
    if (!r.services.settings)
        r.services.settings = std::make_shared<fake::FakeSettingsStore>();
    if (!r.services.secureStore)
        r.services.secureStore = std::make_shared<fake::FakeSecureStore>();
    if (!r.services.device)
        r.services.device = std::make_shared<fake::FakeDeviceSource>();
    if (!r.services.nfc)
        r.services.nfc = std::make_shared<ProfileNfcReader>(QList<QByteArray>{});
    if (!r.services.vibration)
        r.services.vibration = std::make_shared<DesktopVibration>();
    if (!r.services.locationAuthorization)
        r.services.locationAuthorization =
            std::make_shared<DesktopLocationAuthorization>(r.services.settings);
}

} // namespace

void Platform::install(Services services)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (services.settings)
        r.services.settings = std::move(services.settings);
    if (services.secureStore)
        r.services.secureStore = std::move(services.secureStore);
    if (services.device)
        r.services.device = std::move(services.device);
    if (services.nfc)
        r.services.nfc = std::move(services.nfc);
    if (services.vibration)
        r.services.vibration = std::move(services.vibration);
    if (services.locationAuthorization)
        r.services.locationAuthorization = std::move(services.locationAuthorization);
}

void Platform::reset()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.services = {};
}

std::shared_ptr<SettingsStore> Platform::settings()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.settings;
}

std::shared_ptr<SecureStore> Platform::secureStore()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.secureStore;
}

std::shared_ptr<DeviceSource> Platform::device()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.device;
}

std::shared_ptr<NfcReader> Platform::nfc()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.nfc;
}

std::shared_ptr<Vibration> Platform::vibration()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.vibration;
}

std::shared_ptr<LocationAuthorization> Platform::locationAuthorization()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    fillMissing(r);
    return r.services.locationAuthorization;
}

} // namespace hc
