/*
 * Reads and writes the push client's values through the shared settings store. Each getter passes
 * through a small helper that turns absent or unusable text into the documented default. Ports go
 * through portOr(), the address falls back to the hidden fallback host, and token and application
 * id return the stored optional as is.
 */
#include "model/PushClientSettings.h"

#include "platform/HiddenConfig.h"
#include "platform/Platform.h"

namespace hc {
namespace {

int portOr(const QString& key, int fallback)
{
    const std::optional<QString> text = Platform::settings()->text(key);
    bool ok = false;
    const int port = text ? text->toInt(&ok) : 0;
    // Absent text leaves ok false; "0", "70000" and "80a" all give the fallback, while "8601" is
    // returned.
    return ok && port >= 1 && port <= 65535 ? port : fallback;
}

std::optional<QString> textOf(const QString& key)
{
    return Platform::settings()->text(key);
}

bool store(const QString& key, const QString& value)
{
    return Platform::settings()->setText(key, value);
}

} // namespace

QString PushClientSettings::defaultPushServerIP()
{
    return HiddenConfig::current()->value(HiddenKey::FallbackHost);
}

QString PushClientSettings::pushServerIP()
{
    const std::optional<QString> host = textOf(PushSettingsKey::PushServerIP);
    // A stored empty address counts as absent.
    return host && !host->isEmpty() ? *host : defaultPushServerIP();
}

bool PushClientSettings::setPushServerIP(const QString& host)
{
    return store(PushSettingsKey::PushServerIP, host);
}

int PushClientSettings::aprPort()
{
    return portOr(PushSettingsKey::APRPort, kDefaultAPRPort);
}

bool PushClientSettings::setAPRPort(int port)
{
    // No range check here: storing 0 writes "0", which aprPort() then reads back as 8600.
    return store(PushSettingsKey::APRPort, QString::number(port));
}

int PushClientSettings::messageReadPort()
{
    return portOr(PushSettingsKey::MessageReadPort, kDefaultMessageReadPort);
}

bool PushClientSettings::setMessageReadPort(int port)
{
    return store(PushSettingsKey::MessageReadPort, QString::number(port));
}

std::optional<QString> PushClientSettings::deviceToken()
{
    return textOf(PushSettingsKey::DeviceToken);
}

bool PushClientSettings::setDeviceToken(const QString& token)
{
    return store(PushSettingsKey::DeviceToken, token);
}

std::optional<QString> PushClientSettings::appId()
{
    return textOf(PushSettingsKey::AppId);
}

bool PushClientSettings::setAppId(const QString& appId)
{
    return store(PushSettingsKey::AppId, appId);
}

} // namespace hc
