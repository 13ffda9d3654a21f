#pragma once
// The stored end-to-end session taken as one thing: its id and creation time in the settings, its
// key text in the secure store (never in the settings file).
//
// At start a stored session is used again only when all three are there and it is younger than
// the maximum age: the setting "NSUserDefaultsSessionMaxAgeHours", a whole number of hours from 1; absent, 24;
// another value, 24 with a warning. A creation time in the future (the clock was set back) makes
// the session unusable as well. An unusable session is discarded and the start makes a new one.
//
// Safe to use from any thread (the stores are).
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace hc {

// The alert text when the device's own storage cannot be written or read (the log line names the
// file), instead of the server-authentication text.
inline const QString kStorageFailureText = QStringLiteral(
    "기기에 정보를 저장하거나 읽을 수 없습니다. 저장 공간과 앱 데이터 폴더의 권한을 확인하시기 바랍니다.");

class StoredSession
{
public:
    static constexpr int kDefaultMaxAgeHours = 24;

    // The configured maximum age (see above).
    static std::chrono::hours maxAge();

    // std::nullopt when the stored session can be used at now, else why not (a log text without
    // any secret): no session id, no key, no or an unreadable creation time, too old, made later
    // than now.
    static std::optional<QString> whyNotUsable(const QDateTime& now);

    // Stores a new session made at createdAt: key, id and creation time. When one of them cannot be
    // written, what was written is removed again (as far as the stores allow) and false returned,
    // so no later start takes a half-stored session for a usable one.
    static bool save(const QString& sessionID, const QString& sessionKey, const QDateTime& createdAt);

    // Removes the id, the key and the creation time; false when a store refused.
    static bool discard();
};

} // namespace hc
