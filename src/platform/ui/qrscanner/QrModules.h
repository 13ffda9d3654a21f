#pragma once
// The QR modules (see PlatformModule.h): libhc_qrcodec.so reads and writes QR images with ZXing
// (QrImageCodec.h); libhc_camera.so scans with the camera (CameraQrScanner.h), reading its frames
// with ZXing too. Their entries answer a QrCodecModuleApi and a CameraModuleApi.
#include "platform/ui/QrScanner.h"

#include <QImage>

#include <functional>

namespace hc::qr {

struct QrCodecModuleApi
{
    // As decodeQrImage() and encodeQrImage() (QrImageCodec.h).
    QList<ui::QrCodeObject> (*decode)(const QImage& image);
    QImage (*encode)(const QString& text, int size);
};

struct CameraModuleApi
{
    // True when the machine has a camera.
    bool (*cameraPresent)();
    // Scanners on the preferred camera.
    std::unique_ptr<ui::QrScannerFactory> (*cameraScanners)();
};

inline constexpr const char* kQrCodecModuleFile = "libhc_qrcodec.so";
inline constexpr const char* kQrCodecModuleEntry = "hc_qrcodec_module";
inline constexpr const char* kCameraModuleFile = "libhc_camera.so";
inline constexpr const char* kCameraModuleEntry = "hc_camera_module";

// Reads the QR codes of an image, as decodeQrImage() does. Any thread.
using QrDecoder = std::function<QList<ui::QrCodeObject>(const QImage& image)>;

} // namespace hc::qr
