#include "localservice/NotificationRelay.h"

#include "localservice/LoopbackListeners.h"
#include "localservice/PushServer.h"
#include "platform/PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace hc::localservice {

Q_LOGGING_CATEGORY(lcNotify, "hc.localservice.notify")

namespace {

bool isToken(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// 64 lower-case hex digits (a device token, and the post token).
QString randomToken()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

// Compares the whole of both texts whatever differs first.
bool sameToken(const QString& given, const QString& expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    unsigned char differs = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < b.size(); ++i)
        differs |= static_cast<unsigned char>(b.at(i) ^ (i < a.size() ? a.at(i) : 0));
    return differs == 0;
}

QString shortToken(const QString& token)
{
    return token.left(8) + QStringLiteral("...");
}

QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Reads the complete lines in the socket's buffer; false when a line is too long.
bool takeLines(QTcpSocket* socket, QByteArray& buffer, QList<QByteArray>& lines)
{
    buffer += socket->readAll();
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        if (end > NotificationRelay::kMaxLineBytes)
            return false;
        lines.append(buffer.left(end));
        buffer.remove(0, end + 1);
    }
    return buffer.size() <= NotificationRelay::kMaxLineBytes;
}

} // namespace

class NotificationRelay::Impl
{
public:
    Impl(PushServer& push, QObject* owner) : push(push), listeners(owner) {}

    PushServer& push;
    LoopbackListeners listeners;
    QList<QHostAddress> addresses;
    const QString postToken = randomToken();
    QHash<QString, QPointer<QTcpSocket>> devices; // by token
    quint32 nextId = 50001;

    QList<QTcpSocket*> liveDevices() const
    {
        QList<QTcpSocket*> sockets;
        for (const QPointer<QTcpSocket>& s : devices) {
            if (s && s->state() == QAbstractSocket::ConnectedState)
                sockets.append(s);
        }
        return sockets;
    }
};

NotificationRelay::NotificationRelay(PushServer& push, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(push, this))
{
}

void NotificationRelay::accept(QTcpServer* server)
{
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            socket->setParent(d->listeners.connections());
            if (!socket->peerAddress().isLoopback()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                QList<QByteArray> lines;
                if (!takeLines(socket, *buffer, lines)) {
                    qCInfo(lcNotify).noquote()
                        << QStringLiteral("notify: a line too long, connection closed");
                    socket->abort();
                    return;
                }
                for (const QByteArray& text : lines) {
                    QJsonParseError parseError;
                    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
                    if (!document.isObject()) {
                        qCInfo(lcNotify).noquote()
                            << QStringLiteral("notify: not a JSON object, connection closed");
                        socket->abort();
                        return;
                    }
                    const QJsonObject object = document.object();
                    if (object.contains(QStringLiteral("register"))) {
                        const QString token = object.value(QStringLiteral("register")).toString();
                        if (!isToken(token)) {
                            socket->write(
                                line({{QStringLiteral("error"), QStringLiteral("not a device token")}}));
                            socket->disconnectFromHost();
                            return;
                        }
                        if (QPointer<QTcpSocket> older = d->devices.value(token); older && older != socket)
                            older->disconnectFromHost();
                        d->devices.insert(token, socket);
                        socket->write(line({{QStringLiteral("registered"), true}}));
                        qCInfo(lcNotify).noquote()
                            << QStringLiteral("notify: device %1 registered").arg(shortToken(token));
                        Q_EMIT deviceRegistered(token);
                    } else if (object.contains(QStringLiteral("post"))) {
                        const QJsonObject post = object.value(QStringLiteral("post")).toObject();
                        int delivered = -1;
                        QString error;
                        if (!sameToken(object.value(QStringLiteral("token")).toString(), d->postToken)) {
                            error = object.contains(QStringLiteral("token"))
                                        ? QStringLiteral("wrong token: the post is refused")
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
                            if (delivered < 0)
                                error = QStringLiteral("the push server refused the message");
                        } else {
                            error = QStringLiteral("a post needs \"message\" and \"data\", or \"payload\"");
                        }
                        socket->write(delivered >= 0 ? line({{QStringLiteral("delivered"), delivered}})
                                                     : line({{QStringLiteral("error"), error}}));
                        socket->disconnectFromHost();
                        return;
                    } else {
                        socket->write(line({{QStringLiteral("error"), QStringLiteral("unknown request")}}));
                        socket->disconnectFromHost();
                        return;
                    }
                }
            });
        }
    });
}

NotificationRelay::~NotificationRelay()
{
    stop();
}

bool NotificationRelay::start(const QList<QHostAddress>& addresses, quint16 port, QString* error)
{
    stop();
    QString why;
    bool ok = !addresses.isEmpty();
    if (!ok)
        why = QStringLiteral("the notification service has no address to listen on");
    // A free port is the first address's, then taken on the others.
    for (qsizetype i = 0; ok && i < addresses.size(); ++i) {
        const quint16 wanted = i == 0 ? port : this->port();
        ok = d->listeners.listen({addresses.at(i)}, {wanted}, QStringLiteral("notifications"), &why, {},
                                 [this](QTcpServer* server) { accept(server); });
    }
    if (!ok) {
        stop();
        if (error)
            *error = why;
        return false;
    }
    d->addresses = addresses;
    return true;
}

void NotificationRelay::stop()
{
    d->listeners.close(); // the listening sockets and every connection, devices among them
    d->devices.clear();
    d->addresses.clear();
}

quint16 NotificationRelay::port() const
{
    const QList<QTcpServer*>& servers = d->listeners.servers();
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
    name.replace(u':', u'_'); // an IPv6 address stays one path component
    return QDir(dataFolder).filePath(QStringLiteral("notification-token-%1-%2").arg(name).arg(port));
}

bool NotificationRelay::writeTokenFile(const QString& path, QString* error) const
{
    return hc::ensurePrivateDirectory(QFileInfo(path).absolutePath(), error) &&
           hc::writePrivateFileAtomically(path, d->postToken.toLatin1() + '\n', error);
}

void NotificationRelay::removeTokenFile(const QString& path) const
{
    QString ignored;
    const std::optional<QString> held = readTokenFile(path, &ignored);
    if (held && sameToken(*held, d->postToken))
        QFile::remove(path);
}

std::optional<QString> NotificationRelay::readTokenFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the stand-in's token file %1 (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    const QString token = QString::fromLatin1(file.read(256)).trimmed();
    if (!isToken(token)) {
        if (error)
            *error = QStringLiteral("the stand-in's token file %1 holds no token").arg(path);
        return std::nullopt;
    }
    return token;
}

QStringList NotificationRelay::registeredTokens() const
{
    QStringList tokens;
    for (auto it = d->devices.cbegin(); it != d->devices.cend(); ++it) {
        if (it.value() && it.value()->state() == QAbstractSocket::ConnectedState)
            tokens.append(it.key());
    }
    tokens.sort();
    return tokens;
}

int NotificationRelay::postMessage(const QString& message, const QString& data)
{
    int delivered = 0;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const QString& token : registeredTokens()) {
        PushMessage m;
        m.message = message;
        m.data = data;
        m.time = time;
        // The next id the device does not hold yet.
        bool added = false;
        for (int attempt = 0; attempt < 1000 && !added; ++attempt) {
            m.id = d->nextId++;
            m.pushId = QStringLiteral("N%1%2").arg(time).arg(m.id);
            added = d->push.addMessage(token, m);
        }
        if (!added)
            return -1;
        d->devices.value(token)->write(
            line({{QStringLiteral("notification"), QJsonValue::Null}, {QStringLiteral("alert"), message}}));
        qCInfo(lcNotify).noquote()
            << QStringLiteral("notify: message %1 added for %2, notified").arg(m.id).arg(shortToken(token));
        ++delivered;
    }
    return delivered;
}

int NotificationRelay::postPayload(const QJsonObject& payload, const QString& alert)
{
    int delivered = 0;
    for (const QString& token : registeredTokens()) {
        d->devices.value(token)->write(
            line({{QStringLiteral("notification"), payload}, {QStringLiteral("alert"), alert}}));
        qCInfo(lcNotify).noquote() << QStringLiteral("notify: payload sent to %1").arg(shortToken(token));
        ++delivered;
    }
    return delivered;
}

std::optional<int> postToRelay(const QHostAddress& address, quint16 port, const QString& token,
                               const QJsonObject& post, int timeoutMs, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<int> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(timeoutMs))
        return fail(QStringLiteral("no notification service at %1:%2 (%3); is the stand-in running?")
                        .arg(address.toString())
                        .arg(port)
                        .arg(socket.errorString()));
    socket.write(line({{QStringLiteral("token"), token}, {QStringLiteral("post"), post}}));
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
        if (answer.size() > NotificationRelay::kMaxLineBytes)
            break;
    }
    const QJsonObject reply = QJsonDocument::fromJson(answer.left(answer.indexOf('\n'))).object();
    if (reply.contains(QStringLiteral("delivered")))
        return reply.value(QStringLiteral("delivered")).toInt();
    if (reply.contains(QStringLiteral("error")))
        return fail(reply.value(QStringLiteral("error")).toString());
    return fail(QStringLiteral("no answer from the notification service"));
}

} // namespace hc::localservice
