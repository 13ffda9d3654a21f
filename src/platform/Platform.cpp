#include "platform/Platform.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc {
namespace {

struct Registry
{
    QMutex mutex;
    Platform::Services services;
};

Registry& registry()
{
    static Registry* r = new Registry; // never released: services may be used during exit
    return *r;
}

const char* const kSettingsName = "settings store";
const char* const kSecureStoreName = "secure store";
const char* const kDeviceName = "device source";

template <class Service>
std::shared_ptr<Service> installed(std::shared_ptr<Service> Platform::Services::*slot, const char* name)
{
    Registry& r = registry();
    std::shared_ptr<Service> service;
    {
        QMutexLocker lock(&r.mutex);
        service = r.services.*slot;
    }
    if (!service)
        qFatal("platform service not installed: %s", name);
    return service;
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
}

void Platform::reset()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.services = {};
}

QStringList Platform::missing()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names;
    if (!r.services.settings)
        names.append(QString::fromLatin1(kSettingsName));
    if (!r.services.secureStore)
        names.append(QString::fromLatin1(kSecureStoreName));
    if (!r.services.device)
        names.append(QString::fromLatin1(kDeviceName));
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

} // namespace hc
