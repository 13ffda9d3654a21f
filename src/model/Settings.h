#pragma once
// Typed accessors for the app's persisted settings. No other code spells a settings key.
//
// Every value is a text except the beacon log, a list of texts. Getters return std::nullopt for an
// absent key (an empty text is a value of its own); no getter supplies a default. Setters store the
// value and write it to disk at once; storing std::nullopt removes the key. They return false when
// the write failed (the store logs why).
//
// The values live in the platform's settings store (hc::Platform::settings()), except the session
// key text, a secret, which lives in the secure store (hc::Platform::secureStore()) under the same
// key name, and the two passcodes and the marker word of the login screen, which live there too.
// Safe to use from any thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace hc {

namespace SettingsKey {
inline const QString MasterLogin = QStringLiteral("NSUserDefaultsMaterLogin");
inline const QString FirstLaunch = QStringLiteral("NSUserDefaultsFirstLaunch");
inline const QString DeviceToken = QStringLiteral("NSUserDefaultsDeviceToken");
inline const QString E2ESessionID = QStringLiteral("NSUserDefaultsE2ESessionID");
inline const QString E2ESessionKey = QStringLiteral("NSUserDefaultsE2ESessionKey");
inline const QString LastLoginID = QStringLiteral("NSUserDefaultslastLoginID");
inline const QString TTSEnableYN = QStringLiteral("NSUserDefaultsTTSEnableYN");
inline const QString ServiceStart = QStringLiteral("NSUserDefaultsServiceStart");
inline const QString BeaconLog = QStringLiteral("NSUserDefaultsBeaconLog");
inline const QString LoginCnt = QStringLiteral("NSUserDefaultsLoginCnt");
inline const QString PushStatus = QStringLiteral("NSUserDefaultsPushStatus");
inline const QString NetworkStatus = QStringLiteral("NSUserDefaultsNetworkStatus");
inline const QString AllowLegacySessionTypes = QStringLiteral("NSUserDefaultsAllowLegacySessionTypes");
inline const QString RequestDeadline = QStringLiteral("NSUserDefaultsRequestDeadline");
// When the stored session was made, and the age past which it is made again (StoredSession.h).
inline const QString E2ESessionCreatedAt = QStringLiteral("NSUserDefaultsE2ESessionCreatedAt");
inline const QString SessionMaxAgeHours = QStringLiteral("NSUserDefaultsSessionMaxAgeHours");
// The SHA-256 of the server certificate's public key (SubjectPublicKeyInfo) that a session set-up
// must find, when set (ServerKeyPin.h).
inline const QString ServerKeyPin = QStringLiteral("NSUserDefaultsServerKeyPin");
inline const QString MasterPasscode = QStringLiteral("NSUserDefaultsMasterPasscode");
inline const QString MasterMarker = QStringLiteral("NSUserDefaultsMasterMarker");
inline const QString OperationTestPasscode = QStringLiteral("NSUserDefaultsOperationTestPasscode");
} // namespace SettingsKey

class Settings
{
public:
    using Text = std::optional<QString>;

    // Non-empty: master login on.
    static Text isMasterLogin();
    static bool setMasterLogin(const Text& value);
    // "PWSetting Once" once the first set-up is complete.
    static Text isFirstLaunch();
    static bool setFirstLaunch(const Text& value);
    // The remote-notification token; every read logs "deviceToken : <value>".
    static Text deviceToken();
    static bool setDeviceToken(const Text& value);
    static Text E2ESessionID();
    static bool setE2ESessionID(const Text& value);
    // The end-to-end session key text: kept in the secure store, never in the settings file.
    static Text E2ESessionKey();
    static bool setE2ESessionKey(const Text& value);
    // The session id and key as one value. The session accessors share one lock: E2ESession()
    // never mixes the id of one session with the key of another stored by setE2ESession().
    struct E2ESessionSnapshot
    {
        Text sessionID;
        Text sessionKey;
    };
    static E2ESessionSnapshot E2ESession();
    // Stores the key, then the id. False when either cannot be stored; the stored pair then stays
    // as it was (a key already written is put back).
    static bool setE2ESession(const QString& sessionID, const QString& sessionKey);
    static Text lastLoginID();
    static bool setLastLoginID(const Text& value);
    // "Y" spoken guidance on, "N" off.
    static Text TTSEnableYN();
    static bool setTTSEnableYN(const Text& value);
    // The record of the visit in progress, or "".
    static Text isServiceStart();
    static bool setServiceStart(const Text& value);
    // std::nullopt when absent or when the stored value is not a list.
    static std::optional<QStringList> beaconLogList();
    static bool setBeaconLogList(const std::optional<QStringList>& value);
    static Text loginCnt();
    static bool setLoginCnt(const Text& value);
    // "Y" push messages wanted, "N" not.
    static Text pushStatus();
    static bool setPushStatus(const Text& value);
    // Server set: absent or "2" real, any other value (the screens write "1") test.
    static Text networkStatus();
    static bool setNetworkStatus(const Text& value);
    // "Y": session set-ups also accept the older certificate frame types (0, 2, 3), whose sessions
    // carry the key in clear; absent or any other value: containers (type 100) only.
    static Text allowLegacySessionTypes();
    static bool setAllowLegacySessionTypes(const Text& value);
    // The overall deadline of every request to the service's servers, in whole seconds (decimal).
    static Text requestDeadline();
    static bool setRequestDeadline(const Text& value);
    // When the stored session was made: UTC in ISO 8601 with milliseconds (StoredSession.h).
    static Text E2ESessionCreatedAt();
    static bool setE2ESessionCreatedAt(const Text& value);
    // The age in whole hours past which a stored session is made again at the next start
    // (StoredSession.h reads it; absent: 24).
    static Text sessionMaxAgeHours();
    static bool setSessionMaxAgeHours(const Text& value);
    // The server key pin: 64 hexadecimal digits, the SHA-256 of the SubjectPublicKeyInfo of the
    // server's certificate; absent or empty: no pin (ServerKeyPin.h reads it).
    static Text serverKeyPin();
    static bool setServerKeyPin(const Text& value);

    // The login screen's switches. None has a built-in value: while one is absent or empty its
    // feature is off. All three are kept in the secure store.
    // The six-digit passcode that, typed as the PIN in master mode, sends the master login.
    static Text masterPasscode();
    static bool setMasterPasscode(const Text& value);
    // The five upper-case letters that the master login sends in place of the PIN.
    static Text masterMarker();
    static bool setMasterMarker(const Text& value);
    // The six-digit passcode that, typed as the PIN, makes the PIN-reset link switch the server set.
    static Text operationTestPasscode();
    static bool setOperationTestPasscode(const Text& value);
};

} // namespace hc
