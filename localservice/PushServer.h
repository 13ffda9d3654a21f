#pragma once
// The stand-in's push server, on loopback: the message-list conversation (MessageListRequest ->
// message list or redirect -> MessageAck) on the message-list ports, and the read-check
// conversation (ReadCheckRequest -> 38-byte reply) on the message read ports. Frames in
// src/push/wire/PushFrames.h; started with LocalService (see LocalService.h) or on its own.
//
// Messages are held per device token (the request's token-and-application-id text without its
// last 10 bytes), from the fixture and added while it runs (addMessage()). A list connection gets
// every message its device holds; the ids it acknowledges are removed, the others stay and come
// again with the next list. A read check for a push id the device holds or was sent answers
// 0x1000 (a delete also removes the message); any other push id 0x4004.
//
// Scripted scenarios: each new conversation takes the next queued script of its kind (after its
// request has arrived), or behaves as above when none is queued. A stalled listener
// (addStalledListener) accepts no connection at all: its accept queue is full, so the kernel drops
// the client's SYNs and the client's connect times out.
//
// Every conversation is recorded when its connection ends (events(), the conversationEnded signal)
// and printed on the category "hc.localservice.push": port, device token (first 8 characters),
// message ids sent and acknowledged, push id, result code, outcome. Never a message's alert text
// or data record.
//
// Threading: like LocalService, the object serves in the thread that starts it (which needs an
// event loop); everything but start()/stop()/addStalledListener() may be called from any thread.
#include "localservice/PushFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace hc::localservice {

enum class PushPortRole { MessageList, ReadCheck };

struct PushListener
{
    QHostAddress address;
    quint16 port = 0;
    PushPortRole role = PushPortRole::MessageList;
};

// What one message-list connection does after the request has arrived.
struct ListScript
{
    enum class Kind {
        Messages,         // the device's messages (the default)
        EmptyList,        // a list of 0 messages, whatever the device holds
        Redirect,         // RedirectResponse with code 0x7001 and redirectTarget
        BadRedirectCode,  // RedirectResponse with `code` and redirectTarget
        WrongTotalLength, // the device's messages with the total length off by lengthDelta
        UnknownFrameType, // the device's messages under frame type `frameType`
        TruncatedEntry,   // the device's messages (at least one) with the last 5 bytes cut off, the
                          // total length fitting the bytes sent
        Silence,          // no answer; the connection stays open until the client closes it
        CloseBeforeAck,   // the device's messages, then the connection closes at once
        CloseAtOnce,      // the connection closes without an answer
    };
    Kind kind = Kind::Messages;
    QByteArray redirectTarget;
    quint16 code = 0x7002;
    int lengthDelta = 1;
    quint8 frameType = 9;
    int chunkBytes = 0; // > 0: the frame is written in chunks of this many bytes, chunkInterval apart
};

// What one read-check connection does after the request has arrived.
struct ReadCheckScript
{
    enum class Kind {
        Answer,      // the result for the push id (the default)
        FailureCode, // the reply with `code`
        ShortReply,  // the first replyBytes bytes of the reply, then the connection closes
        Silence,     // no answer
    };
    Kind kind = Kind::Answer;
    quint16 code = 0x2001;
    int replyBytes = 20;
    int chunkBytes = 0;
};

struct PushEvent
{
    enum class Conversation { MessageList, ReadCheck };
    Conversation conversation = Conversation::MessageList;
    QDateTime time;
    QHostAddress localAddress;
    quint16 localPort = 0;
    QString token; // as received (tests compare it); printed shortened
    QString appId;
    QString script;            // the scenario's name ("messages", "redirect", ...)
    QList<quint32> sentIds;    // list: the ids of the messages sent
    QList<quint32> ackedIds;   // list: the ids acknowledged
    bool acknowledged = false; // list: an ack arrived
    int requestType = 0;       // read check: 1 or 3
    QString pushId;            // read check: without its NUL padding
    QByteArray request;        // the request bytes as received
    int resultCode = 0;        // read check: the code answered (0: none)
    QString outcome;           // what happened, in words
};

class PushServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kResultUnknownMessage = 0x4004;

    explicit PushServer(PushServerFixture fixture, QObject* parent = nullptr);
    ~PushServer() override;

    // Listens on every address x port of each role (port 0: a free port). False and *error when an
    // address is not loopback or a port cannot be bound (nothing listens then). Stops first.
    bool start(const QList<QHostAddress>& addresses, const QList<quint16>& listPorts,
               const QList<quint16>& readCheckPorts, QString* error);
    void stop();
    QList<PushListener> listeners() const;
    // The port of the index-th listener of a role on address (any address when null); 0 if none.
    quint16 port(PushPortRole role, int index = 0, const QHostAddress& address = QHostAddress()) const;

    // A listener that never accepts: its queue is filled at once, so connecting to it times out.
    // IPv4 loopback only; nullopt and *error when it cannot be set up. Closed by stop().
    std::optional<quint16> addStalledListener(const QHostAddress& address, quint16 port, QString* error);

    // Messages. addMessage() refuses (false) a message the fixture would refuse, or an id the
    // device already holds.
    bool addMessage(const QString& token, const PushMessage& message);
    QList<PushMessage> messages(const QString& token) const;
    void clearMessages(const QString& token);

    void queueListScript(const ListScript& script);
    void queueReadCheckScript(const ReadCheckScript& script);
    void clearScripts();
    void setAckTimeout(std::chrono::milliseconds timeout);
    void setChunkInterval(std::chrono::milliseconds interval); // default 5 ms

    QList<PushEvent> events() const;
    void clearEvents();

Q_SIGNALS:
    // Emitted in the server's thread when a conversation's connection has ended.
    void conversationEnded(const hc::localservice::PushEvent& event);

private:
    class Impl;
    class Connection;
    std::unique_ptr<Impl> d;
};

} // namespace hc::localservice

Q_DECLARE_METATYPE(hc::localservice::PushEvent)
