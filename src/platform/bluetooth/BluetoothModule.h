#pragma once
// The Bluetooth module (libhc_bluetooth.so, see PlatformModule.h): the BLE central on the machine's
// adapter (QtBleCentral.h). Its entry kBluetoothModuleEntry answers a BluetoothModuleApi.
#include "platform/BleCentral.h"

namespace hc {

struct BluetoothModuleApi
{
    // True when the machine has at least one Bluetooth adapter (asks BlueZ).
    bool (*adapterPresent)();
    // Centrals on the machine's adapter.
    std::shared_ptr<BleCentralFactory> (*adapterCentrals)();
};

inline constexpr const char* kBluetoothModuleFile = "libhc_bluetooth.so";
inline constexpr const char* kBluetoothModuleEntry = "hc_bluetooth_module";

} // namespace hc
