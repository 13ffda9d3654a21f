#include "platform/DesktopPlatform.h"

#include "platform/DesktopLocationAuthorization.h"
#include "platform/DesktopRemoteNotifications.h"
#include "platform/DesktopVibration.h"
#include "platform/FileSecureStore.h"
#include "platform/HiddenConfig.h"
#include "platform/JsonSettingsStore.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"
#include "platform/ProfileDeviceSource.h"
#include "platform/ProfileNfcReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace hc {
namespace {

// The most entries the log line of what was left as it was names.
constexpr qsizetype kLeftOpenShown = 10;

// What the app writes in its data folder: the settings, the secure store's file, the vendor
// identifier, the hidden values (--set-port-offset) and the download cache.
OwnEntries ownEntries()
{
    return {{QStringLiteral("settings.json"), QStringLiteral("secure-store.json"),
             QStringLiteral("vendor-identifier"), QStringLiteral("hidden-values.json")},
            {QStringLiteral("Documents")}};
}

} // namespace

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
    // Before anything is made or written there: the folder's whole way must be trusted, and the
    // folder the user's own (TrustedFile.h).
    if (!ensureTrustedPrivateDirectory(dir, QStringLiteral("the data folder"), &error))
        return error;
    const QDir data(dir);
    const QString settingsPath = data.filePath(QStringLiteral("settings.json"));
    const QString hiddenPath = data.filePath(QStringLiteral("hidden-values.json"));
    // The configuration the app trusts is read as found, before any mode here is narrowed: a file
    // that others could have written is refused (TrustedFile.h), not made private and read.
    const auto settings = std::make_shared<JsonSettingsStore>(settingsPath);
    if (!settings->untrusted().isEmpty())
        return settings->untrusted();
    std::optional<HiddenConfig> hidden;
    if (QFileInfo::exists(hiddenPath)) {
        HiddenConfig::LoadResult loaded = HiddenConfig::fromFile(hiddenPath);
        if (!loaded.config)
            return loaded.error;
        hidden = std::move(loaded.config);
    }
    QStringList leftOpen;
    if (!makeFolderPrivate(dir, ownEntries(), &leftOpen, &error))
        return error;
    if (!leftOpen.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(leftOpen.size(), kLeftOpenShown);
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("data folder %1: not the app's, left as they are: %2%3")
                   .arg(dir, leftOpen.first(shown).join(QStringLiteral(", ")),
                        leftOpen.size() > shown ? QStringLiteral(" and %1 more").arg(leftOpen.size() - shown)
                                                : QString());
    }

    const QString profilePath = data.filePath(QStringLiteral("device-profile.json"));
    const ProfileDeviceSource::LoadResult device = ProfileDeviceSource::load(profilePath, dir);
    if (!device.source)
        return device.error;
    const ProfileNfcReader::LoadResult nfc = ProfileNfcReader::fromProfile(profilePath);
    if (!nfc.reader)
        return nfc.error;
    if (hidden)
        HiddenConfig::install(std::move(*hidden));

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
