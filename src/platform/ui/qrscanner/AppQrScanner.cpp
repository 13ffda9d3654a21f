#include "platform/ui/qrscanner/AppQrScanner.h"

#include "platform/ui/qrscanner/CameraQrScanner.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"

namespace hc::qr {

AppQrScannerChoice chooseAppQrScanner(const QString& deviceProfilePath)
{
    AppQrScannerChoice choice;
    if (!CameraQrScannerFactory::preferredCamera().isNull()) {
        choice.factory = std::make_unique<CameraQrScannerFactory>();
        choice.description = QStringLiteral("camera");
        return choice;
    }
    ProfileQrScannerFactory::LoadResult profile = ProfileQrScannerFactory::fromProfile(deviceProfilePath);
    if (!profile.factory) {
        choice.error = profile.error;
        return choice;
    }
    auto paths = profile.factory->imagePaths();
    choice.factory = std::make_unique<ProfileQrScannerFactory>(paths);
    choice.description = QStringLiteral("device profile");
    return choice;
}

} // namespace hc::qr
