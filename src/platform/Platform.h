#pragma once
// Process-wide registry through which the app's singletons reach the current platform services:
// the settings store, the secure store, the device source, the NFC reader, the vibration, the
// location authorization and the remote notifications.
//
// The desktop app installs the desktop implementations at start-up (DesktopPlatform.h), which
// fails with an error naming any service left missing; tests install fakes (the test-support
// library's fake/FakePlatform.h). There is no stand-in: using a service that was never installed
// is a programming error and ends the process with a message naming it.
//
// Thread-safe: accessors return shared pointers, so a service stays alive for a caller even when
// another one is installed meanwhile.
#include "platform/DeviceSource.h"
#include "platform/LocationAuthorization.h"
#include "platform/NfcReader.h"
#include "platform/RemoteNotifications.h"
#include "platform/SecureStore.h"
#include "platform/SettingsStore.h"
#include "platform/Vibration.h"

#include <QStringList>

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
        std::shared_ptr<RemoteNotifications> remoteNotifications;
    };

    // Replaces the installed services. A null member keeps the one installed before.
    static void install(Services services);
    // Drops every installed service.
    static void reset();
    // The names of the services not installed ("settings store", "secure store", "device
    // source", "NFC reader", "vibration", "location authorization",
    // "remote notifications"), in that order; empty when
    // all are.
    static QStringList missing();

    // The installed service; never null (a missing one ends the process, see above).
    static std::shared_ptr<SettingsStore> settings();
    static std::shared_ptr<SecureStore> secureStore();
    static std::shared_ptr<DeviceSource> device();
    static std::shared_ptr<NfcReader> nfc();
    static std::shared_ptr<Vibration> vibration();
    static std::shared_ptr<LocationAuthorization> locationAuthorization();
    static std::shared_ptr<RemoteNotifications> remoteNotifications();
};

} // namespace hc
