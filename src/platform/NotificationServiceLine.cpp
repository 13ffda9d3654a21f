/*
 * Parses one received line as JSON and classifies it by the first member it finds, checked in a
 * fixed order: "challenge", then "registered", then "error", then "notification". A line that is
 * not a JSON object stays NotAnObject.
 */
#include "platform/NotificationServiceLine.h"

#include "platform/NotificationHandshake.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace hc::notification {

ServiceLine readServiceLine(const QByteArray& line)
{
    ServiceLine read;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return read;
    const QJsonObject object = document.object();
    // From here on, any object that fits no kind stays Other. For example, a challenge whose nonce
    // is not 64 lower-case hex digits is Other, not Challenge.
    read.kind = ServiceLine::Kind::Other;
    // Because of the fixed order, an object that holds both "challenge" and "error" is read only
    // for its challenge.
    if (object.contains(QStringLiteral("challenge"))) {
        const QString nonce = object.value(QStringLiteral("challenge")).toString();
        const QString proof = object.value(QStringLiteral("proof")).toString();
        if (isHexText(nonce) && isHexText(proof)) {
            read.kind = ServiceLine::Kind::Challenge;
            read.nonce = nonce;
            read.proof = proof;
        }
    } else if (object.value(QStringLiteral("registered")).toBool()) {
        read.kind = ServiceLine::Kind::Registered;
    } else if (object.value(QStringLiteral("error")).isString()) {
        read.kind = ServiceLine::Kind::Refused;
        read.error = object.value(QStringLiteral("error")).toString().left(200);
    } else if (object.contains(QStringLiteral("notification"))) {
        const QJsonValue value = object.value(QStringLiteral("notification"));
        // A "notification" that is a string or a number leaves the line Other. Null gives
        // Notification with userInfo left nullopt.
        if (value.isObject() || value.isNull()) {
            read.kind = ServiceLine::Kind::Notification;
            if (value.isObject())
                read.userInfo = value.toObject().toVariantMap();
            read.alert = object.value(QStringLiteral("alert")).toString();
        }
    }
    return read;
}

} // namespace hc::notification
