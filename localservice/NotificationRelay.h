#pragma once
// The stand-in's notification service: it plays the phone platform's remote-notification
// delivery for the desktop app (src/platform/DesktopRemoteNotifications.h), on loopback TCP.
//
// Wire format: UTF-8 JSON objects, one per line ("\n"-terminated, at most kMaxLineBytes bytes
// each; a longer line or one that is not a JSON object closes the connection). Nonces, tokens and
// proofs are 64 lower-case hex digits; the proofs are HMAC-SHA256 under the post token over the
// role, the service's endpoint on the connection, both nonces and (the device's) the device token
// it registers (src/platform/NotificationHandshake.h).
//
//   app -> relay      {"hello":"<device nonce>"}
//   relay -> app      {"challenge":"<relay nonce>","proof":"<the service's proof>"}
//                     (the app checks the proof before it sends anything else)
//   app -> relay      {"register":"<device token>","proof":"<the device's proof for that token>"}
//   relay -> app      {"registered":true}, or {"error":"<why>"} and closes (a register before a
//                     hello, with a wrong proof or a proof for another device token, or a second
//                     register on the connection: the device is not registered, and a device
//                     registered on it before is no longer)
//   relay -> app      {"notification":<dictionary or null>,"alert":"<text the platform shows>"}
//
//   poster -> relay   {"token":"<the relay's post token>","post":{"message":"<alert text>",
//                     "data":"<push data record>"}}
//                     adds the message to the push server for every device registered with that
//                     token (a new id, push id "N<yyyyMMddHHmmss><id>"), then sends each a
//                     notification WITHOUT a dictionary (the app then fetches its message list)
//                     {"token":"...","post":{"payload":{...},"alert":"<text>"}}
//                     sends each device registered with that token a notification WITH that
//                     dictionary
//   relay -> poster   {"delivered":<number of devices>} and closes; {"error":"<why>"} on a bad post
//                     or on a missing or wrong token (then nothing is posted)
//
// The post token is made at random for each relay object (postToken(), 64 hex digits); the
// program writes it into its data folder for `localservice --post-message` and for the app
// (tokenFilePath(); scripts/run.sh copies it into the app's data folder), so that only who can
// read that file posts to the app, registers a device, or passes for the relay with the app.
//
// A connection registers one device token, once; it then stays open and receives notifications.
// Registering the same device token on another connection replaces the older connection. A
// connection that has not registered within the proof deadline (kProofDeadline, settable with
// setProofDeadline()) gets {"error":"no registration in time"} and is closed, so a half line or a
// challenge never answered holds nothing for long (a poster is answered and closed before).
// Unproven connections (not registered: one that has yet to register or post, and one answered or
// refused that is still closing) are capped, kMaxUnprovenPerPeer from one peer address and
// kMaxUnproven (settable with setMaxUnprovenConnections()) from all addresses together. A new
// connection is never refused for them: when it would pass a cap, the oldest unproven connection
// (from its address for the first cap, from any for the second) gets
// {"error":"too many connections"} and is closed to make room (every local client connects from
// 127.0.0.1; a local process may take any 127.0.0.0/8 address, hence the total): a newcomer has
// until kMaxUnprovenPerPeer later ones from its address (or kMaxUnproven from all) to register or
// post. So connections merely held open without the token do not keep the app or a poster out,
// but connections reopened as fast as they are closed do, for as long as that goes on: measured
// from 127.0.0.1, with 9 connections so reopened the app registered after 13 s and 1 of 3 posts
// arrived; with 16, after 21 s and none of 3; with 64 (about 10,000 connects a second) not within
// 30 s. A registered device counts against neither cap and is never closed to make room: one
// registered before such a flood stayed connected throughout.
// Connections from other than loopback are closed. Log lines ("hc.localservice.notify") carry the
// first 8 characters of a device token and counts, never the post token, a proof, a message's
// text or data.
//
// Threading: serves in the thread that calls start() (which needs an event loop).
#include "platform/NotificationHandshake.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace hc::localservice {

class PushServer;

class NotificationRelay : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLineBytes = hc::notification::kMaxLineBytes;
    static constexpr quint16 kDefaultPort = 8700;
    // How long a connection may take to register or post.
    static constexpr std::chrono::milliseconds kProofDeadline{5000};
    // The most unproven connections open at a time from one peer address, and from all together.
    static constexpr int kMaxUnprovenPerPeer = 8;
    static constexpr int kMaxUnproven = 64;

    // push: where posted messages are added (must outlive the relay).
    explicit NotificationRelay(PushServer& push, QObject* parent = nullptr);
    ~NotificationRelay() override;

    // Listens on every address at port (0: a free port, the first address's; the others then take
    // the same one). False and *error when an address is not loopback or the port cannot be
    // bound; nothing listens then.
    bool start(const QList<QHostAddress>& addresses, quint16 port, QString* error);
    bool start(const QHostAddress& address, quint16 port, QString* error)
    {
        return start(QList<QHostAddress>{address}, port, error);
    }
    void stop();
    // For connections accepted from then on (kProofDeadline until set).
    void setProofDeadline(std::chrono::milliseconds deadline);
    // The most unproven connections open at a time from all addresses together (at least 1;
    // kMaxUnproven until set); applies from the next connection accepted.
    void setMaxUnprovenConnections(int connections);
    quint16 port() const;
    QList<QHostAddress> addresses() const;

    // The token every post must carry.
    QString postToken() const;
    // The file in dataFolder that holds the post token of the relay on address:port:
    // "notification-token-<address>-<port>".
    static QString tokenFilePath(const QString& dataFolder, const QHostAddress& address, quint16 port);
    // Writes the post token to path (mode 0600, the folder made 0700 when absent); false and *error.
    bool writeTokenFile(const QString& path, QString* error) const;
    // Removes the file at path when it holds this relay's token.
    void removeTokenFile(const QString& path) const;
    // Reads a post token from path: nullopt and *error when the file is missing, unreadable, not
    // private to this user or holds no token.
    static std::optional<QString> readTokenFile(const QString& path, QString* error);

    // The device tokens registered (with the post token) and connected.
    QStringList registeredTokens() const;
    // Adds the message for every registered device and notifies each without a dictionary; answers
    // the number of devices notified (-1 when the push server refuses the message).
    int postMessage(const QString& message, const QString& data);
    // Notifies every registered device with the dictionary; answers the number of devices.
    int postPayload(const QJsonObject& payload, const QString& alert);

Q_SIGNALS:
    void deviceRegistered(const QString& token);

private:
    void accept(QTcpServer* server);
    void serve(QTcpSocket* socket);

    class Impl;
    std::unique_ptr<Impl> d;
};

// The poster's side, for `localservice --post-message`: sends one post with the token to the
// relay at address:port and waits (at most timeoutMs) for its answer. Answers the number of
// devices, or nullopt and *error.
std::optional<int> postToRelay(const QHostAddress& address, quint16 port, const QString& token,
                               const QJsonObject& post, int timeoutMs, QString* error);

} // namespace hc::localservice
