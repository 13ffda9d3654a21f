// The stand-in's notification service keeps the app's notifications to the holder of its token: a
// device registers only after the hello and with the proof made under that token at the service's
// own endpoint for its device token, once per connection, and only registered devices receive
// posts. A connection that does not register in time is closed, and one peer address holds only a
// few connections. The app's side (which checks the service's proof) is tested in
// tests/platform/tst_desktop_remote_notifications.cpp.
#include "localservice/NotificationRelay.h"
#include "localservice/PushServer.h"
#include "platform/NotificationHandshake.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace hc;
using namespace hc::localservice;

namespace {

// A client of the relay on loopback that collects the lines it receives.
class RelayClient
{
public:
    explicit RelayClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            buffer += socket.readAll();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                lines.append(QJsonDocument::fromJson(buffer.left(end)).object());
                buffer.remove(0, end + 1);
            }
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QJsonObject& object)
    {
        socket.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }
    // Waits for the next line; an empty object when none came.
    QJsonObject next()
    {
        if (!QTest::qWaitFor([this] { return !lines.isEmpty(); }, 5000))
            return {};
        return lines.takeFirst();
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

    // One peer address holds at most kMaxConnectionsPerPeer connections: one more is told so and
    // closed at once; when one of them ends, a new one is served again.
    void aPeerHoldsFewConnections()
    {
        PushServer push(PushServerFixture{});
        NotificationRelay relay(push);
        QString why;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &why), qPrintable(why));
        std::vector<std::unique_ptr<RelayClient>> open;
        for (int i = 0; i < NotificationRelay::kMaxConnectionsPerPeer; ++i) {
            open.push_back(std::make_unique<RelayClient>(relay.port()));
            QVERIFY(open.back()->socket.waitForConnected(5000));
            QVERIFY(notification::isHexText(sayHello(*open.back()).relay)); // served
        }

        RelayClient crowded(relay.port());
        QCOMPARE(crowded.next(),
                 (QJsonObject{{QStringLiteral("error"), QStringLiteral("too many connections")}}));
        QTRY_COMPARE(crowded.socket.state(), QAbstractSocket::UnconnectedState);

        // The relay ends one of them itself (a line that is not an object), so it knows it is gone.
        open.front()->socket.write("[1]\n");
        QTRY_COMPARE(open.front()->socket.state(), QAbstractSocket::UnconnectedState);
        RelayClient next(relay.port());
        QVERIFY(next.socket.waitForConnected(5000));
        QVERIFY(notification::isHexText(sayHello(next).relay));
    }
};

QTEST_GUILESS_MAIN(TestNotificationRelay)
#include "tst_notification_relay.moc"
