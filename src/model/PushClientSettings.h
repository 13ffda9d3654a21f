#pragma once
// The push client's own persisted settings (its keys begin with "zor_"), next to the app's settings
// in Settings.h and in the same store (hc::Platform::settings()). Numbers are stored as decimal
// texts. Every setter writes the store at once; false when that write failed.
//
// Getters give the value when absent or unreadable (a port that is not a number from 1 to 65535):
// the push server address defaultPushServerIP(), the message-list port 8600, the message read
// port 9600; no device token / application id: nullopt. Safe from any thread.
#include <QString>

#include <optional>

namespace hc {

namespace PushSettingsKey {
inline const QString PushServerIP = QStringLiteral("zor_puship");
inline const QString APRPort = QStringLiteral("zor_aprport");
inline const QString MessageReadPort = QStringLiteral("zor_readport");
inline const QString DeviceToken = QStringLiteral("zor_devicetoken");
inline const QString AppId = QStringLiteral("zor_appid");
} // namespace PushSettingsKey

class PushClientSettings
{
public:
    static constexpr int kDefaultAPRPort = 8600;
    static constexpr int kDefaultMessageReadPort = 9600;

    // The built-in push server address: the app's fallback host (HiddenConfig "fallbackHost").
    static QString defaultPushServerIP();

    static QString pushServerIP();
    static bool setPushServerIP(const QString& host);
    static int aprPort();
    static bool setAPRPort(int port);
    static int messageReadPort();
    static bool setMessageReadPort(int port);
    static std::optional<QString> deviceToken();
    static bool setDeviceToken(const QString& token);
    static std::optional<QString> appId();
    static bool setAppId(const QString& appId);
};

} // namespace hc
