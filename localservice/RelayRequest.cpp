/*
 * Turns one client line into a RelayRequest by parsing it as JSON and choosing the kind from which
 * member is present, checked in the order hello, register, post. A line with several of these
 * takes the first. Only the form is checked here.
 */
#include "localservice/RelayRequest.h"

#include "platform/NotificationHandshake.h"

#include <QJsonDocument>

namespace hc::localservice {

RelayRequest readRelayRequest(const QByteArray& line)
{
    RelayRequest request;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    // Both invalid JSON and non-object JSON, such as an array, leave the kind NotAnObject.
    if (!document.isObject())
        return request;
    const QJsonObject object = document.object();
    const auto hexMember = [&object](const QString& name) {
        const QString text = object.value(name).toString();
        // A member that is not a string, or fails isHexText, becomes "".
        return hc::notification::isHexText(text) ? text : QString();
    };
    if (object.contains(QStringLiteral("hello"))) {
        request.kind = RelayRequest::Kind::Hello;
        request.nonce = hexMember(QStringLiteral("hello"));
    } else if (object.contains(QStringLiteral("register"))) {
        request.kind = RelayRequest::Kind::Register;
        request.deviceToken = hexMember(QStringLiteral("register"));
        if (object.value(QStringLiteral("proof")).isString())
            request.proof = object.value(QStringLiteral("proof")).toString();
    } else if (object.contains(QStringLiteral("post"))) {
        request.kind = RelayRequest::Kind::Post;
        // A present non-string token becomes "" through toString, unlike an absent one, which
        // stays nullopt.
        if (object.contains(QStringLiteral("token")))
            request.token = object.value(QStringLiteral("token")).toString();
        request.post = object.value(QStringLiteral("post")).toObject();
    } else {
        request.kind = RelayRequest::Kind::Unknown;
    }
    return request;
}

} // namespace hc::localservice
