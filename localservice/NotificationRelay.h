#pragma once
// The stand-in's notification service: it plays the phone platform's remote-notification
// delivery for the desktop app (src/platform/DesktopRemoteNotifications.h), on loopback TCP.
//
// Wire format: UTF-8 JSON objects, one per line ("\n"-terminated, at most kMaxLineBytes bytes
// each; a longer line or one that is not a JSON object closes the connection).
//
//   app -> relay      {"register":"<device token: 64 lower-case hex digits>"}
//   relay -> app      {"registered":true}
//   relay -> app      {"notification":<dictionary or null>,"alert":"<text the platform shows>"}
//
//   poster -> relay   {"post":{"message":"<alert text>","data":"<push data record>"}}
//                     adds the message to the push server for every registered device (a new id,
//                     push id "N<yyyyMMddHHmmss><id>"), then sends each a notification WITHOUT a
//                     dictionary (the app then fetches its message list)
//                     {"post":{"payload":{...},"alert":"<text>"}}
//                     sends each registered device a notification WITH that dictionary
//   relay -> poster   {"delivered":<number of devices>} and closes; {"error":"<why>"} on a bad post
//
// A connection that registers stays open and receives notifications; registering again with the
// same token replaces the older connection. Connections from other than loopback are closed.
// Log lines ("hc.localservice.notify") carry the first 8 characters of a token and counts, never a
// message's text or data.
//
// Threading: serves in the thread that calls start() (which needs an event loop).
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace hc::localservice {

class PushServer;

class NotificationRelay : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr quint16 kDefaultPort = 8700;

    // push: where posted messages are added (must outlive the relay).
    explicit NotificationRelay(PushServer& push, QObject* parent = nullptr);
    ~NotificationRelay() override;

    // Listens on address:port (0: a free port). False and *error when the address is not loopback or
    // the port cannot be bound.
    bool start(const QHostAddress& address, quint16 port, QString* error);
    void stop();
    quint16 port() const;

    QStringList registeredTokens() const;
    // Adds the message for every registered device and notifies each without a dictionary; answers
    // the number of devices notified.
    int postMessage(const QString& message, const QString& data);
    // Notifies every registered device with the dictionary; answers the number of devices.
    int postPayload(const QJsonObject& payload, const QString& alert);

Q_SIGNALS:
    void deviceRegistered(const QString& token);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// The poster's side, for `localservice --post-message`: sends one post to the relay at
// address:port and waits (at most timeoutMs) for its answer. Answers the number of devices, or
// nullopt and *error.
std::optional<int> postToRelay(const QHostAddress& address, quint16 port, const QJsonObject& post,
                               int timeoutMs, QString* error);

} // namespace hc::localservice
