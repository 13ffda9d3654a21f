#pragma once
// The app's choice of BLE central: the machine's Bluetooth adapter when there is one
// (QtBleCentral), else the advertisements listed under "beacons" in the device profile
// (ProfileBleCentral).
#include "platform/BleCentral.h"

namespace hc {

struct AppBleCentralChoice
{
    std::shared_ptr<BleCentralFactory> factory; // null on error
    QString description;                        // "Bluetooth adapter" or "device profile"
    QString error;                              // a damaged "beacons" member
};

AppBleCentralChoice chooseAppBleCentral(const QString& deviceProfilePath);

} // namespace hc
