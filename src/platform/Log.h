#pragma once
// One logging category per area. Log lines that the system defines keep their exact text; secrets
// (PIN, certification number, birth date, session key or IV, signature data) are never logged:
// pass them through hc::maskSecret() first. The login ID (a mobile number) goes through
// hc::maskLoginID(), a device token or session id through hc::maskToken(), and a body that is not
// logged field by field through hc::bodyHeadForLog().
// These are the app's only masking helpers; the stand-in of the servers uses them too.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
Q_DECLARE_LOGGING_CATEGORY(lcVisit)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcPush)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace hc {

// "****" for a non-empty secret, "" for an empty one: the length is not revealed either.
inline QString maskSecret(const QString& secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("****");
}

// The login ID for the log: every character but the last four becomes "*", so "01012345678" is
// "*******5678". An ID of four characters or fewer is all "*" (its last four would be all of it).
QString maskLoginID(const QString& loginID);

// The most characters of a token that maskToken() shows.
inline constexpr qsizetype kTokenShownChars = 8;

// A device token or a session id for the log: its first kTokenShownChars characters followed by
// "...", so a 64-digit device token shows as "9f86d081..." (whoever holds a whole device token can
// fetch and remove that device's messages). A text of kTokenShownChars characters or fewer is
// shown as it is: it is no real token.
QString maskToken(const QString& token);

// The most bytes of a body that bodyHeadForLog() shows.
inline constexpr qsizetype kLogHeadBytes = 64;

// A body for the log by its length and first bytes only: "(<size> bytes) <head>", where the head is
// at most the first kLogHeadBytes bytes read as (lossy) UTF-8, followed by "..." when the body is
// longer. Control characters and line separators in the head show as "." so that a body cannot
// start a log line of its own. An empty body is "(0 bytes)".
QString bodyHeadForLog(const QByteArray& body);

} // namespace hc
