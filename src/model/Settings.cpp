/*
 * Reads and writes the app's persisted settings through the platform settings store, and through
 * its secure store for the session key and the passcodes. Every Text value is optional: a present
 * value is written, an absent one removes the key, and each setter returns the store's success
 * flag. The end-to-end session id and key live in different stores, so all their reads and writes
 * share one mutex. setE2ESession writes the key before the id and puts the previous key back when
 * the id write fails.
 */
#include "model/Settings.h"

#include "platform/Log.h"
#include "platform/Platform.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc {
namespace {

Settings::Text readText(const QString& key)
{
    return Platform::settings()->text(key);
}

bool writeText(const QString& key, const Settings::Text& value)
{
    const auto store = Platform::settings();
    // An empty but present text is stored, not removed; only an absent value deletes the key.
    return value ? store->setText(key, *value) : store->remove(key);
}

// Held by every read and write of the session id and key.
QMutex& sessionMutex()
{
    // A function-local static is constructed on first use, and C++ guarantees that construction
    // happens once even when several threads call this at the same time.
    static QMutex mutex;
    return mutex;
}

bool writeSessionKey(const Settings::Text& value)
{
    const auto store = Platform::secureStore();
    // Called only with sessionMutex held. Unlike writeSecret, its key is fixed.
    return value ? store->setSecret(SettingsKey::E2ESessionKey, *value)
                 : store->removeSecret(SettingsKey::E2ESessionKey);
}

Settings::Text readSecret(const QString& key)
{
    return Platform::secureStore()->secret(key);
}

bool writeSecret(const QString& key, const Settings::Text& value)
{
    const auto store = Platform::secureStore();
    return value ? store->setSecret(key, *value) : store->removeSecret(key);
}

} // namespace

// Returns the stored text, not a boolean; how to read it is left to the caller.
Settings::Text Settings::isMasterLogin()
{
    return readText(SettingsKey::MasterLogin);
}
bool Settings::setMasterLogin(const Text& value)
{
    return writeText(SettingsKey::MasterLogin, value);
}

Settings::Text Settings::isFirstLaunch()
{
    return readText(SettingsKey::FirstLaunch);
}
bool Settings::setFirstLaunch(const Text& value)
{
    return writeText(SettingsKey::FirstLaunch, value);
}

Settings::Text Settings::deviceToken()
{
    const Text value = readText(SettingsKey::DeviceToken);
    // Only the masked token reaches the debug log; an absent token is logged as "(null)".
    qCDebug(lcModel).noquote()
        << QStringLiteral("deviceToken : %1").arg(value ? maskToken(*value) : QStringLiteral("(null)"));
    return value;
}
bool Settings::setDeviceToken(const Text& value)
{
    return writeText(SettingsKey::DeviceToken, value);
}

Settings::Text Settings::E2ESessionID()
{
    QMutexLocker lock(&sessionMutex());
    return readText(SettingsKey::E2ESessionID);
}
bool Settings::setE2ESessionID(const Text& value)
{
    QMutexLocker lock(&sessionMutex());
    return writeText(SettingsKey::E2ESessionID, value);
}

Settings::Text Settings::E2ESessionKey()
{
    QMutexLocker lock(&sessionMutex());
    // Reads the secure store directly, under the same lock as the session id.
    return Platform::secureStore()->secret(SettingsKey::E2ESessionKey);
}
bool Settings::setE2ESessionKey(const Text& value)
{
    QMutexLocker lock(&sessionMutex());
    return writeSessionKey(value);
}

Settings::E2ESessionSnapshot Settings::E2ESession()
{
    QMutexLocker lock(&sessionMutex());
    // Both values are read in one locked section, so a setE2ESession running at the same time
    // cannot make this return an id paired with a key from another session.
    return {readText(SettingsKey::E2ESessionID), Platform::secureStore()->secret(SettingsKey::E2ESessionKey)};
}
bool Settings::setE2ESession(const QString& sessionID, const QString& sessionKey)
{
    QMutexLocker lock(&sessionMutex());
    // Captured before the write so that a failed id write can restore it. If no key was stored,
    // restoring with the absent value removes the new key.
    const Text previousKey = Platform::secureStore()->secret(SettingsKey::E2ESessionKey);
    // The key is written first: when this write fails nothing has changed, and the old pair stays
    // in place.
    if (!writeSessionKey(sessionKey))
        return false;
    if (writeText(SettingsKey::E2ESessionID, sessionID))
        return true;
    // The restore's own result is not checked; the caller gets false whether or not it succeeded.
    writeSessionKey(previousKey); // the stored id still belongs to the previous key
    return false;
}

Settings::Text Settings::lastLoginID()
{
    return readText(SettingsKey::LastLoginID);
}
bool Settings::setLastLoginID(const Text& value)
{
    return writeText(SettingsKey::LastLoginID, value);
}

Settings::Text Settings::TTSEnableYN()
{
    return readText(SettingsKey::TTSEnableYN);
}
bool Settings::setTTSEnableYN(const Text& value)
{
    return writeText(SettingsKey::TTSEnableYN, value);
}

Settings::Text Settings::isServiceStart()
{
    return readText(SettingsKey::ServiceStart);
}
bool Settings::setServiceStart(const Text& value)
{
    return writeText(SettingsKey::ServiceStart, value);
}

std::optional<QStringList> Settings::beaconLogList()
{
    return Platform::settings()->textList(SettingsKey::BeaconLog);
}
bool Settings::setBeaconLogList(const std::optional<QStringList>& value)
{
    const auto store = Platform::settings();
    // An absent list removes the key, while an empty list is stored as empty.
    return value ? store->setTextList(SettingsKey::BeaconLog, *value) : store->remove(SettingsKey::BeaconLog);
}

Settings::Text Settings::loginCnt()
{
    return readText(SettingsKey::LoginCnt);
}
bool Settings::setLoginCnt(const Text& value)
{
    return writeText(SettingsKey::LoginCnt, value);
}

Settings::Text Settings::pushStatus()
{
    return readText(SettingsKey::PushStatus);
}
bool Settings::setPushStatus(const Text& value)
{
    return writeText(SettingsKey::PushStatus, value);
}

Settings::Text Settings::networkStatus()
{
    return readText(SettingsKey::NetworkStatus);
}
bool Settings::setNetworkStatus(const Text& value)
{
    return writeText(SettingsKey::NetworkStatus, value);
}

Settings::Text Settings::allowLegacySessionTypes()
{
    return readText(SettingsKey::AllowLegacySessionTypes);
}
bool Settings::setAllowLegacySessionTypes(const Text& value)
{
    return writeText(SettingsKey::AllowLegacySessionTypes, value);
}

Settings::Text Settings::requestDeadline()
{
    return readText(SettingsKey::RequestDeadline);
}
bool Settings::setRequestDeadline(const Text& value)
{
    return writeText(SettingsKey::RequestDeadline, value);
}

// The creation time and the maximum age in hours are stored as text; nothing here parses or
// compares them.
Settings::Text Settings::E2ESessionCreatedAt()
{
    return readText(SettingsKey::E2ESessionCreatedAt);
}
bool Settings::setE2ESessionCreatedAt(const Text& value)
{
    return writeText(SettingsKey::E2ESessionCreatedAt, value);
}

Settings::Text Settings::sessionMaxAgeHours()
{
    return readText(SettingsKey::SessionMaxAgeHours);
}
bool Settings::setSessionMaxAgeHours(const Text& value)
{
    return writeText(SettingsKey::SessionMaxAgeHours, value);
}

Settings::Text Settings::serverKeyPin()
{
    return readText(SettingsKey::ServerKeyPin);
}
bool Settings::setServerKeyPin(const Text& value)
{
    return writeText(SettingsKey::ServerKeyPin, value);
}

Settings::Text Settings::masterPasscode()
{
    // The passcodes and the master marker go to the secure store under their own keys, without
    // taking sessionMutex.
    return readSecret(SettingsKey::MasterPasscode);
}
bool Settings::setMasterPasscode(const Text& value)
{
    return writeSecret(SettingsKey::MasterPasscode, value);
}

Settings::Text Settings::masterMarker()
{
    return readSecret(SettingsKey::MasterMarker);
}
bool Settings::setMasterMarker(const Text& value)
{
    return writeSecret(SettingsKey::MasterMarker, value);
}

Settings::Text Settings::operationTestPasscode()
{
    return readSecret(SettingsKey::OperationTestPasscode);
}
bool Settings::setOperationTestPasscode(const Text& value)
{
    return writeSecret(SettingsKey::OperationTestPasscode, value);
}

} // namespace hc
