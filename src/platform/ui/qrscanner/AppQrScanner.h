#pragma once
// The app's choice of QR scanner: the camera when the machine has one (CameraQrScanner), else the
// QR images listed under "qrImages" in the device profile (ProfileQrScanner).
#include "platform/ui/QrScanner.h"

#include <memory>

namespace hc::qr {

struct AppQrScannerChoice
{
    std::unique_ptr<ui::QrScannerFactory> factory; // null on error
    QString description;                           // "camera" or "device profile"
    QString error;                                 // a damaged "qrImages" member
};

AppQrScannerChoice chooseAppQrScanner(const QString& deviceProfilePath);

} // namespace hc::qr
