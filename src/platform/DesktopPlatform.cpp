#include "platform/DesktopPlatform.h"

#include "platform/DesktopLocationAuthorization.h"
#include "platform/DesktopRemoteNotifications.h"
#include "platform/DesktopVibration.h"
#include "platform/FileSecureStore.h"
#include "platform/HiddenConfig.h"
#include "platform/JsonSettingsStore.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"
#include "platform/ProfileDeviceSource.h"
#include "platform/ProfileNfcReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hc {

QString DesktopPlatform::dataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("HC_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!standard.isEmpty())
        return standard;
    return QDir::home().filePath(QStringLiteral(".local/share/homecare"));
}

QString DesktopPlatform::install(const SecureStoreFactory& makeSecureStore)
{
    const QString dir = dataDirectory();
    QString error;
    if (!ensurePrivateDirectory(dir, &error) || !restrictTreeToOwner(dir, &error))
        return error;
    const QDir data(dir);

    const QString profilePath = data.filePath(QStringLiteral("device-profile.json"));
    const ProfileDeviceSource::LoadResult device = ProfileDeviceSource::load(profilePath, dir);
    if (!device.source)
        return device.error;
    const ProfileNfcReader::LoadResult nfc = ProfileNfcReader::fromProfile(profilePath);
    if (!nfc.reader)
        return nfc.error;

    const QString hiddenPath = data.filePath(QStringLiteral("hidden-values.json"));
    if (QFileInfo::exists(hiddenPath)) {
        HiddenConfig::LoadResult hidden = HiddenConfig::fromFile(hiddenPath);
        if (!hidden.config)
            return hidden.error;
        HiddenConfig::install(std::move(*hidden.config));
    }

    const auto settings = std::make_shared<JsonSettingsStore>(data.filePath(QStringLiteral("settings.json")));
    Platform::install({
        settings,
        makeSecureStore
            ? makeSecureStore(dir)
            : std::make_shared<FileSecureStore>(data.filePath(QStringLiteral("secure-store.json"))),
        device.source,
        nfc.reader,
        std::make_shared<DesktopVibration>(),
        std::make_shared<DesktopLocationAuthorization>(settings),
        std::make_shared<DesktopRemoteNotifications>(settings,
                                                     DesktopRemoteNotifications::optionsFromEnvironment(dir)),
    });
    if (const QStringList missing = Platform::missing(); !missing.isEmpty())
        return QStringLiteral("platform services not available: %1").arg(missing.join(QStringLiteral(", ")));
    return {};
}

} // namespace hc
