/*
 * Decides whether the stored end-to-end session may be used again, and writes or removes it as a
 * whole. whyNotUsable reads the id, key and creation time through Settings and reports the first
 * check that fails. save writes the id and key as a pair before the creation time, and falls back
 * to discard on any failure.
 */
#include "model/StoredSession.h"

#include "model/Settings.h"
#include "platform/Log.h"

namespace hc {

std::chrono::hours StoredSession::maxAge()
{
    const Settings::Text text = Settings::sessionMaxAgeHours();
    if (!text)
        return std::chrono::hours(kDefaultMaxAgeHours);
    bool ok = false;
    // Surrounding blanks are ignored, so " 12 " gives 12 hours. "0", "-3", "12h" or an empty text
    // fail here and fall back to 24 with a warning, while an absent setting gives 24 silently.
    const int hours = text->trimmed().toInt(&ok);
    if (!ok || hours < 1) {
        qCWarning(lcModel).noquote() << QStringLiteral("setting %1 is not a whole number of hours from 1: "
                                                       "\"%2\"; %3 hours apply")
                                            .arg(SettingsKey::SessionMaxAgeHours, *text)
                                            .arg(kDefaultMaxAgeHours);
        return std::chrono::hours(kDefaultMaxAgeHours);
    }
    return std::chrono::hours(hours);
}

std::optional<QString> StoredSession::whyNotUsable(const QDateTime& now)
{
    const Settings::Text id = Settings::E2ESessionID();
    if (!id || id->isEmpty())
        return QStringLiteral("no session id is stored");
    const Settings::Text key = Settings::E2ESessionKey();
    if (!key || key->isEmpty())
        return QStringLiteral("the session key is missing from the secure store");
    const Settings::Text created = Settings::E2ESessionCreatedAt();
    if (!created)
        return QStringLiteral("the session's creation time is not stored");
    const QDateTime createdAt = QDateTime::fromString(*created, Qt::ISODateWithMs);
    if (!createdAt.isValid())
        return QStringLiteral("the session's creation time cannot be read");
    const qint64 ageSeconds = createdAt.secsTo(now);
    if (ageSeconds < 0)
        return QStringLiteral("the session was made later than now (the clock was set back)");
    const std::chrono::hours limit = maxAge();
    // The limit itself is still usable: with 24 hours, an age of 86400 seconds passes and 86401
    // does not.
    if (ageSeconds > std::chrono::seconds(limit).count())
        return QStringLiteral("the session is older than %1 hours (made %2)")
            .arg(limit.count())
            .arg(*created);
    return std::nullopt;
}

bool StoredSession::save(const QString& sessionID, const QString& sessionKey, const QDateTime& createdAt)
{
    // The id and key as one value under the settings' session lock (Settings::setE2ESession).
    if (Settings::setE2ESession(sessionID, sessionKey) &&
        Settings::setE2ESessionCreatedAt(createdAt.toUTC().toString(Qt::ISODateWithMs)))
        return true;
    // Removes all three, so even a session stored before this call is gone after a failed save, as
    // far as the stores allow.
    discard();
    return false;
}

bool StoredSession::discard()
{
    const bool id = Settings::setE2ESessionID(std::nullopt);
    const bool key = Settings::setE2ESessionKey(std::nullopt);
    const bool created = Settings::setE2ESessionCreatedAt(std::nullopt);
    return id && key && created;
}

} // namespace hc
