#pragma once
// Process-wide registry through which the app's singletons reach the current platform services:
// the settings store, the secure store, the device source, the NFC reader, the vibration and the
// location authorization.
//
// The desktop app installs the desktop implementations at start-up (DesktopPlatform.h); tests
// install fakes (fake/FakePlatform.h). Until something is installed, each accessor hands out an
// in-memory stand-in (nothing persists; an NFC reader without tags, the desktop vibration, the
// location authorization of the stand-in settings) and logs one warning.
//
// Thread-safe: accessors return shared pointers, so a service stays alive for a caller even when
// another one is installed meanwhile.
#include "platform/DeviceSource.h"
#include "platform/LocationAuthorization.h"
#include "platform/NfcReader.h"
#include "platform/SecureStore.h"
#include "platform/SettingsStore.h"
#include "platform/Vibration.h"

#include <memory>

namespace hc {

class Platform
{
public:
    struct Services
    {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<SecureStore> secureStore;
        std::shared_ptr<DeviceSource> device;
        std::shared_ptr<NfcReader> nfc;
        std::shared_ptr<Vibration> vibration;
        std::shared_ptr<LocationAuthorization> locationAuthorization;
    };

    // Replaces the installed services. A null member keeps the one installed before.
    static void install(Services services);
    // Drops every installed service (the in-memory stand-ins take over again).
    static void reset();

    static std::shared_ptr<SettingsStore> settings();
    static std::shared_ptr<SecureStore> secureStore();
    static std::shared_ptr<DeviceSource> device();
    static std::shared_ptr<NfcReader> nfc();
    static std::shared_ptr<Vibration> vibration();
    static std::shared_ptr<LocationAuthorization> locationAuthorization();
};

} // namespace hc
