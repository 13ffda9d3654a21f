// The QR codec module's entries (QrModules.h).
#include "platform/PlatformModule.h"
#include "platform/ui/qrscanner/QrImageCodec.h"
#include "platform/ui/qrscanner/QrModules.h"

HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::qr::QrCodecModuleApi* hc_qrcodec_module()
{
    // The table points straight at the codec functions; one static instance serves every caller
    // for as long as the module stays loaded.
    static const hc::qr::QrCodecModuleApi api{&hc::qr::decodeQrImage, &hc::qr::encodeQrImage};
    return &api;
}
