/*
 * Makes one fake of each platform service as shared-pointer members. The constructor installs them
 * all in the Platform registry, and the registry is reset both before and after the object's
 * lifetime. Tests drive the fakes through these members while the code under test reaches them
 * through Platform.
 */
#pragma once
// Installs fresh fakes in hc::Platform for the lifetime of the object and resets the registry
// afterwards. Typical test use:
//     hc::fake::ScopedFakePlatform platform;
//     platform.settings->setText(...); platform.device->setFacts(...);
#include "platform/Platform.h"
#include "platform/fake/FakeDeviceSource.h"
#include "platform/fake/FakeLocationAuthorization.h"
#include "platform/fake/FakeNfcReader.h"
#include "platform/fake/FakeRemoteNotifications.h"
#include "platform/fake/FakeSecureStore.h"
#include "platform/fake/FakeSettingsStore.h"
#include "platform/fake/FakeVibration.h"

namespace hc::fake {

class ScopedFakePlatform
{
public:
    ScopedFakePlatform()
    {
        // Reset first, so nothing installed before this object is left in the registry when the
        // fakes go in.
        Platform::reset();
        Platform::install(
            {settings, secureStore, device, nfc, vibration, locationAuthorization, remoteNotifications});
    }
    ~ScopedFakePlatform() { Platform::reset(); }
    ScopedFakePlatform(const ScopedFakePlatform&) = delete;
    ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;

    // Default member initializers run before the constructor body, so every fake already exists
    // when install() receives it.
    const std::shared_ptr<FakeSettingsStore> settings = std::make_shared<FakeSettingsStore>();
    const std::shared_ptr<FakeSecureStore> secureStore = std::make_shared<FakeSecureStore>();
    const std::shared_ptr<FakeDeviceSource> device = std::make_shared<FakeDeviceSource>();
    const std::shared_ptr<FakeNfcReader> nfc = std::make_shared<FakeNfcReader>();
    const std::shared_ptr<FakeVibration> vibration = std::make_shared<FakeVibration>();
    const std::shared_ptr<FakeLocationAuthorization> locationAuthorization =
        std::make_shared<FakeLocationAuthorization>();
    const std::shared_ptr<FakeRemoteNotifications> remoteNotifications =
        std::make_shared<FakeRemoteNotifications>();
};

} // namespace hc::fake
