// The stand-in's notification service keeps the app's notifications to the holder of its token: a
// device registers only after the hello and with the proof made under that token at the service's
// own endpoint for its device token, once per connection, and only registered devices receive
// posts. A connection that does not register in time is closed, and connections that have not
// registered are capped per peer address and in all, by closing the oldest of them, so that who merely
// holds them open cannot keep the app or a post out. The app's side (which checks the service's proof) is
// tested in tests/platform/tst_desktop_remote_notifications.cpp.
#include "localservice/LocalService.h"
#include "localservice/NotificationRelay.h"
#include "localservice/PushServer.h"
#include "platform/NotificationHandshake.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using namespace hc;
using namespace hc::localservice;

namespace {

// A client of the relay on loopback (from the address from) that collects the lines it receives.
class RelayClient
{
public:
    explicit RelayClient(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            buffer += socket.readAll();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                lines.append(QJsonDocument::fromJson(buffer.left(end)).object());
                buffer.remove(0, end + 1);
            }
        });
        if (!socket.bind(from))
            qWarning("cannot bind a client to %s", qPrintable(from.toString()));
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QJsonObject& object)
    {
        socket.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }
    // Waits for the next line; an empty object when none came.
    QJsonObject next()
    {
        QSignalSpy received(&socket, &QTcpSocket::readyRead);
        while (lines.isEmpty() && received.wait(5000)) {
        }
        return lines.isEmpty() ? QJsonObject{} : lines.takeFirst();
    }
    QString endpoint() const { return notification::endpointText(socket.peerAddress(), socket.peerPort()); }

    QTcpSocket socket;
    QByteArray buffer;
    QList<QJsonObject> lines;
};

QString relayDeviceToken(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// The nonces of a hello answered on a client.
struct RelayNonces
{
    QString device;
    QString relay; // "" when no challenge came
};

RelayNonces sayHello(RelayClient& client)
{
    RelayNonces nonces{notification::randomHexText(), QString()};
    client.send({{QStringLiteral("hello"), nonces.device}});
    nonces.relay = client.next().value(QStringLiteral("challenge")).toString();
    return nonces;
}

// A registration of deviceToken with the device's proof, under token, for provedToken.
QJsonObject relayRegistration(const RelayClient& client, const RelayNonces& nonces, const QString& token,
                              const QString& deviceToken, const QString& provedToken)
{
    return {{QStringLiteral("register"), deviceToken},
            {QStringLiteral("proof"),
             notification::deviceProof(token, client.endpoint(), nonces.device, nonces.relay, provedToken)}};
}

// Says hello and registers deviceToken with the right proof: true when the relay answers so.
bool registerDevice(RelayClient& client, const QString& token, const QString& deviceToken)
{
    const RelayNonces nonces = sayHello(client);
    client.send(relayRegistration(client, nonces, token, deviceToken, deviceToken));
    return client.next() == QJsonObject{{QStringLiteral("registered"), true}};
}

// Opens connections to port from the address from, one at a time, until count of those in held
// are open; true when the relay served each one (it answered its hello).
bool holdConnections(std::vector<std::unique_ptr<RelayClient>>& held, quint16 port, qsizetype count,
                     const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
{
    std::erase_if(
        held, [](const auto& client) { return client->socket.state() == QAbstractSocket::UnconnectedState; });
    while (qsizetype(held.size()) < count) {
        held.push_back(std::make_unique<RelayClient>(port, from));
        if (!notification::isHexText(sayHello(*held.back()).relay))
            return false;
    }
    return true;
}

// Posts a message to the relay on this port with `localservice --post-message`'s call, from a thread
// of its own (the relay answers in this one); the number of devices, or nullopt.
std::optional<int> postFromAnotherThread(quint16 port, const QString& token)
{
    std::optional<int> delivered;
    QString error;
    QThread* poster = QThread::create([&] {
        const QJsonObject post{{QStringLiteral("message"), QStringLiteral("안내")},
                               {QStringLiteral("data"), QStringLiteral("008^알림^^^^^^^^^^01^^")}};
        delivered = postToRelay(QHostAddress::LocalHost, port, token, post, 5000, &error);
    });
    poster->start();
    if (!QTest::qWaitFor([poster] { return poster->isFinished(); }, 20000))
        qWarning("the poster did not end within 20 s");
    poster->wait();
    delete poster;
    if (!delivered)
        qWarning("the post failed: %s", qPrintable(error));
    return delivered;
}

const QJsonObject kTooMany{{QStringLiteral("error"), QStringLiteral("too many connections")}};

} // namespace

class TestNotificationRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Who does not hold the relay's token (an older app, another user, a program that passes the
    // bytes on from another listener, one that sends back the relay's own proof), or proves it for
    // another device token than the one it registers, is not registered and gets nothing of the
    // owner's posts; the owner's device still gets them.
    void onlyTheTokensHolderRegistersAndReceives_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("error");
        QTest::newRow("no hello (an older app)") << "no hello"
                                                 << "needs the stand-in's token";
        QTest::newRow("proof under another token") << "other token"
                                                   << "wrong proof";
        QTest::newRow("proof for another endpoint") << "other endpoint"
                                                    << "wrong proof";
        QTest::newRow("the relay's own proof sent back") << "reflected"
                                                         << "wrong proof";
        QTest::newRow("no proof") << "no proof"
                                  << "wrong proof";
        QTest::newRow("the proof for another device token") << "other device token"
                                                            << "wrong proof";
    }
    void onlyTheTokensHolderRegistersAndReceives()
    {
        QFETCH(QString, how);
        QFETCH(QString, error);
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        const QString token = relay.postToken();

        // The owner's device: hello, the relay's proof checked, then the registration.
        RelayClient owner(relay.port());
        QVERIFY(owner.socket.waitForConnected(5000));
        const QString ownerNonce = notification::randomHexText();
        owner.send({{QStringLiteral("hello"), ownerNonce}});
        const QJsonObject challenge = owner.next();
        const QString relayNonce = challenge.value(QStringLiteral("challenge")).toString();
        QCOMPARE(challenge.value(QStringLiteral("proof")).toString(),
                 notification::serviceProof(token, owner.endpoint(), ownerNonce, relayNonce));
        owner.send(relayRegistration(owner, {ownerNonce, relayNonce}, token, relayDeviceToken('a'),
                                     relayDeviceToken('a')));
        QCOMPARE(owner.next(), (QJsonObject{{QStringLiteral("registered"), true}}));

        // The other one.
        RelayClient stranger(relay.port());
        QVERIFY(stranger.socket.waitForConnected(5000));
        QJsonObject request{{QStringLiteral("register"), relayDeviceToken('b')}};
        if (how != QLatin1String("no hello")) {
            const QString nonce = notification::randomHexText();
            stranger.send({{QStringLiteral("hello"), nonce}});
            const QJsonObject answer = stranger.next();
            const QString theirs = answer.value(QStringLiteral("challenge")).toString();
            QVERIFY(notification::isHexText(theirs));
            const QString otherToken = QString(64, u'0');
            const QString b = relayDeviceToken('b');
            if (how == QLatin1String("other token"))
                request.insert(QStringLiteral("proof"),
                               notification::deviceProof(otherToken, stranger.endpoint(), nonce, theirs, b));
            else if (how == QLatin1String("other endpoint"))
                request.insert(
                    QStringLiteral("proof"),
                    notification::deviceProof(token, QStringLiteral("127.0.0.1:1"), nonce, theirs, b));
            else if (how == QLatin1String("reflected"))
                request.insert(QStringLiteral("proof"), answer.value(QStringLiteral("proof")));
            else if (how == QLatin1String("other device token"))
                request.insert(QStringLiteral("proof"),
                               notification::deviceProof(token, stranger.endpoint(), nonce, theirs,
                                                         relayDeviceToken('c')));
        }
        stranger.send(request);
        const QJsonObject refused = stranger.next();
        QVERIFY2(refused.value(QStringLiteral("error")).toString().contains(error),
                 qPrintable(QJsonDocument(refused).toJson()));
        QTRY_COMPARE(stranger.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(relay.registeredTokens(), QStringList{relayDeviceToken('a')});

        // A post reaches the owner's device only; nothing is held for the other token.
        QCOMPARE(relay.postMessage(QStringLiteral("안내"), QStringLiteral("008^알림^^^^^^^^^^01^^")), 1);
        const QJsonObject notified = owner.next();
        QCOMPARE(notified.value(QStringLiteral("alert")).toString(), QStringLiteral("안내"));
        QVERIFY(push.messages(relayDeviceToken('b')).isEmpty());
        QCOMPARE(push.messages(relayDeviceToken('a')).size(), 1);
        QVERIFY(stranger.lines.isEmpty());
    }
    // A connection registers one device token: a second registration on it, with a proof for its
    // own token, is refused and the connection closed; the token is not registered.
    void aConnectionRegistersOnce_data()
    {
        QTest::addColumn<char>("second"); // the second registration's device token
        QTest::newRow("another device token") << 'b';
        QTest::newRow("the same device token") << 'a';
    }
    void aConnectionRegistersOnce()
    {
        QFETCH(char, second);
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        RelayClient device(relay.port());
        QVERIFY(device.socket.waitForConnected(5000));
        const RelayNonces nonces = sayHello(device);
        QVERIFY(notification::isHexText(nonces.relay));
        device.send(relayRegistration(device, nonces, relay.postToken(), relayDeviceToken('a'),
                                      relayDeviceToken('a')));
        QCOMPARE(device.next(), (QJsonObject{{QStringLiteral("registered"), true}}));
        QSignalSpy registered(&relay, &NotificationRelay::deviceRegistered);

        device.send(relayRegistration(device, nonces, relay.postToken(), relayDeviceToken(second),
                                      relayDeviceToken(second)));
        const QJsonObject refused = device.next();
        QVERIFY2(
            refused.value(QStringLiteral("error")).toString().contains(QStringLiteral("one registration")),
            qPrintable(QJsonDocument(refused).toJson()));
        QTRY_COMPARE(device.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(registered.isEmpty());
        QCOMPARE(relay.registeredTokens(), QStringList{});
        QCOMPARE(relay.postMessage(QStringLiteral("안내"), QStringLiteral("008^알림^^^^^^^^^^01^^")), 0);
        QVERIFY(push.messages(relayDeviceToken(second)).isEmpty());
    }

    // A connection that has not registered within the deadline is closed, whatever it sent (nothing,
    // half a line, a hello); a device that registered in time stays and receives posts.
    void aConnectionThatDoesNotRegisterInTimeIsClosed()
    {
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        // Long enough for a handshake on loopback, short enough not to hold the test up.
        relay.setProofDeadline(std::chrono::milliseconds(400));
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        RelayClient device(relay.port());
        QVERIFY(device.socket.waitForConnected(5000));
        const RelayNonces nonces = sayHello(device);
        device.send(relayRegistration(device, nonces, relay.postToken(), relayDeviceToken('a'),
                                      relayDeviceToken('a')));
        QCOMPARE(device.next(), (QJsonObject{{QStringLiteral("registered"), true}}));

        // Accepted after the device, so their deadlines end after the device's.
        const QList<QByteArray> sent{QByteArray(), QByteArray(1000, ' ') + "{\"hello\":\"",
                                     QByteArray("{\"hello\":\"") + notification::randomHexText().toLatin1() +
                                         "\"}\n"};
        std::vector<std::unique_ptr<RelayClient>> idle;
        for (const QByteArray& bytes : sent) {
            idle.push_back(std::make_unique<RelayClient>(relay.port()));
            QVERIFY(idle.back()->socket.waitForConnected(5000));
            idle.back()->socket.write(bytes);
        }
        for (const auto& client : idle)
            QTRY_COMPARE_WITH_TIMEOUT(client->socket.state(), QAbstractSocket::UnconnectedState, 10000);

        QCOMPARE(device.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(relay.registeredTokens(), QStringList{relayDeviceToken('a')});
        QCOMPARE(relay.postMessage(QStringLiteral("안내"), QStringLiteral("008^알림^^^^^^^^^^01^^")), 1);
        QCOMPARE(device.next().value(QStringLiteral("alert")).toString(), QStringLiteral("안내"));
    }

    // Who holds the unproven connections one peer address may have (the app's: every local client
    // connects from 127.0.0.1), opening another as soon as one is closed, keeps neither the app nor
    // the owner's post out: each newcomer closes the oldest unproven connection of that address. A
    // registered device is not closed to make room.
    void unprovenConnectionsDoNotKeepTheAppOut()
    {
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        relay.setProofDeadline(std::chrono::minutes(10)); // no connection here ends by it
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        const QString token = relay.postToken();
        std::vector<std::unique_ptr<RelayClient>> held;
        QVERIFY(holdConnections(held, relay.port(), NotificationRelay::kMaxUnprovenPerPeer));

        RelayClient app(relay.port());
        QVERIFY(registerDevice(app, token, relayDeviceToken('a')));
        QCOMPARE(held.front()->next(), kTooMany); // the oldest made room
        QTRY_COMPARE(held.front()->socket.state(), QAbstractSocket::UnconnectedState);
        for (std::size_t i = 1; i < held.size(); ++i)
            QCOMPARE(held.at(i)->socket.state(), QAbstractSocket::ConnectedState);

        // The registered app counts against no cap: as many new unproven connections close all the
        // earlier ones but not the app, now the oldest from its address; nor does the post's
        // connection, which comes from there too and closes the oldest of the new ones.
        std::vector<std::unique_ptr<RelayClient>> more;
        QVERIFY(holdConnections(more, relay.port(), NotificationRelay::kMaxUnprovenPerPeer));
        for (const auto& client : held)
            QTRY_COMPARE(client->socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(postFromAnotherThread(relay.port(), token), 1);
        QCOMPARE(app.next().value(QStringLiteral("alert")).toString(), QStringLiteral("안내"));
        QCOMPARE(app.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(more.front()->next(), kTooMany);
        QCOMPARE(relay.registeredTokens(), QStringList{relayDeviceToken('a')});
    }

    // Unproven connections from many addresses (a local process may take any 127.0.0.0/8 address)
    // stay within the cap over all addresses: each newcomer past it closes the oldest. A registered
    // device is not closed to make room.
    void unprovenConnectionsStayWithinTheTotalCap_data()
    {
        QTest::addColumn<int>("cap");
        QTest::newRow("the default cap") << int(NotificationRelay::kMaxUnproven);
        QTest::newRow("a cap set lower") << 5;
    }
    void unprovenConnectionsStayWithinTheTotalCap()
    {
        QFETCH(int, cap);
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        relay.setProofDeadline(std::chrono::minutes(10));
        if (cap != NotificationRelay::kMaxUnproven)
            relay.setMaxUnprovenConnections(cap);
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        RelayClient device(relay.port());
        QVERIFY(registerDevice(device, relay.postToken(), relayDeviceToken('a')));

        // One connection from each address, so that no address reaches its own cap.
        const int past = 3;
        std::vector<std::unique_ptr<RelayClient>> open;
        for (int i = 0; i < cap + past; ++i) {
            const QHostAddress from = ListenSpec::processLoopbackAddress(quint8(1 + i));
            std::vector<std::unique_ptr<RelayClient>> one;
            QVERIFY(holdConnections(one, relay.port(), 1, from));
            QCOMPARE(one.front()->socket.localAddress(), from);
            open.push_back(std::move(one.front()));
        }
        for (int i = 0; i < past; ++i) {
            QCOMPARE(open.at(i)->next(), kTooMany);
            QTRY_COMPARE(open.at(i)->socket.state(), QAbstractSocket::UnconnectedState);
        }
        for (std::size_t i = past; i < open.size(); ++i)
            QCOMPARE(open.at(i)->socket.state(), QAbstractSocket::ConnectedState);

        QCOMPARE(device.socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(relay.postMessage(QStringLiteral("안내"), QStringLiteral("008^알림^^^^^^^^^^01^^")), 1);
        QCOMPARE(device.next().value(QStringLiteral("alert")).toString(), QStringLiteral("안내"));
    }
};

QTEST_GUILESS_MAIN(TestNotificationRelay)
#include "tst_notification_relay.moc"
