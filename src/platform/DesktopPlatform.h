#pragma once
// Installs the desktop platform services in hc::Platform, all kept in one data folder:
//
//   settings.json        the settings store (JsonSettingsStore)
//   secure-store.json    the secure store (FileSecureStore, mode 0600)
//   device-profile.json  the device profile (ProfileDeviceSource; optional, defaults otherwise)
//   vendor-identifier    the generated vendor identifier (made on first run)
//   hidden-values.json   overrides of the hidden values (HiddenConfig; optional)
//
// The data folder is $HC_DATA_DIR when set (tests and the stand-in run use it so they never touch
// the user's home), else the platform's application data folder. It is created with mode 0700.
#include <QString>

namespace hc {

class DesktopPlatform
{
public:
    static QString dataDirectory();

    // Installs every service. Returns "" on success, else the configuration error (a damaged
    // device profile or hidden-values file, or a data folder that cannot be made; nothing is
    // installed then), or the names of services still missing afterwards.
    static QString install();
};

} // namespace hc
