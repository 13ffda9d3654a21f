/*
 * Simulates the push server's two kinds of loopback ports. On message-list ports a device fetches
 * its held messages and acknowledges them; on read-check ports it confirms or deletes one message
 * by push id. start() creates listeners per address and role, and each accepted socket becomes a
 * Connection. The Connection buffers bytes, parses the request for its role, takes the next queued
 * script of that kind (default-constructed when the queue is empty) and writes a frame, possibly
 * chunked or deliberately damaged. It then waits for an ack, closes, or idles until its guard
 * timer fires, and records one PushEvent through Impl::record. Impl keeps the shared state under
 * one mutex: held and sent messages per token, script queues, events and timings.
 */
#include "localservice/PushServer.h"

#include "localservice/LogText.h"
#include "localservice/LoopbackListeners.h"
#include "localservice/PushServerFrames.h"
#include "platform/Log.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// PushRegistrationServer.cpp declares this category, so both servers log under
// "hc.localservice.push".
Q_LOGGING_CATEGORY(lcPushServer, "hc.localservice.push")

namespace hc::localservice {
namespace {

using push::wire::Bytes;

QByteArray toQByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

std::string stdText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// Push id fields can carry NUL padding, and the text stops at the first NUL: "ABC\0\0" gives
// "ABC". A field with no NUL is kept whole.
QString pushIdWithoutPadding(const std::string& field)
{
    const std::string cut = field.substr(0, field.find('\0'));
    return QString::fromUtf8(cut.data(), qsizetype(cut.size()));
}

// The script's name, as stored in PushEvent::script and printed in the log line.
QString listScriptName(ListScript::Kind kind)
{
    switch (kind) {
    case ListScript::Kind::Messages:
        return QStringLiteral("messages");
    case ListScript::Kind::EmptyList:
        return QStringLiteral("emptyList");
    case ListScript::Kind::Redirect:
        return QStringLiteral("redirect");
    case ListScript::Kind::BadRedirectCode:
        return QStringLiteral("badRedirectCode");
    case ListScript::Kind::WrongTotalLength:
        return QStringLiteral("wrongTotalLength");
    case ListScript::Kind::UnknownFrameType:
        return QStringLiteral("unknownFrameType");
    case ListScript::Kind::TruncatedEntry:
        return QStringLiteral("truncatedEntry");
    case ListScript::Kind::Silence:
        return QStringLiteral("silence");
    case ListScript::Kind::CloseBeforeAck:
        return QStringLiteral("closeBeforeAck");
    case ListScript::Kind::CloseAtOnce:
        return QStringLiteral("closeAtOnce");
    }
    return QString();
}

QString readCheckScriptName(ReadCheckScript::Kind kind)
{
    switch (kind) {
    case ReadCheckScript::Kind::Answer:
        return QStringLiteral("answer");
    case ReadCheckScript::Kind::FailureCode:
        return QStringLiteral("failureCode");
    case ReadCheckScript::Kind::ShortReply:
        return QStringLiteral("shortReply");
    case ReadCheckScript::Kind::Silence:
        return QStringLiteral("silence");
    }
    return QString();
}

// Ids for the log line: {3, 7} gives "[3,7]", and none gives "[]".
QString idList(const QList<quint32>& ids)
{
    QStringList texts;
    for (const quint32 id : ids)
        texts << QString::number(id);
    return u'[' + texts.join(u',') + u']';
}

// Converts to the wire struct; every text becomes its UTF-8 bytes.
pushwire::ServerMessage serverMessage(const PushMessage& m)
{
    pushwire::ServerMessage s;
    s.id = m.id;
    s.submissionTime = stdText(m.time);
    s.replyType = std::uint16_t(m.replyType);
    s.pushId = stdText(m.pushId);
    s.outputAddress = stdText(m.outputAddress);
    s.outputPort = std::uint16_t(m.outputPort);
    s.message = stdText(m.message);
    s.userData = stdText(m.data);
    return s;
}

// A raw listening socket whose accept queue is full: one connection sits in it unaccepted.
struct StalledListener
{
    // The listening socket bound to the loopback port; -1 until created.
    int listenFd = -1;
    // A client socket connected to listenFd and never accepted, so it fills the accept queue.
    int fillerFd = -1;

    // Closes whichever descriptors were opened, so a partly set-up listener is cleaned up when
    // dropped.
    ~StalledListener()
    {
        if (fillerFd >= 0)
            ::close(fillerFd);
        if (listenFd >= 0)
            ::close(listenFd);
    }
};

} // namespace

class PushServer::Impl
{
public:
    // devices starts as a copy of the fixture's messages and shrinks as acks and deletes remove
    // them. fixture keeps the version and server address used for every list.
    explicit Impl(PushServerFixture f) : fixture(std::move(f)), devices(fixture.devices)
    {
        ackTimeout = std::chrono::milliseconds(fixture.ackTimeoutMs);
    }

    // The device's messages for a list, and the script that applies.
    QList<PushMessage> held(const QString& token) const
    {
        // A copy taken under the lock; an unknown token gives an empty list.
        QMutexLocker lock(&mutex);
        return devices.value(token);
    }

    // Stores the event, keeping only the 2000 most recent, then logs a summary without message
    // texts and emits conversationEnded outside the lock.
    void record(PushServer* q, const PushEvent& e)
    {
        {
            QMutexLocker lock(&mutex);
            events << e;
            if (events.size() > 2000)
                events.removeFirst();
        }
        QString line;
        if (e.conversation == PushEvent::Conversation::MessageList) {
            // Acked ids are printed only for an acknowledged list; otherwise "-" is printed.
            line =
                QStringLiteral("list %1:%2 token=%3 app=%4 %5 sent %6 acked %7 -> %8")
                    .arg(e.localAddress.toString())
                    .arg(e.localPort)
                    .arg(escapeForLog(maskToken(e.token)), escapeForLog(e.appId), e.script, idList(e.sentIds),
                         e.acknowledged ? idList(e.ackedIds) : QStringLiteral("-"), e.outcome);
        } else {
            // A read check with a result prints it in front of the outcome, e.g. "0x1000
            // confirmed". A zero code (no reply) prints the outcome alone.
            line =
                QStringLiteral("read check %1:%2 token=%3 type %4 pushId=\"%5\" %6 -> %7")
                    .arg(e.localAddress.toString())
                    .arg(e.localPort)
                    .arg(escapeForLog(maskToken(e.token)))
                    .arg(e.requestType)
                    .arg(escapeForLog(e.pushId), e.script,
                         e.resultCode
                             ? QStringLiteral("0x%1 %2").arg(e.resultCode, 4, 16, QChar(u'0')).arg(e.outcome)
                             : e.outcome);
        }
        qCInfo(lcPushServer).noquote() << line;
        Q_EMIT q->conversationEnded(e);
    }

    PushServerFixture fixture;
    mutable QMutex mutex; // guards the members below
    QMap<QString, QList<PushMessage>> devices;
    // Entries are added when a list carries them and are not removed by acks or deletes, so a read
    // check still knows a message after it left the device.
    QMap<QString, QList<PushMessage>> sent; // every message sent to a device, for the read check
    // Taken one per conversation of their kind, first queued first.
    QQueue<ListScript> listScripts;
    QQueue<ReadCheckScript> readCheckScripts;
    QList<PushEvent> events;
    // Overwritten by the fixture's ackTimeoutMs in the constructor.
    std::chrono::milliseconds ackTimeout{30000};
    std::chrono::milliseconds chunkInterval{5};
    QList<PushListener> listeners;

    // Server thread only.
    std::unique_ptr<LoopbackListeners> sockets; // the listening sockets and the open connections
    // Kept open until stop() or destruction; clearing the vector closes their descriptors.
    std::vector<std::unique_ptr<StalledListener>> stalled;
};

// One accepted connection: reads the request, answers by its script, records the conversation.
class PushServer::Connection : public QObject
{
public:
    // The Connection lives under the listeners' connection holder and owns the socket, so deleting
    // it deletes the socket.
    Connection(PushServer* server, QTcpSocket* socket, PushPortRole role)
        : QObject(server->d->sockets->connections()), m_server(server), d(*server->d), m_socket(socket),
          m_role(role)
    {
        socket->setParent(this);
        // Disables Nagle's algorithm so each chunk written by send() leaves without waiting for
        // the previous one to be acknowledged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_event.conversation = role == PushPortRole::MessageList ? PushEvent::Conversation::MessageList
                                                                 : PushEvent::Conversation::ReadCheck;
        m_event.localAddress = socket->localAddress();
        m_event.localPort = socket->localPort();
        // The outcome kept when a client closes before any whole request.
        m_event.outcome = QStringLiteral("closed by the client before a request");
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this] { end(); });
        m_guard.setSingleShot(true);
        // The guard runs only after a reply was sent without closing. In the Ack phase it reports
        // no ack in time. Otherwise it appends to the outcome, e.g. "acknowledged (then idle:
        // closed by the server)" when the client stays connected after its ack.
        connect(&m_guard, &QTimer::timeout, this, [this] {
            if (m_phase == Phase::Ack)
                m_event.outcome = QStringLiteral("no ack in time: closed by the server");
            else
                m_event.outcome += QStringLiteral(" (then idle: closed by the server)");
            closeNow();
        });
    }

private:
    void onReadyRead()
    {
        // Bytes are kept across reads so a request or ack split over several segments is parsed
        // whole.
        m_buffer += m_socket->readAll();
        if (m_role == PushPortRole::MessageList)
            onListBytes();
        else
            onReadCheckBytes();
    }

    // A list conversation has two phases, the request and then the ack. Bytes arriving in Done are
    // buffered and ignored.
    void onListBytes()
    {
        if (m_phase == Phase::Request) {
            const auto length = pushwire::listRequestLength(bytesOf(m_buffer), std::size_t(m_buffer.size()));
            if (!length.ok()) {
                // Truncated means the header is not complete yet, so wait; any other length error
                // refuses the request.
                if (length.failure.error != push::wire::WireError::Truncated)
                    return refuse(QString::fromStdString(length.failure.what()));
                return;
            }
            if (std::size_t(m_buffer.size()) < *length.value)
                return;
            // The client sends nothing after its request until it gets the list, so extra bytes
            // count as a bad request.
            if (std::size_t(m_buffer.size()) > *length.value)
                return refuse(QStringLiteral("bytes after the request"));
            m_event.request = m_buffer;
            const auto text =
                pushwire::parseMessageListRequest(bytesOf(m_buffer), std::size_t(m_buffer.size()));
            const auto [token, appId] = pushwire::splitTokenAndAppId(*text.value);
            m_event.token = QString::fromUtf8(token.data(), qsizetype(token.size()));
            m_event.appId = QString::fromUtf8(appId.data(), qsizetype(appId.size()));
            // Cleared so the ack is parsed from the start of the buffer.
            m_buffer.clear();
            answerList();
            return;
        }
        if (m_phase != Phase::Ack)
            return;
        // The ack's declared length is bounded by the ids sent. With 3 sent, any ack declaring
        // more than 10 + 6 x 3 = 28 bytes is refused at once.
        const auto length = pushwire::ackLength(bytesOf(m_buffer), std::size_t(m_buffer.size()));
        if (!length.ok()) {
            if (length.failure.error != push::wire::WireError::Truncated) {
                m_event.outcome =
                    QStringLiteral("a bad ack (%1)").arg(QString::fromStdString(length.failure.what()));
                closeNow();
            }
            return;
        }
        // An ack lists the messages sent: a longer one is refused before its bytes are waited for.
        if (*length.value > 10 + 6 * std::size_t(m_event.sentIds.size())) {
            m_event.outcome = QStringLiteral("a bad ack (more entries than messages sent)");
            return closeNow();
        }
        if (std::size_t(m_buffer.size()) < *length.value)
            return;
        const auto ids = pushwire::parseMessageAck(bytesOf(m_buffer), std::size_t(m_buffer.size()));
        if (!ids.ok()) {
            m_event.outcome =
                QStringLiteral("a bad ack (%1)").arg(QString::fromStdString(ids.failure.what()));
            return closeNow();
        }
        m_event.acknowledged = true;
        for (const std::uint32_t id : *ids.value)
            m_event.ackedIds << id;
        {
            QMutexLocker lock(&d.mutex);
            // Removes every held message whose id was acknowledged. A device left with none is
            // removed, so later lists for it are empty until messages are added.
            QList<PushMessage>& held = d.devices[m_event.token];
            held.removeIf([this](const PushMessage& m) { return m_event.ackedIds.contains(m.id); });
            if (held.isEmpty())
                d.devices.remove(m_event.token);
        }
        m_event.outcome = QStringLiteral("acknowledged");
        // Further bytes are ignored; the guard started after sending still closes a connection
        // that stays idle.
        m_phase = Phase::Done; // the client closes
    }

    void answerList()
    {
        // Default-constructed when no list script is queued.
        ListScript script;
        {
            QMutexLocker lock(&d.mutex);
            if (!d.listScripts.isEmpty())
                script = d.listScripts.dequeue();
        }
        m_event.script = listScriptName(script.kind);
        using Kind = ListScript::Kind;
        const auto version = std::uint8_t(d.fixture.version);
        // Silence sends nothing and starts no guard, so the connection stays open until the client
        // closes it.
        if (script.kind == Kind::Silence) {
            m_event.outcome = QStringLiteral("no answer");
            m_phase = Phase::Done;
            return;
        }
        if (script.kind == Kind::CloseAtOnce) {
            m_event.outcome = QStringLiteral("closed without an answer");
            return closeNow();
        }
        // A redirect sends no messages and marks none as sent. Redirect uses the protocol's
        // redirect code, and BadRedirectCode uses the script's own code.
        if (script.kind == Kind::Redirect || script.kind == Kind::BadRedirectCode) {
            const quint16 code = script.kind == Kind::Redirect ? push::wire::kRedirectCode : script.code;
            const auto frame =
                pushwire::writeRedirectResponse(version, code,
                                                std::string_view(script.redirectTarget.constData(),
                                                                 std::size_t(script.redirectTarget.size())));
            m_event.outcome = QStringLiteral("redirect 0x%1 to \"%2\"")
                                  .arg(code, 4, 16, QChar(u'0'))
                                  .arg(escapeForLog(QString::fromUtf8(script.redirectTarget)));
            m_phase = Phase::Done; // the client closes and connects again
            return send(toQByteArray(*frame.value), script.chunkBytes, false);
        }

        // EmptyList sends no entries even when messages are held.
        QList<PushMessage> messages =
            script.kind == Kind::EmptyList ? QList<PushMessage>() : d.held(m_event.token);
        // A filler entry gives TruncatedEntry something to cut when the device holds nothing. It
        // is not added to the device's held messages, but it does go into sent and sentIds.
        if (script.kind == Kind::TruncatedEntry && messages.isEmpty()) {
            PushMessage filler;
            filler.id = 1;
            filler.time = QStringLiteral("20240305140709");
            filler.pushId = QStringLiteral("TRUNCATED");
            messages << filler;
        }
        std::vector<pushwire::ServerMessage> entries;
        for (const PushMessage& m : messages) {
            entries.push_back(serverMessage(m));
            m_event.sentIds << m.id;
        }
        // An empty serverAddress in the fixture means the address the client connected to.
        const QString address =
            d.fixture.serverAddress.isEmpty() ? m_socket->localAddress().toString() : d.fixture.serverAddress;
        QByteArray frame =
            toQByteArray(*pushwire::writeMessageListResponse(version, stdText(address), entries).value);
        // Rewrites bytes 1 to 4 as a big-endian 32-bit length: 300 becomes 00 00 01 2C.
        const auto patchLength = [&frame](qint64 length) {
            const auto v = quint32(length);
            frame[1] = char(v >> 24), frame[2] = char(v >> 16), frame[3] = char(v >> 8), frame[4] = char(v);
        };
        switch (script.kind) {
        case Kind::WrongTotalLength:
            // For example, a 120-byte frame with lengthDelta -4 declares 116.
            patchLength(frame.size() + script.lengthDelta);
            m_event.outcome =
                QStringLiteral("a list with the total length off by %1").arg(script.lengthDelta);
            break;
        case Kind::UnknownFrameType:
            frame[5] = char(script.frameType);
            m_event.outcome = QStringLiteral("a list under frame type %1").arg(script.frameType);
            break;
        case Kind::TruncatedEntry:
            // Cutting the last 5 bytes and then fixing the total length keeps the header
            // consistent, so only the last entry is short.
            frame.chop(5);
            patchLength(frame.size());
            m_event.outcome = QStringLiteral("a list with its last entry cut");
            break;
        case Kind::CloseBeforeAck:
            m_event.outcome = QStringLiteral("a list, closed before the ack");
            break;
        default:
            // Messages and EmptyList start as "no ack"; end() turns this into a client close
            // unless an ack replaces it.
            m_event.outcome = QStringLiteral("no ack");
            break;
        }
        {
            // Everything put in the frame, damaged or not, is remembered as sent, once per id, so
            // read checks can confirm it.
            QMutexLocker lock(&d.mutex);
            QList<PushMessage>& sent = d.sent[m_event.token];
            for (const PushMessage& m : messages) {
                if (!std::any_of(sent.cbegin(), sent.cend(),
                                 [&m](const PushMessage& s) { return s.id == m.id; }))
                    sent << m;
            }
        }
        // Only the two well-formed lists wait for an ack. The others go to Done, where the guard
        // armed after sending closes an idle connection.
        const bool waitForAck = script.kind == Kind::Messages || script.kind == Kind::EmptyList;
        m_phase = waitForAck ? Phase::Ack : Phase::Done;
        send(frame, script.chunkBytes, script.kind == Kind::CloseBeforeAck);
    }

    // A read check takes one request and gives one reply; later bytes are ignored.
    void onReadCheckBytes()
    {
        if (m_phase != Phase::Request)
            return;
        const auto length = pushwire::readCheckRequestLength(bytesOf(m_buffer), std::size_t(m_buffer.size()));
        if (!length.ok()) {
            if (length.failure.error != push::wire::WireError::Truncated)
                return refuse(QString::fromStdString(length.failure.what()));
            return;
        }
        if (std::size_t(m_buffer.size()) < *length.value)
            return;
        m_event.request = m_buffer;
        const auto request = pushwire::parseReadCheckRequest(bytesOf(m_buffer), std::size_t(m_buffer.size()));
        if (!request.ok())
            return refuse(QString::fromStdString(request.failure.what()));
        const auto [token, appId] = pushwire::splitTokenAndAppId(request.value->tokenAndAppId);
        m_event.token = QString::fromUtf8(token.data(), qsizetype(token.size()));
        m_event.appId = QString::fromUtf8(appId.data(), qsizetype(appId.size()));
        m_event.requestType = request.value->requestType;
        m_event.pushId = pushIdWithoutPadding(request.value->pushId);
        // Set before the script runs, so later bytes are ignored whatever the script does.
        m_phase = Phase::Done;

        ReadCheckScript script;
        {
            QMutexLocker lock(&d.mutex);
            if (!d.readCheckScripts.isEmpty())
                script = d.readCheckScripts.dequeue();
        }
        m_event.script = readCheckScriptName(script.kind);
        // Silence answers nothing and starts no guard; the client's close ends the conversation.
        if (script.kind == ReadCheckScript::Kind::Silence) {
            m_event.outcome = QStringLiteral("no answer");
            return;
        }
        // FailureCode sends the script's code without looking at the device, so nothing is
        // deleted; the other kinds compute the real result.
        quint16 code = script.code;
        if (script.kind == ReadCheckScript::Kind::FailureCode)
            m_event.outcome = QStringLiteral("the scripted failure code");
        else
            code = resultFor(*request.value);
        m_event.resultCode = code;
        // The reply echoes the request type and the push id field as received.
        QByteArray reply = toQByteArray(
            pushwire::writeReadCheckReply(request.value->requestType, request.value->pushId, code));
        if (script.kind == ReadCheckScript::Kind::ShortReply) {
            // A replyBytes at or above the reply's size leaves it whole; the connection is closed
            // after the bytes are written either way.
            reply.truncate(script.replyBytes);
            m_event.outcome = QStringLiteral("a reply of %1 bytes, then closed").arg(reply.size());
            return send(reply, script.chunkBytes, true);
        }
        send(reply, script.chunkBytes, false);
    }

    // The read check's result: known push id of this device (held or sent) or not; a delete
    // removes the message from the device.
    quint16 resultFor(const pushwire::ReadCheckRequest& request)
    {
        // Stored push ids are compared in their wire field form (pushIdField) with the request's
        // field as received.
        QMutexLocker lock(&d.mutex);
        const auto matches = [&request](const PushMessage& m) {
            return pushwire::pushIdField(stdText(m.pushId)) == request.pushId;
        };
        const QList<PushMessage> held = d.devices.value(m_event.token);
        const QList<PushMessage> sent = d.sent.value(m_event.token);
        const bool known = std::any_of(held.cbegin(), held.cend(), matches) ||
                           std::any_of(sent.cbegin(), sent.cend(), matches);
        if (!known) {
            m_event.outcome = QStringLiteral("unknown message");
            return PushServer::kResultUnknownMessage;
        }
        // A delete removes the message from the held list only. sent keeps it, so a repeated
        // delete of the same push id is again answered success and reported "deleted".
        if (request.requestType == push::wire::kReadCheckDelete) {
            if (d.devices.contains(m_event.token)) {
                d.devices[m_event.token].removeIf(matches);
                if (d.devices[m_event.token].isEmpty())
                    d.devices.remove(m_event.token);
            }
            m_event.outcome = QStringLiteral("deleted");
        } else {
            m_event.outcome = QStringLiteral("confirmed");
        }
        return push::wire::kResultSuccess;
    }

    // Writes bytes in one write, or in chunks chunkInterval apart; then closes when asked, else
    // waits (at most the ack timeout) for the client.
    void send(const QByteArray& bytes, int chunkBytes, bool closeAfter)
    {
        // Trace: 25 bytes with chunkBytes 10 write 10 now and 10 after one interval, then the last
        // 5 in one write followed by afterSend. A chunk size of 0 or no smaller than the data
        // writes everything at once.
        if (chunkBytes <= 0 || chunkBytes >= bytes.size()) {
            m_socket->write(bytes);
            return afterSend(closeAfter);
        }
        m_socket->write(bytes.left(chunkBytes));
        // Flushed so the first chunk leaves before the timer delays the rest.
        m_socket->flush();
        std::chrono::milliseconds interval;
        {
            QMutexLocker lock(&d.mutex);
            interval = d.chunkInterval;
        }
        // The timer is tied to this Connection, so pending chunks are dropped if it is deleted
        // first; the interval is reread for each chunk.
        QTimer::singleShot(interval, this, [this, rest = bytes.mid(chunkBytes), chunkBytes, closeAfter] {
            send(rest, chunkBytes, closeAfter);
        });
    }

    void afterSend(bool closeAfter)
    {
        if (closeAfter) {
            m_socket->disconnectFromHost(); // after the bytes written
            return;
        }
        std::chrono::milliseconds timeout;
        {
            QMutexLocker lock(&d.mutex);
            timeout = d.ackTimeout;
        }
        // Only the path that does not close arms the guard; setAckTimeout applies from the next
        // send.
        m_guard.start(timeout);
    }

    void refuse(const QString& why)
    {
        m_event.outcome = QStringLiteral("a bad request (%1): closed").arg(why);
        // Records the bytes received so far, which may be more than one request.
        m_event.request = m_buffer;
        closeNow();
    }

    void closeNow()
    {
        // abort drops any unwritten bytes, then end() records at once. A disconnected signal that
        // follows finds m_ended set.
        m_socket->abort();
        end();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_guard.stop();
        // Local time, while the registration server stamps its events in UTC.
        m_event.time = QDateTime::currentDateTime();
        // A client that closes while an ack is awaited gets this outcome instead of the plain "no
        // ack".
        if (m_phase == Phase::Ack && m_event.outcome == QLatin1String("no ack"))
            m_event.outcome = QStringLiteral("closed by the client without an ack");
        d.record(m_server, m_event);
        // Deletes the socket with it, after the current handler returns.
        deleteLater();
    }

    // Request until a whole request is read, Ack while a list waits for its acknowledgement, and
    // Done once nothing more is read.
    enum class Phase { Request, Ack, Done };

    PushServer* m_server;
    PushServer::Impl& d;
    QTcpSocket* m_socket;
    PushPortRole m_role;
    Phase m_phase = Phase::Request;
    QByteArray m_buffer;
    PushEvent m_event;
    QTimer m_guard;
    bool m_ended = false;
};

PushServer::PushServer(PushServerFixture fixture, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(std::move(fixture)))
{
    d->sockets = std::make_unique<LoopbackListeners>(this);
    // Registered so conversationEnded can also be delivered through queued connections.
    qRegisterMetaType<hc::localservice::PushEvent>();
}

PushServer::~PushServer()
{
    stop();
}

// For each address, binds the list ports and then the read-check ports. If any bind fails, stop()
// closes what was already opened, so no listener stays. The listener list is built locally and
// published under the lock only on success.
bool PushServer::start(const QList<QHostAddress>& addresses, const QList<quint16>& listPorts,
                       const QList<quint16>& readCheckPorts, QString* error)
{
    stop();
    QList<PushListener> listeners;
    for (const QHostAddress& address : addresses) {
        for (const auto& [role, ports] : {std::pair{PushPortRole::MessageList, listPorts},
                                          std::pair{PushPortRole::ReadCheck, readCheckPorts}}) {
            const PushPortRole portRole = role;
            const bool listening = d->sockets->listen(
                {address}, ports, QStringLiteral("push"), error, {}, [&](QTcpServer* server) {
                    // Takes every pending connection, since one signal may stand for several.
                    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server, portRole] {
                        while (QTcpSocket* socket = server->nextPendingConnection())
                            new Connection(this, socket, portRole);
                    });
                    // Records the bound port, which is the one the kernel chose when port 0 was
                    // asked for.
                    listeners << PushListener{address, server->serverPort(), portRole};
                });
            if (!listening) {
                stop();
                return false;
            }
        }
    }
    QMutexLocker lock(&d->mutex);
    d->listeners = listeners;
    return true;
}

// Held and sent messages, scripts and events survive a stop, so a restart serves the same state.
void PushServer::stop()
{
    d->sockets->close();
    d->stalled.clear();
    QMutexLocker lock(&d->mutex);
    d->listeners.clear();
}

QList<PushListener> PushServer::listeners() const
{
    QMutexLocker lock(&d->mutex);
    return d->listeners;
}

// Counts only listeners of role, and of address unless it is null, in the order start() added
// them: address by address, each address's list ports before its read-check ports. With two
// addresses and one list port each, index 1 with a null address is the second address's list port.
quint16 PushServer::port(PushPortRole role, int index, const QHostAddress& address) const
{
    int seen = 0;
    for (const PushListener& l : listeners()) {
        if (l.role != role || (!address.isNull() && !l.address.isEqual(address)))
            continue;
        if (seen++ == index)
            return l.port;
    }
    return 0;
}

std::optional<quint16> PushServer::addStalledListener(const QHostAddress& address, quint16 port,
                                                      QString* error)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    // The socket is built by hand for AF_INET, so only an IPv4 loopback address is taken.
    if (!ok || !address.isLoopback()) {
        *error = QStringLiteral("a stalled listener needs an IPv4 loopback address");
        return std::nullopt;
    }
    auto stalled = std::make_unique<StalledListener>();
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    // Port 0 lets the kernel choose; getsockname then reads the chosen port back into sa.
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(ipv4);
    stalled->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t len = sizeof sa;
    // Backlog 0: the kernel queues one connection, which the filler takes; later SYNs are dropped.
    if (stalled->listenFd < 0 ||
        ::bind(stalled->listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(stalled->listenFd, 0) != 0 ||
        ::getsockname(stalled->listenFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        *error = QStringLiteral("cannot set up a stalled listener: %1").arg(qt_error_string(errno));
        return std::nullopt;
    }
    // The filler's connect completes from the kernel's queue, though nothing ever accepts it.
    stalled->fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (stalled->fillerFd < 0 ||
        ::connect(stalled->fillerFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *error = QStringLiteral("cannot fill a stalled listener: %1").arg(qt_error_string(errno));
        // After any failed step, the unique_ptr's destructor closes whatever was opened.
        return std::nullopt;
    }
    const quint16 chosen = ntohs(sa.sin_port);
    d->stalled.push_back(std::move(stalled));
    return chosen;
}

// Refuses an empty token, a message failing pushMessageProblem, or an id already held for that
// token; an id that was only sent before is accepted.
bool PushServer::addMessage(const QString& token, const PushMessage& message)
{
    QString member;
    if (token.isEmpty() || !pushMessageProblem(message, &member).isEmpty())
        return false;
    QMutexLocker lock(&d->mutex);
    QList<PushMessage>& held = d->devices[token];
    if (std::any_of(held.cbegin(), held.cend(),
                    [&message](const PushMessage& m) { return m.id == message.id; }))
        return false;
    held << message;
    return true;
}

QList<PushMessage> PushServer::messages(const QString& token) const
{
    return d->held(token);
}

// Forgets sent messages too, so read checks for them are then answered as unknown messages.
void PushServer::clearMessages(const QString& token)
{
    QMutexLocker lock(&d->mutex);
    d->devices.remove(token);
    d->sent.remove(token);
}

void PushServer::queueListScript(const ListScript& script)
{
    QMutexLocker lock(&d->mutex);
    d->listScripts.enqueue(script);
}

void PushServer::queueReadCheckScript(const ReadCheckScript& script)
{
    QMutexLocker lock(&d->mutex);
    d->readCheckScripts.enqueue(script);
}

void PushServer::clearScripts()
{
    QMutexLocker lock(&d->mutex);
    d->listScripts.clear();
    d->readCheckScripts.clear();
}

void PushServer::setAckTimeout(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&d->mutex);
    // Clamped to at least 1 ms; a guard already running keeps its timeout.
    d->ackTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

void PushServer::setChunkInterval(std::chrono::milliseconds interval)
{
    QMutexLocker lock(&d->mutex);
    // Negative intervals become 0, which still spreads chunks over separate event-loop turns.
    d->chunkInterval = std::max(interval, std::chrono::milliseconds(0));
}

// At most the 2000 most recent conversations.
QList<PushEvent> PushServer::events() const
{
    QMutexLocker lock(&d->mutex);
    return d->events;
}

void PushServer::clearEvents()
{
    // Clears only the events; messages and scripts stay.
    QMutexLocker lock(&d->mutex);
    d->events.clear();
}

} // namespace hc::localservice
