#pragma once
// The app's choice of BLE central: the machine's Bluetooth adapter when there is one (the
// Bluetooth module, BluetoothModule.h), else the advertisements listed under "beacons" in the
// device profile (ProfileBleCentral).
//
// The choice is made on first use (the first create() or description()), so that neither the
// module nor BlueZ is asked before a scan. A module that cannot be loaded leaves the device profile,
// said once in the log: "Bluetooth: <why>; beacons come from the device profile". Any thread.
#include "platform/BleCentral.h"
#include "platform/PlatformModule.h"
#include "platform/bluetooth/BluetoothModule.h"

#include <QString>

#include <mutex>

namespace hc {

class AppBleCentralFactory : public BleCentralFactory
{
public:
    // profile: the device profile's centrals; moduleFolder as for moduleFolders().
    AppBleCentralFactory(std::shared_ptr<BleCentralFactory> profile, QString moduleFolder = QString());

    std::unique_ptr<BleCentral> create(BleCentralDelegate& delegate,
                                       std::shared_ptr<SerialQueue> queue) override;
    // "Bluetooth adapter" or "device profile".
    QString description();

private:
    struct Choice
    {
        std::shared_ptr<BleCentralFactory> factory;
        QString description;
    };
    const Choice& choice();

    const std::shared_ptr<BleCentralFactory> m_profile;
    ModuleSlot<BluetoothModuleApi> m_module;
    std::once_flag m_once;
    Choice m_choice;
};

struct AppBleCentralChoice
{
    std::shared_ptr<AppBleCentralFactory> factory; // null on error
    QString error;                                 // a damaged "beacons" member
};

// Reads the device profile's "beacons" now; the adapter is looked for on first use.
AppBleCentralChoice chooseAppBleCentral(const QString& deviceProfilePath,
                                        const QString& moduleFolder = QString());

} // namespace hc
