#pragma once
// The app's QR scanning: the camera when the machine has one (the camera module), else the QR
// images listed under "qrImages" in the device profile (ProfileQrScanner), read with the QR codec
// module (QrModules.h).
//
// Both modules are loaded on first use: the camera module by the first create(), the codec module
// by the first image read. A module that cannot be loaded is said once in the log and leaves the
// fallback: without the camera module the device profile's images ("QR scanner: <why>; QR codes
// come from the device profile"), without the codec module no code is read ("QR images: <why>;
// no QR code is read").
#include "platform/PlatformModule.h"
#include "platform/ui/QrScanner.h"
#include "platform/ui/qrscanner/QrModules.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace hc::qr {

// QR images read and written by the codec module in moduleFolder (as for moduleFolders()). Any
// thread.
class QrCodec
{
public:
    explicit QrCodec(QString moduleFolder = QString());

    // The codes of the image; none when the module cannot be loaded (logged once).
    QList<ui::QrCodeObject> decode(const QImage& image) const;
    // The QR image of the text (see encodeQrImage()); a null image when the module cannot be
    // loaded, with the reason in *error.
    QImage encode(const QString& text, int size, QString* error = nullptr) const;

private:
    const QrCodecModuleApi* api() const;

    ModuleSlot<QrCodecModuleApi> m_module;
    mutable std::once_flag m_logged;
};

class AppQrScannerFactory : public ui::QrScannerFactory
{
public:
    // profileImages: the device profile's "qrImages" (absolute paths).
    explicit AppQrScannerFactory(QStringList profileImages, QString moduleFolder = QString());

    // Main thread.
    std::unique_ptr<ui::QrScanner> create() override;

private:
    const QStringList m_profileImages;
    const std::shared_ptr<QrCodec> m_codec;
    ModuleSlot<CameraModuleApi> m_cameraModule;
    bool m_chosen = false;
    std::unique_ptr<ui::QrScannerFactory> m_camera; // null: the device profile's images
};

struct AppQrScannerChoice
{
    std::unique_ptr<AppQrScannerFactory> factory; // null on error
    QString error;                                // a damaged "qrImages" member
};

// Reads the device profile's "qrImages" now; the camera is looked for on first use.
AppQrScannerChoice chooseAppQrScanner(const QString& deviceProfilePath,
                                      const QString& moduleFolder = QString());

} // namespace hc::qr
