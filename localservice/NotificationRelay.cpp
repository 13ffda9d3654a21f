/*
 * Runs the loopback line-JSON service that registers devices and sends posts on to them. accept()
 * takes each new connection, closes peers that are not loopback, makes room under the unproven
 * caps and hands the socket to serve(). serve() answers the hello, register and post lines. Impl
 * holds the shared state: the listeners, the random post token, the registered sockets by device
 * token, and the unproven sockets, oldest first. postToRelay() is the poster's blocking client for
 * the same protocol.
 */
#include "localservice/NotificationRelay.h"

#include "localservice/LoopbackListeners.h"
#include "localservice/PushServer.h"
#include "localservice/RelayRequest.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace hc::localservice {

Q_LOGGING_CATEGORY(lcNotify, "hc.localservice.notify")

namespace {

namespace handshake = hc::notification;

// Builds one wire message: compact JSON, which holds no newline, followed by the "\n" that the
// receiver splits lines on.
QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// What the relay knows of one connection.
struct RelayPeer
{
    // Holds the partial reads of this connection; when its append() returns false, the connection
    // is closed as having a line too long.
    handshake::LineBuffer buffer;
    QString deviceNonce; // the hello's; "" before it
    // Made fresh at the hello. It is fed, together with the device nonce, into both proofs for
    // this connection.
    QString relayNonce;
    bool registered = false; // a device token registered on this connection (once at most)
    bool ended = false;      // refused or answered: nothing more it sends is read
};

} // namespace

class NotificationRelay::Impl
{
public:
    // The relay passes itself as owner, so the listening sockets and the connection parent are its
    // children.
    Impl(PushServer& push, QObject* owner) : push(push), listeners(owner) {}

    PushServer& push;
    LoopbackListeners listeners;
    QList<QHostAddress> addresses;
    // The token is const and is made once per relay, so stop() and a later start() keep it, and a
    // token file written earlier still matches.
    const QString postToken = handshake::randomHexText();
    // By device token. Every device here proved the post token when it registered.
    QHash<QString, QPointer<QTcpSocket>> devices;
    // The id counter is shared by all devices and posts and only grows, so an id refused by the
    // push server is never tried again.
    quint32 nextId = 50001;
    std::chrono::milliseconds proofDeadline = kProofDeadline;
    int maxUnproven = kMaxUnproven;
    // The connections open and not registered (yet, or no more to come: answered or refused and
    // still closing), oldest first. A registered one leaves it for good.
    QList<QPointer<QTcpSocket>> unproven;
    bool reportedCrowd = false; // a connection closed to make room was logged (until one fits again)

    // Closes the oldest unproven connections until one more from address stays within both caps;
    // answers whether it closed any.
    bool makeRoomFor(const QHostAddress& address)
    {
        // Drops entries whose socket is gone or already unconnected, so only open connections
        // count against the caps.
        unproven.removeIf([](const QPointer<QTcpSocket>& socket) {
            return !socket || socket->state() == QAbstractSocket::UnconnectedState;
        });
        const auto from = [&address](const QPointer<QTcpSocket>& socket) {
            return socket->peerAddress().isEqual(address, QHostAddress::StrictConversion);
        };
        bool closed = false;
        // Each pass closes one connection. For example, with 8 unproven connections from this
        // address, one pass closes the oldest of those 8, the count drops to 7, and the newcomer
        // fits. The newcomer is not in the list yet, so it can never be the one closed.
        for (;;) {
            const auto oldestFromPeer = std::find_if(unproven.cbegin(), unproven.cend(), from);
            const bool peerFull =
                std::count_if(unproven.cbegin(), unproven.cend(), from) >= kMaxUnprovenPerPeer;
            if (!peerFull && unproven.size() < maxUnproven)
                return closed;
            closed = true;
            // When peerFull is true, the count is at least kMaxUnprovenPerPeer, so oldestFromPeer
            // is valid. Otherwise the size is at least maxUnproven, which is at least 1, so
            // first() exists. The peer's own oldest is closed first, so an address that floods
            // mostly evicts its own connections.
            const QPointer<QTcpSocket> oldest = peerFull ? *oldestFromPeer : unproven.first();
            unproven.removeOne(oldest);
            // The warning is logged once per crowded spell; accept() clears the flag when a
            // newcomer fits without closing anything.
            if (!reportedCrowd) {
                reportedCrowd = true;
                const QString open = peerFull ? QStringLiteral("%1 unproven connections from %2")
                                                    .arg(kMaxUnprovenPerPeer)
                                                    .arg(address.toString())
                                              : QStringLiteral("%1 unproven connections").arg(maxUnproven);
                qCWarning(lcNotify).noquote()
                    << QStringLiteral("notify: %1 open already; the oldest is closed to make room").arg(open);
            }
            // The error line is written only to a connected socket, and flush() hands it to the
            // system before abort() drops the connection at once.
            if (oldest->state() == QAbstractSocket::ConnectedState) {
                oldest->write(line({{QStringLiteral("error"), QStringLiteral("too many connections")}}));
                oldest->flush();
            }
            oldest->abort();
            oldest->deleteLater();
        }
    }

    // The connected devices, by device token (sorted).
    QList<std::pair<QString, QTcpSocket*>> liveDevices() const
    {
        // Keeps only sockets that still exist and are connected. Sorting by token gives posts and
        // registeredTokens() a fixed order.
        QList<std::pair<QString, QTcpSocket*>> found;
        for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
            if (it.value() && it.value()->state() == QAbstractSocket::ConnectedState)
                found.append({it.key(), it.value().data()});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return found;
    }
};

NotificationRelay::NotificationRelay(PushServer& push, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(push, this))
{
}

// One newConnection signal may stand for several pending connections, so the loop drains them all.
void NotificationRelay::accept(QTcpServer* server)
{
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            // The socket is parented before any check, so close() deletes it even if it is refused
            // just below.
            socket->setParent(d->listeners.connections());
            if (!socket->peerAddress().isLoopback()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The socket deletes itself once disconnected, which nulls the QPointers that devices
            // and unproven hold for it.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Room is made before the append, so the newcomer is never the one evicted. A clean
            // fit re-arms the one-time crowd warning.
            if (!d->makeRoomFor(socket->peerAddress()))
                d->reportedCrowd = false;
            d->unproven.append(socket);
            serve(socket);
        }
    });
}

// Sets up one connection. The RelayPeer is shared by every lambda below, so its state lives as
// long as any of them. A timer closes the connection if it does not register in time. The
// readyRead handler answers each complete line in order, and every refusal, post answer or
// protocol error ends the handler with a return.
void NotificationRelay::serve(QTcpSocket* socket)
{
    auto peer = std::make_shared<RelayPeer>();
    // ended is set before writing, so later reads are discarded. disconnectFromHost(), unlike
    // abort(), lets the error line go out before the socket closes.
    const auto refuse = [socket, peer](const QString& error) {
        peer->ended = true;
        socket->write(line({{QStringLiteral("error"), error}}));
        socket->disconnectFromHost();
    };
    // Not registered in time (stopped when it registers): closed, whatever it holds; also one
    // refused or answered that is still closing.
    auto* deadline = new QTimer(socket);
    // The timer is a child of the socket, so it is deleted with the connection.
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // in the order the connections came
    // A peer that was already refused or answered is only aborted here, with no second error line.
    // This also limits how long a closing connection can linger.
    connect(deadline, &QTimer::timeout, socket, [socket, peer, deadline] {
        if (!peer->ended) {
            peer->ended = true;
            qCInfo(lcNotify).noquote()
                << QStringLiteral("notify: no registration within %1 ms, connection closed")
                       .arg(deadline->interval());
            socket->write(line({{QStringLiteral("error"), QStringLiteral("no registration in time")}}));
            socket->flush();
        }
        socket->abort();
    });
    // The timer takes the deadline as it is now; a later setProofDeadline() leaves running timers
    // alone.
    deadline->start(d->proofDeadline);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, peer, refuse, deadline] {
        if (peer->ended) {
            socket->readAll(); // a refused connection that is closing: nothing more is read
            return;
        }
        QList<QByteArray> lines;
        if (!peer->buffer.append(socket->readAll(), lines)) {
            qCInfo(lcNotify).noquote() << QStringLiteral("notify: a line too long, connection closed");
            socket->abort();
            return;
        }
        for (const QByteArray& text : lines) {
            const RelayRequest request = readRelayRequest(text);
            // The local address and port this connection reached are part of both proofs.
            const QString endpoint = handshake::endpointText(socket->localAddress(), socket->localPort());
            switch (request.kind) {
            case RelayRequest::Kind::NotAnObject:
                qCInfo(lcNotify).noquote() << QStringLiteral("notify: not a JSON object, connection closed");
                socket->abort();
                return;
            case RelayRequest::Kind::Hello:
                // An empty nonce, or a second hello, is refused, so the nonces used in the proofs
                // are fixed after the first hello.
                if (request.nonce.isEmpty() || !peer->deviceNonce.isEmpty()) {
                    refuse(QStringLiteral("a hello needs one nonce of 64 hex digits, once"));
                    return;
                }
                peer->deviceNonce = request.nonce;
                peer->relayNonce = handshake::randomHexText();
                // The app gets a fresh relay nonce and the service's proof over the post token,
                // the endpoint and both nonces.
                socket->write(line({{QStringLiteral("challenge"), peer->relayNonce},
                                    {QStringLiteral("proof"),
                                     handshake::serviceProof(d->postToken, endpoint, peer->deviceNonce,
                                                             peer->relayNonce)}}));
                break;
            case RelayRequest::Kind::Register: {
                // A second registration is refused even for the same token. The connection then
                // closes, its devices entry turns null, and the device registered on it drops out
                // of liveDevices().
                if (peer->registered) {
                    qCWarning(lcNotify).noquote()
                        << QStringLiteral("notify: a second registration on one connection refused");
                    refuse(QStringLiteral("one registration per connection: the registration is refused"));
                    return;
                }
                if (request.deviceToken.isEmpty()) {
                    refuse(QStringLiteral("not a device token"));
                    return;
                }
                // The check needs a hello on this connection, a proof, and sameProof() agreeing
                // with the device proof recomputed for the claimed token. A proof made for another
                // device token therefore does not pass.
                const bool proved =
                    !peer->deviceNonce.isEmpty() && request.proof &&
                    handshake::sameProof(*request.proof,
                                         handshake::deviceProof(d->postToken, endpoint, peer->deviceNonce,
                                                                peer->relayNonce, request.deviceToken));
                if (!proved) {
                    qCWarning(lcNotify).noquote()
                        << QStringLiteral("notify: a registration without the right token refused");
                    refuse(peer->deviceNonce.isEmpty()
                               ? QStringLiteral("a registration needs the stand-in's token (a hello first)")
                               : QStringLiteral("wrong proof: the registration is refused"));
                    return;
                }
                const QString token = request.deviceToken;
                // When the same device token arrives on a new connection, the older connection is
                // closed, and the insert below points the token at this socket.
                if (QPointer<QTcpSocket> older = d->devices.value(token); older && older != socket)
                    older->disconnectFromHost();
                d->devices.insert(token, socket);
                // The socket leaves the unproven list for good, so it no longer counts against
                // either cap and is never closed to make room.
                d->unproven.removeIf([socket](const QPointer<QTcpSocket>& open) { return open == socket; });
                peer->registered = true;
                deadline->stop();
                socket->write(line({{QStringLiteral("registered"), true}}));
                qCInfo(lcNotify).noquote()
                    << QStringLiteral("notify: device %1 registered").arg(maskToken(token));
                Q_EMIT deviceRegistered(token);
                break;
            }
            case RelayRequest::Kind::Post: {
                const QJsonObject& post = request.post;
                // -1 marks a refused post; any value of 0 or more is the device count sent back.
                int delivered = -1;
                QString error;
                // The token is checked before anything else, so a post without the right token
                // adds and sends nothing.
                if (!request.token || !handshake::sameProof(*request.token, d->postToken)) {
                    error = request.token ? QStringLiteral("wrong token: the post is refused")
                                          : QStringLiteral("a post needs the stand-in's token");
                    qCWarning(lcNotify).noquote()
                        << QStringLiteral("notify: a post without the right token refused");
                } else if (post.value(QStringLiteral("payload")).isObject()) {
                    delivered = postPayload(post.value(QStringLiteral("payload")).toObject(),
                                            post.value(QStringLiteral("alert")).toString());
                } else if (post.value(QStringLiteral("message")).isString() &&
                           post.value(QStringLiteral("data")).isString()) {
                    delivered = postMessage(post.value(QStringLiteral("message")).toString(),
                                            post.value(QStringLiteral("data")).toString());
                    // Only postMessage() can give -1; postPayload() always answers a count of 0 or
                    // more.
                    if (delivered < 0)
                        error = QStringLiteral("the push server refused the message");
                } else {
                    error = QStringLiteral("a post needs \"message\" and \"data\", or \"payload\"");
                }
                // A poster gets exactly one answer. ended discards later reads, and the return
                // skips any further lines of this read. The deadline timer keeps running and
                // aborts the connection if it is slow to close.
                peer->ended = true;
                socket->write(delivered >= 0 ? line({{QStringLiteral("delivered"), delivered}})
                                             : line({{QStringLiteral("error"), error}}));
                socket->flush(); // the answer is out even if the connection is closed to make room
                socket->disconnectFromHost();
                return;
            }
            case RelayRequest::Kind::Unknown:
                refuse(QStringLiteral("unknown request"));
                return;
            }
        }
    });
}

NotificationRelay::~NotificationRelay()
{
    // stop() closes every connection and listening socket before Impl and the child objects are
    // destroyed.
    stop();
}

bool NotificationRelay::start(const QList<QHostAddress>& addresses, quint16 port, QString* error)
{
    // Restarting drops all state of the previous start, registered devices included; only the post
    // token stays.
    stop();
    QString why;
    bool ok = !addresses.isEmpty();
    if (!ok)
        why = QStringLiteral("the notification service has no address to listen on");
    // A free port is the first address's, then taken on the others.
    for (qsizetype i = 0; ok && i < addresses.size(); ++i) {
        const quint16 wanted = i == 0 ? port : this->port();
        // A failure on any address closes every socket opened so far, because
        // LoopbackListeners::close() deletes all of its servers.
        ok = d->listeners.listen({addresses.at(i)}, {wanted}, QStringLiteral("notifications"), &why, {},
                                 [this](QTcpServer* server) { accept(server); });
    }
    if (!ok) {
        // This clears the devices, unproven list and addresses as well as the sockets.
        stop();
        if (error)
            *error = why;
        return false;
    }
    // The addresses are stored only after every address is listening.
    d->addresses = addresses;
    return true;
}

void NotificationRelay::setProofDeadline(std::chrono::milliseconds deadline)
{
    d->proofDeadline = deadline;
}

void NotificationRelay::setMaxUnprovenConnections(int connections)
{
    // Values below 1 become 1; for example, 0 or -5 give 1.
    d->maxUnproven = std::max(connections, 1);
}

void NotificationRelay::stop()
{
    d->listeners.close(); // the listening sockets and every connection, devices among them
    // The sockets are deleted at once by close(), so these entries would only hold null pointers.
    d->devices.clear();
    d->unproven.clear();
    d->addresses.clear();
}

quint16 NotificationRelay::port() const
{
    const QList<QTcpServer*>& servers = d->listeners.servers();
    // Answers 0 before start(), after stop(), or when the first socket is not listening.
    return servers.isEmpty() || !servers.first()->isListening() ? 0 : servers.first()->serverPort();
}

QList<QHostAddress> NotificationRelay::addresses() const
{
    return d->addresses;
}

QString NotificationRelay::postToken() const
{
    return d->postToken;
}

QString NotificationRelay::tokenFilePath(const QString& dataFolder, const QHostAddress& address, quint16 port)
{
    QString name = address.toString();
    // For example, ::1 becomes "__1", giving "notification-token-__1-8700" for port 8700.
    name.replace(u':', u'_'); // an IPv6 address stays one path component
    return QDir(dataFolder).filePath(QStringLiteral("notification-token-%1-%2").arg(name).arg(port));
}

bool NotificationRelay::writeTokenFile(const QString& path, QString* error) const
{
    // The folder is made private first; the file holds the token as Latin-1 text followed by a
    // newline.
    return hc::ensurePrivateDirectory(QFileInfo(path).absolutePath(), error) &&
           hc::writePrivateFileAtomically(path, d->postToken.toLatin1() + '\n', error);
}

void NotificationRelay::removeTokenFile(const QString& path) const
{
    QString ignored;
    // The file is removed only when it still holds this relay's token, so a file written since by
    // another relay for the same address and port is kept.
    const std::optional<QString> held = readTokenFile(path, &ignored);
    if (held && handshake::sameProof(*held, d->postToken))
        QFile::remove(path);
}

std::optional<QString> NotificationRelay::readTokenFile(const QString& path, QString* error)
{
    QString why;
    std::optional<QString> token = handshake::readTokenFile(path, &why);
    // Prefixes the reason from the shared reader so the caller can tell which file it concerns.
    if (!token && error)
        *error = QStringLiteral("the stand-in's token file: %1").arg(why);
    return token;
}

QStringList NotificationRelay::registeredTokens() const
{
    QStringList tokens;
    for (const auto& [token, socket] : d->liveDevices())
        tokens.append(token);
    return tokens;
}

int NotificationRelay::postMessage(const QString& message, const QString& data)
{
    int delivered = 0;
    // One timestamp is taken for the whole post and shared by every device's push id.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const auto& [token, socket] : d->liveDevices()) {
        PushMessage m;
        m.message = message;
        m.data = data;
        m.time = time;
        // The next id the device does not hold yet.
        bool added = false;
        // Up to 1000 ids are tried per device. With id 50001, the push id is "N", then the
        // 14-digit time, then "50001".
        for (int attempt = 0; attempt < 1000 && !added; ++attempt) {
            m.id = d->nextId++;
            m.pushId = QStringLiteral("N%1%2").arg(time).arg(m.id);
            added = d->push.addMessage(token, m);
        }
        // This answers -1 as soon as one device's message cannot be added; devices earlier in
        // sorted order have already been added and notified.
        if (!added)
            return -1;
        // A null notification tells the app to fetch its message list; the alert carries the text.
        socket->write(
            line({{QStringLiteral("notification"), QJsonValue::Null}, {QStringLiteral("alert"), message}}));
        qCInfo(lcNotify).noquote()
            << QStringLiteral("notify: message %1 added for %2, notified").arg(m.id).arg(maskToken(token));
        ++delivered;
    }
    return delivered;
}

int NotificationRelay::postPayload(const QJsonObject& payload, const QString& alert)
{
    int delivered = 0;
    for (const auto& [token, socket] : d->liveDevices()) {
        socket->write(line({{QStringLiteral("notification"), payload}, {QStringLiteral("alert"), alert}}));
        qCInfo(lcNotify).noquote() << QStringLiteral("notify: payload sent to %1").arg(maskToken(token));
        ++delivered;
    }
    return delivered;
}

std::optional<int> postToRelay(const QHostAddress& address, quint16 port, const QString& token,
                               const QJsonObject& post, int timeoutMs, QString* error)
{
    // Sets *error when it is given and answers nullopt, so each failure path is one return.
    const auto fail = [error](const QString& why) -> std::optional<int> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A blocking socket with no event loop needed; leaving the function closes the connection.
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(timeoutMs))
        return fail(QStringLiteral("no notification service at %1:%2 (%3); is the stand-in running?")
                        .arg(address.toString())
                        .arg(port)
                        .arg(socket.errorString()));
    socket.write(line({{QStringLiteral("token"), token}, {QStringLiteral("post"), post}}));
    QByteArray answer;
    // Reads until a newline, a timeout, or more than kMaxLineBytes. Each wait may take up to
    // timeoutMs, so the whole read can take longer than one timeout.
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
        if (answer.size() > NotificationRelay::kMaxLineBytes)
            break;
    }
    // Only the first line is parsed. Without a newline, indexOf() gives -1 and left(-1) takes all
    // the bytes read. A reply that does not parse as an object gives an empty object, which leads
    // to "no answer".
    const QJsonObject reply = QJsonDocument::fromJson(answer.left(answer.indexOf('\n'))).object();
    if (reply.contains(QStringLiteral("delivered")))
        return reply.value(QStringLiteral("delivered")).toInt();
    if (reply.contains(QStringLiteral("error")))
        return fail(reply.value(QStringLiteral("error")).toString());
    return fail(QStringLiteral("no answer from the notification service"));
}

} // namespace hc::localservice
