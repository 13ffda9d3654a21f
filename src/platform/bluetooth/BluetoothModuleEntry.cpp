// The Bluetooth module's entries (BluetoothModule.h).
#include "platform/PlatformModule.h"
#include "platform/bluetooth/BluetoothModule.h"
#include "platform/bluetooth/QtBleCentral.h"

HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::BluetoothModuleApi* hc_bluetooth_module()
{
    // A function-local static, built on the first call, so every call returns the same pointer;
    // its second entry makes a new factory on each call.
    static const hc::BluetoothModuleApi api{
        [] { return hc::QtBleCentralFactory::adapterPresent(); },
        []() -> std::shared_ptr<hc::BleCentralFactory> {
            return std::make_shared<hc::QtBleCentralFactory>();
        },
    };
    return &api;
}
