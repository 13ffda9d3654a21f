#pragma once
// Installs the desktop platform services in hc::Platform, all kept in one data folder:
//
//   settings.json        the settings store (JsonSettingsStore)
//   secure-store.json    the secure store (FileSecureStore, mode 0600) when the file store is used
//   device-profile.json  the device profile (ProfileDeviceSource; optional, defaults otherwise),
//                        also the NFC reader's tags (ProfileNfcReader)
//   vendor-identifier    the generated vendor identifier (made on first run)
//   hidden-values.json   overrides of the hidden values (HiddenConfig; optional)
//   notification-token   the notification service's token for this run (DesktopRemoteNotifications;
//                        scripts/run.sh copies it from the stand-in; optional)
//
// The data folder is $HC_DATA_DIR when set (tests and the stand-in run use it so they never touch
// the user's home), else the platform's application data folder. At every install, before anything
// is made or written there, its whole path is judged as a trusted file's (TrustedFile.h): every
// folder on it, and every link followed, must be the user's or root's and writable by nobody else
// unless sticky, and the data folder itself must be the user's own; else the install stops with an
// error naming the folder ("... its path goes through the folder /x, which is owned by another user
// (uid 1001) ..."). It is created with mode 0700, as is every folder of its path that is missing
// (ensureTrustedPrivateDirectory), whatever the umask, and at every install it and what the app
// writes there (settings.json, secure-store.json, vendor-identifier, hidden-values.json and the
// download cache "Documents") are made private to their owner again (folders 0700, files 0600; see
// makeFolderPrivate()). Anything else in it is left as it is; one log line names what of it group
// or others may reach.
//
// settings.json and hidden-values.json (and the CA file the app reads there, CaCertificateFile.h)
// must be trusted (TrustedFile.h): a file, or the file its link leads to, that is not the user's
// own or is writable by others or by a group that holds other users, or that is reached through a
// folder or link others may change, stops the install with an error naming it.
#include "platform/SecureStore.h"

#include <QString>

#include <functional>
#include <memory>

namespace hc {

class DesktopPlatform
{
public:
    static QString dataDirectory();

    // Makes the secure store of a run from the data folder's path.
    using SecureStoreFactory = std::function<std::shared_ptr<SecureStore>(const QString& dataDirectory)>;

    // Installs every service, among them the NFC reader on the profile's tags (the app puts the
    // PC/SC reader, which falls back on it, in its place), the desktop vibration and the location
    // authorization read from the settings (DesktopLocationAuthorization.h). makeSecureStore: the
    // secure store's choice (the app passes chooseSecureStore, see keychain/SecureStoreChoice.h);
    // empty: the file store. Returns "" on success, else the configuration error (a damaged device
    // profile or hidden-values file, an untrusted settings or hidden-values file, or a data folder
    // whose path is not trusted or that cannot be made or made private; nothing is installed
    // then), or the names of services still missing afterwards.
    static QString install(const SecureStoreFactory& makeSecureStore = {});
};

} // namespace hc
