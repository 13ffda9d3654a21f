#pragma once
// The app's reading of one line from the notification service (wire format:
// localservice/NotificationRelay.h): what kind of line it is and its members. It checks only the
// form; whether a line is welcome at its moment is the connection's business
// (DesktopRemoteNotifications). Thread-safe (no state).
#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace hc::notification {

struct ServiceLine
{
    enum class Kind {
        NotAnObject,  // not a JSON object: the connection is ended
        Challenge,    // {"challenge":"<nonce>","proof":"<proof>"}: both 64 lower-case hex digits
        Registered,   // {"registered":true}
        Refused,      // {"error":"<why>"}
        Notification, // {"notification":<object or null>,"alert":"<text>"}
        Other,        // anything else (a later version's line, a malformed member): ignored
    };
    Kind kind = Kind::NotAnObject;
    QString nonce;                       // Challenge
    QString proof;                       // Challenge
    QString error;                       // Refused (at most 200 characters)
    std::optional<QVariantMap> userInfo; // Notification: the dictionary, nullopt for null
    QString alert;                       // Notification: "" when absent
};

ServiceLine readServiceLine(const QByteArray& line);

} // namespace hc::notification
