/*
 * Connects the app's QR scanning to the two loadable modules. QrCodec wraps the codec module for
 * reading and writing images. AppQrScannerFactory decides once, on its first create(), between the
 * camera module and the device profile's images. chooseAppQrScanner builds that factory from the
 * profile's image list, and a factory that settles on the profile shares its one QrCodec with
 * every scanner it makes.
 */
#include "platform/ui/qrscanner/AppQrScanner.h"

#include "platform/Log.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"

namespace hc::qr {

QrCodec::QrCodec(QString moduleFolder)
    : m_module(std::move(moduleFolder), kQrCodecModuleFile, kQrCodecModuleEntry)
{
}

const QrCodecModuleApi* QrCodec::api() const
{
    const QrCodecModuleApi* loaded = m_module.api();
    if (!loaded)
        std::call_once(m_logged, [this] {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("QR images: %1; no QR code is read").arg(m_module.error());
        });
    return loaded;
}

QList<ui::QrCodeObject> QrCodec::decode(const QImage& image) const
{
    const QrCodecModuleApi* loaded = api();
    return loaded ? loaded->decode(image) : QList<ui::QrCodeObject>();
}

QImage QrCodec::encode(const QString& text, int size, QString* error) const
{
    // encode does not go through api(), so a failed load here is reported only through *error and
    // is not logged.
    if (const QrCodecModuleApi* loaded = m_module.api())
        return loaded->encode(text, size);
    if (error)
        *error = m_module.error();
    return {};
}

AppQrScannerFactory::AppQrScannerFactory(QStringList profileImages, QString moduleFolder)
    : m_profileImages(std::move(profileImages)), m_codec(std::make_shared<QrCodec>(moduleFolder)),
      m_cameraModule(moduleFolder, kCameraModuleFile, kCameraModuleEntry)
{
}

std::unique_ptr<ui::QrScanner> AppQrScannerFactory::create()
{
    // The choice is made on the first create() only; later calls reuse it, even if a camera is
    // attached or removed afterwards.
    if (!m_chosen) {
        m_chosen = true;
        const CameraModuleApi* camera = m_cameraModule.api();
        if (!camera)
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("QR scanner: %1; QR codes come from the device profile")
                       .arg(m_cameraModule.error());
        else if (camera->cameraPresent())
            m_camera = camera->cameraScanners();
        // A module that loaded but found no camera also leaves m_camera null; this line then
        // reports the profile. A module that failed was already warned about above.
        if (camera)
            qCInfo(lcPlatform).noquote() << "QR scanner:" << (m_camera ? "camera" : "device profile");
    }
    if (m_camera)
        return m_camera->create();
    // The decoder lambda holds its own shared_ptr to the codec, so a scanner can outlive this
    // factory and still read images.
    std::shared_ptr<QrCodec> codec = m_codec;
    return std::make_unique<ProfileQrScanner>(m_profileImages,
                                              [codec](const QImage& image) { return codec->decode(image); });
}

AppQrScannerChoice chooseAppQrScanner(const QString& deviceProfilePath, const QString& moduleFolder)
{
    AppQrScannerChoice choice;
    // Only the image list is taken from this profile factory; its decoder is unset, and the app
    // factory reads with its own codec instead.
    ProfileQrScannerFactory::LoadResult profile = ProfileQrScannerFactory::fromProfile(deviceProfilePath);
    if (!profile.factory) {
        // A damaged profile gives no factory at all, not a fallback: the caller gets only the
        // error.
        choice.error = profile.error;
        return choice;
    }
    choice.factory = std::make_unique<AppQrScannerFactory>(profile.factory->imagePaths(), moduleFolder);
    return choice;
}

} // namespace hc::qr
