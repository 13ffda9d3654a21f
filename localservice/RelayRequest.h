#pragma once
// The notification service's reading of one line from a client (wire format: NotificationRelay.h):
// what it asks for and its members. It checks only the form; the relay decides what a request
// gets at its moment. Plain Qt Core (also built into a fuzz target). Thread-safe (no state).
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace hc::localservice {

struct RelayRequest
{
    enum class Kind {
        NotAnObject, // not a JSON object: the connection is closed
        Hello,       // {"hello":"<device nonce>"}
        Register,    // {"register":"<device token>","proof":"<proof>"} (the proof may be missing)
        Post,        // {"token":"<post token>","post":{...}}
        Unknown,     // none of these
    };
    Kind kind = Kind::NotAnObject;
    QString nonce;                // Hello: "" when not 64 lower-case hex digits
    QString deviceToken;          // Register: "" when not 64 lower-case hex digits
    std::optional<QString> proof; // Register: nullopt when absent or not a text
    std::optional<QString> token; // Post: nullopt when absent ("" when not a text)
    QJsonObject post;             // Post: the "post" object (empty when not an object)
};

RelayRequest readRelayRequest(const QByteArray& line);

} // namespace hc::localservice
