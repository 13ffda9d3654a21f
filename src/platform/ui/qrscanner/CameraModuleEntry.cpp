// The camera module's entries (QrModules.h).
#include "platform/PlatformModule.h"
#include "platform/ui/qrscanner/CameraQrScanner.h"
#include "platform/ui/qrscanner/QrModules.h"

HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::qr::CameraModuleApi* hc_camera_module()
{
    // A function-local static, built on the first call and returned to every caller. cameraPresent
    // is true when preferredCamera() finds any device, and cameraScanners makes a new factory
    // owned by the caller.
    static const hc::qr::CameraModuleApi api{
        [] { return !hc::qr::CameraQrScannerFactory::preferredCamera().isNull(); },
        []() -> std::unique_ptr<hc::ui::QrScannerFactory> {
            return std::make_unique<hc::qr::CameraQrScannerFactory>();
        },
    };
    return &api;
}
