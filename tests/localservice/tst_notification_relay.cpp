// The stand-in's notification service keeps the app's notifications to the holder of its token: a
// device registers only after the hello and with the proof made under that token at the service's
// own endpoint, and only registered devices receive posts. The app's side (which checks the
// service's proof) is tested in tests/platform/tst_desktop_remote_notifications.cpp.
#include "localservice/NotificationRelay.h"
#include "localservice/PushServer.h"
#include "platform/NotificationHandshake.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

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

} // namespace

class TestNotificationRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Who does not hold the relay's token (an older app, another user, a program that passes the
    // bytes on from another listener, one that sends back the relay's own proof) is not registered
    // and gets nothing of the owner's posts; the owner's device still gets them.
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
                 notification::handshakeProof(notification::ProofRole::Service, token, owner.endpoint(),
                                              ownerNonce, relayNonce));
        owner.send({{QStringLiteral("register"), relayDeviceToken('a')},
                    {QStringLiteral("proof"),
                     notification::handshakeProof(notification::ProofRole::Device, token, owner.endpoint(),
                                                  ownerNonce, relayNonce)}});
        QCOMPARE(owner.next(), (QJsonObject{{QStringLiteral("registered"), true}}));

        // The other one.
        RelayClient stranger(relay.port());
        QVERIFY(stranger.socket.waitForConnected(5000));
        QJsonObject registration{{QStringLiteral("register"), relayDeviceToken('b')}};
        if (how != QLatin1String("no hello")) {
            const QString nonce = notification::randomHexText();
            stranger.send({{QStringLiteral("hello"), nonce}});
            const QJsonObject answer = stranger.next();
            const QString theirs = answer.value(QStringLiteral("challenge")).toString();
            QVERIFY(notification::isHexText(theirs));
            const QString otherToken = QString(64, u'0');
            if (how == QLatin1String("other token"))
                registration.insert(QStringLiteral("proof"),
                                    notification::handshakeProof(notification::ProofRole::Device, otherToken,
                                                                 stranger.endpoint(), nonce, theirs));
            else if (how == QLatin1String("other endpoint"))
                registration.insert(QStringLiteral("proof"),
                                    notification::handshakeProof(notification::ProofRole::Device, token,
                                                                 QStringLiteral("127.0.0.1:1"), nonce,
                                                                 theirs));
            else if (how == QLatin1String("reflected"))
                registration.insert(QStringLiteral("proof"), answer.value(QStringLiteral("proof")));
        }
        stranger.send(registration);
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
};

QTEST_GUILESS_MAIN(TestNotificationRelay)
#include "tst_notification_relay.moc"
