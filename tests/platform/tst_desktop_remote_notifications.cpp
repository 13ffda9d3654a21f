// The desktop's remote notifications against the stand-in's notification service: the token per
// install, registration with the service, messages and payloads delivered as notifications with
// and without a dictionary, the desktop notice while the app is not in front, a service that
// answers garbage or goes away, and one that cannot prove it holds the service's token.
#include "localservice/NotificationRelay.h"
#include "localservice/PushServer.h"
#include "platform/DesktopNotice.h"
#include "platform/DesktopRemoteNotifications.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/NotificationHandshake.h"
#include "platform/PrivateFile.h"
#include "platform/fake/FakeSettingsStore.h"
#include "support/PlatformLogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace hc;
using namespace std::chrono_literals;

namespace {

// Drives DesktopRemoteNotifications through its whole path within one event loop. A fake settings
// store holds the device token, and either a local PushServer with its NotificationRelay or a bare
// QTcpServer acts as the service. RecordingNotice and the Received lists filled by recordInto
// capture what the app shows and hands on. Each test builds Options, sets handlers before
// registerForRemoteNotifications, then waits with QTRY_* because every result arrives later
// through events. answerHello and onEveryLine let a raw socket speak the line-per-JSON-object
// handshake, so a test can make the listener prove the token or fail to. Tests that change
// HC_NOTIFICATION_SERVICE or HiddenConfig restore or reset them before their checks.
class RecordingNotice : public DesktopNotice
{
public:
    // Returns true so the app treats every notice as shown, and stores "title: body" so one
    // QStringList comparison checks both parts.
    bool show(const QString& title, const QString& body) override
    {
        shown.append(title + QStringLiteral(": ") + body);
        return true;
    }
    // Notices in the order shown; tests compare its size to prove that no notice was added while
    // the app was in front.
    QStringList shown;
};

// What the handlers received, in arrival order; a notification entry is nullopt when it was
// delivered without a dictionary.
struct Received
{
    QStringList tokens;
    QStringList failures;
    QList<std::optional<QVariantMap>> notifications;
};

// The three lambdas fill Handlers in its member order and capture r by reference, so r must
// outlive every delivery. The completion is called at once when given, so the app never waits on
// the test.
RemoteNotifications::Handlers recordInto(Received& r)
{
    return {
        [&r](const QString& token) { r.tokens.append(token); },
        [&r](const QString& error) { r.failures.append(error); },
        [&r](const std::optional<QVariantMap>& userInfo, std::function<void()> completion) {
            r.notifications.append(userInfo);
            if (completion)
                completion();
        },
    };
}

// Posts to the relay on this port from a thread of its own (the relay answers in this one, which
// keeps running its events meanwhile); the number of devices, or nullopt and *error.
std::optional<int> postFromAnotherThread(quint16 port, const QString& token, const QJsonObject& post,
                                         QString* error)
{
    // Written by the poster thread and read only after wait() has joined it, so the two accesses
    // never overlap.
    std::optional<int> delivered;
    // The lambda captures port, token, post and error by reference; that is valid only because
    // this function does not return before the thread ends.
    QThread* poster = QThread::create([&] {
        delivered = localservice::postToRelay(QHostAddress::LocalHost, port, token, post, 5000, error);
    });
    poster->start();
    // qWaitFor keeps this thread's events running while it waits. The relay answers on this
    // thread, so a plain blocking wait would stall it until postToRelay's 5000 ms timeout.
    if (!QTest::qWaitFor([poster] { return poster->isFinished(); }, 20000))
        qWarning("the poster did not end within 20 s");
    // Waits even after the warning, because a QThread must not be deleted while it is still
    // running.
    poster->wait();
    // QThread::create hands the object to the caller, so it is freed here.
    delete poster;
    return delivered;
}

// Turns the token's description into the plain hex that is stored and sent; for example "<0a1b2c3d
// 4e5f6a7b>" becomes "0a1b2c3d4e5f6a7b".
QString hexOf(const QString& description)
{
    QString hex = description;
    hex.remove(u'<').remove(u'>').remove(u' ');
    return hex;
}

// Writes the service's token where the app reads it (mode 0600); answers the file's path.
QString writeServiceTokenFile(const QTemporaryDir& dir, const QString& token)
{
    // Uses the class's file name so that optionsFromEnvironment(dir) resolves to the same path;
    // theLocatorNamesTheService compares the two.
    const QString path = dir.filePath(DesktopRemoteNotifications::kServiceTokenFileName);
    QString error;
    // A failed write only warns; the test goes on and fails at its later checks.
    if (!writePrivateFileAtomically(path, token.toLatin1() + '\n', &error))
        qWarning("%s", qPrintable(error));
    return path;
}

QByteArray serviceLine(const QJsonObject& object)
{
    // One compact JSON object ended by a newline, the framing that onEveryLine splits on.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Answers the app's hello line as the service does: a nonce and the service's proof under token at
// endpoint (the socket's own when empty).
void answerHello(QTcpSocket* socket, const QByteArray& hello, const QString& token,
                 const QString& endpoint = QString())
{
    // The device's nonce is the "hello" member of the app's line; it is empty when the line is not
    // a JSON object with that member.
    const QString deviceNonce =
        QJsonDocument::fromJson(hello).object().value(QStringLiteral("hello")).toString();
    // A fresh service nonce for every answer, so a proof from one connection cannot be replayed on
    // another.
    const QString nonce = notification::randomHexText();
    // By default the proof names the address and port the app connected to; passing another
    // endpoint binds the proof to the wrong place.
    const QString at = endpoint.isEmpty()
                           ? notification::endpointText(socket->localAddress(), socket->localPort())
                           : endpoint;
    // The proof covers the token, the endpoint and both nonces, which is what the app checks
    // before it sends its device token.
    socket->write(
        serviceLine({{QStringLiteral("challenge"), nonce},
                     {QStringLiteral("proof"), notification::serviceProof(token, at, deviceNonce, nonce)}}));
}

// Calls onLine for every complete line the socket receives.
void onEveryLine(QTcpSocket* socket, std::function<void(const QByteArray&)> onLine)
{
    // Shared so that the buffer lives as long as the connection and keeps a partial line between
    // readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    // Uses the socket as context, so the connection is dropped when the socket is destroyed.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, onLine] {
        *buffer += socket->readAll();
        qsizetype end;
        // Loops because one read may bring several lines. The newline is not part of the line, and
        // bytes after the last newline wait for the next read.
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QByteArray line = buffer->left(end);
            buffer->remove(0, end + 1);
            onLine(line);
        }
    });
}

} // namespace

class TestDesktopRemoteNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTokenIsMadeOncePerInstallAndKept()
    {
        // One shared store across the instances below, so a later instance reads what an earlier
        // one stored.
        auto settings = std::make_shared<fake::FakeSettingsStore>();
        DesktopRemoteNotifications::Options offline;
        // With no host no service is involved, so only the token path runs.
        offline.host.clear();
        Received first;
        {
            DesktopRemoteNotifications notifications(settings, offline);
            notifications.setHandlers(recordInto(first));
            notifications.registerForRemoteNotifications();
            QVERIFY(first.tokens.isEmpty()); // answered later, never from inside the call
            // The inner scope destroys the object once the token arrives; the stored token must
            // outlive it.
            QTRY_COMPARE(first.tokens.size(), 1);
        }
        // Eight groups of eight hex digits, 64 in all, inside angle brackets.
        QVERIFY(QRegularExpression(QStringLiteral("^<([0-9a-f]{8} ){7}[0-9a-f]{8}>$"))
                    .match(first.tokens[0])
                    .hasMatch());
        // The store keeps the description with brackets and spaces removed.
        QCOMPARE(settings->text(DesktopRemoteNotifications::kTokenKey).value_or(QString()),
                 hexOf(first.tokens[0]));

        Received again;
        DesktopRemoteNotifications later(settings, offline);
        later.setHandlers(recordInto(again));
        later.registerForRemoteNotifications();
        // A new instance on the same store answers the same token instead of making one.
        QTRY_COMPARE(again.tokens, first.tokens);

        // A damaged stored token is replaced; a token that cannot be stored fails the registration.
        settings->setText(DesktopRemoteNotifications::kTokenKey, QStringLiteral("../../etc"));
        Received replaced;
        DesktopRemoteNotifications other(settings, offline);
        other.setHandlers(recordInto(replaced));
        other.registerForRemoteNotifications();
        QTRY_COMPARE(replaced.tokens.size(), 1);
        QVERIFY(replaced.tokens[0] != first.tokens[0]);

        auto failing = std::make_shared<fake::FakeSettingsStore>();
        // Every write to this store fails, so the token cannot be kept: the failure handler runs
        // and no token is handed out.
        failing->failWrites(true);
        Received refused;
        DesktopRemoteNotifications unstored(failing, offline);
        unstored.setHandlers(recordInto(refused));
        unstored.registerForRemoteNotifications();
        QTRY_COMPARE(refused.failures, QStringList{QStringLiteral("the device token cannot be stored")});
        QVERIFY(refused.tokens.isEmpty());
    }

    void messagesAndPayloadsArriveAsNotifications()
    {
        localservice::PushServer push(localservice::PushServerFixture{});
        localservice::NotificationRelay relay(push);
        QString error;
        // Port 0 lets the system choose a free port; relay.port() reads it back.
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QTemporaryDir data;

        auto notice = std::make_shared<RecordingNotice>();
        bool active = false;
        DesktopRemoteNotifications::Options options;
        options.port = relay.port();
        // The file holds the relay's post token, the token the relay must prove it holds in the
        // handshake.
        options.tokenFile = writeServiceTokenFile(data, relay.postToken());
        options.notice = notice;
        // Captures active by reference so the test can put the app in front halfway through.
        options.appIsActive = [&active] { return active; };
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        Received received;
        notifications.setHandlers(recordInto(received));
        QSignalSpy registered(&notifications, &DesktopRemoteNotifications::registeredWithService);
        notifications.registerForRemoteNotifications();
        // Waits for registration to finish so that the relay knows the device before anything is
        // posted.
        QVERIFY(registered.wait());
        QTRY_COMPARE(received.tokens.size(), 1);
        const QString token = hexOf(received.tokens[0]);
        // The relay registered the hex form of the token.
        QCOMPARE(relay.registeredTokens(), QStringList{token});

        // A message: held by the push server for the device, notified without a dictionary, and
        // shown on the desktop while the app is not in front.
        const QString record = QStringLiteral("008^알림^^^^^^^^^^01^^");
        // postMessage answers the number of devices reached; one app is registered.
        QCOMPARE(relay.postMessage(QStringLiteral("점검 안내"), record), 1);
        QTRY_COMPARE(received.notifications.size(), 1);
        QCOMPARE(received.notifications[0], std::nullopt);
        // The app is not in front, so the desktop notice shows the application name as title and
        // the message as body.
        QCOMPARE(notice->shown,
                 QStringList{QCoreApplication::applicationName() + QStringLiteral(": 점검 안내")});
        // The push server keeps the record for the device's token, unchanged.
        const QList<localservice::PushMessage> held = push.messages(token);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held[0].data, record);

        // A payload while the app is in front: delivered with its dictionary, no desktop notice.
        active = true;
        const QJsonObject payload{
            {QStringLiteral("aps"), QJsonObject{{QStringLiteral("alert"), QStringLiteral("공지")}}},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("Type"), QStringLiteral("006")}}}};
        QCOMPARE(relay.postPayload(payload, QStringLiteral("공지")), 1);
        QTRY_COMPARE(received.notifications.size(), 2);
        QVERIFY(received.notifications[1].has_value());
        QCOMPARE(
            received.notifications[1]->value(QStringLiteral("data")).toMap().value(QStringLiteral("Type")),
            QVariant(QStringLiteral("006")));
        // Still only the notice from the first message.
        QCOMPARE(notice->shown.size(), 1);

        // The poster's side: a post reaches the registered app; a post without its members is refused.
        std::optional<int> delivered = postFromAnotherThread(
            relay.port(), relay.postToken(),
            {{QStringLiteral("message"), QStringLiteral("두 번째")}, {QStringLiteral("data"), record}},
            &error);
        // The post from another thread reached the one registered device and was held as the
        // second message.
        QCOMPARE(delivered, std::optional<int>(1));
        QTRY_COMPARE(received.notifications.size(), 3);
        QCOMPARE(push.messages(token).size(), 2);

        delivered = postFromAnotherThread(relay.port(), relay.postToken(),
                                          {{QStringLiteral("message"), QStringLiteral("x")}}, &error);
        // The post has a message but no data member, so the relay refuses it and names what it
        // needs.
        QCOMPARE(delivered, std::nullopt);
        QVERIFY2(error.contains(QStringLiteral("needs")), qPrintable(error));

        // Without the relay's token (none, another, a part of it) a post is refused: nothing is
        // held for the device and nothing notified.
        const QString token64 = relay.postToken();
        // An empty token, 64 zeros, and the relay's token minus its last character; a prefix of
        // the right token must not pass either.
        for (const QString& given : {QString(), QString(64, u'0'), token64.left(63)}) {
            delivered = postFromAnotherThread(
                relay.port(), given,
                {{QStringLiteral("message"), QStringLiteral("가짜")}, {QStringLiteral("data"), record}},
                &error);
            QCOMPARE(delivered, std::nullopt);
            QVERIFY2(error.contains(QStringLiteral("token")), qPrintable(error));
        }
        // Counts are the same as before the loop, so none of the refused posts left a trace.
        QCOMPARE(push.messages(token).size(), 2);
        QCOMPARE(received.notifications.size(), 3);
    }

    // The app's locator names where the service is at each attempt; a service named by the
    // environment is kept whatever the locator says.
    void theLocatorNamesTheService()
    {
        localservice::PushServer push(localservice::PushServerFixture{});
        localservice::NotificationRelay relay(push);
        QString error;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        DesktopRemoteNotifications::Options options;
        // A documentation-range address on port 1; nothing answers there, so success shows the
        // locator's address was used.
        options.host = QStringLiteral("192.0.2.1"); // not asked while a locator answers
        options.port = 1;
        // A short interval lets three attempts fit inside QTRY's default wait.
        options.reconnectInterval = 10ms;
        options.notice = std::make_shared<RecordingNotice>();
        QTemporaryDir data;
        options.tokenFile = writeServiceTokenFile(data, relay.postToken());
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        int asked = 0;
        notifications.setServiceLocator([&]() -> std::optional<DesktopRemoteNotifications::Address> {
            // Unknown on the first two attempts. asked == 3 afterwards shows the locator is asked
            // once per attempt and no more after success.
            if (++asked < 3)
                return std::nullopt; // not known yet: asked again later
            return DesktopRemoteNotifications::Address{QStringLiteral("127.0.0.1"), relay.port()};
        });
        Received received;
        notifications.setHandlers(recordInto(received));
        notifications.registerForRemoteNotifications();
        QTRY_VERIFY(notifications.isRegisteredWithService());
        QCOMPARE(asked, 3);

        qputenv("HC_NOTIFICATION_SERVICE", QByteArray("127.0.0.1:") + QByteArray::number(relay.port()));
        // Reading options from a folder derives tokenFile from it and marks the service as named
        // by the environment.
        DesktopRemoteNotifications::Options named =
            DesktopRemoteNotifications::optionsFromEnvironment(data.path());
        // Unset at once, so later tests do not see it.
        qunsetenv("HC_NOTIFICATION_SERVICE");
        QVERIFY(named.named);
        QCOMPARE(named.tokenFile, options.tokenFile);
        // Fields the environment does not give are set by hand.
        named.reconnectInterval = 10ms;
        named.notice = options.notice;
        DesktopRemoteNotifications fixed(std::make_shared<fake::FakeSettingsStore>(), named);
        bool locatorAsked = false;
        fixed.setServiceLocator([&]() -> std::optional<DesktopRemoteNotifications::Address> {
            locatorAsked = true;
            return std::nullopt;
        });
        fixed.registerForRemoteNotifications();
        QTRY_VERIFY(fixed.isRegisteredWithService());
        // A named service is used as it is, and the locator is never consulted.
        QVERIFY(!locatorAsked);
    }

    void aServiceThatAnswersGarbageOrGoesAwayIsConnectedAgain()
    {
        // A service that answers garbage to the first connection, then behaves.
        const QString token = notification::randomHexText();
        QTcpServer service;
        QVERIFY(service.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&service, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = service.nextPendingConnection();
            ++connections;
            // The first connection gets malformed JSON, the second a line longer than
            // kMaxLineBytes with no newline; the app must drop each and connect again.
            if (connections == 1) {
                socket->write("{not json\n");
            } else if (connections == 2) {
                socket->write(QByteArray(DesktopRemoteNotifications::kMaxLineBytes + 10, 'x'));
            } else {
                // The third connection behaves: it answers the hello honestly and replies to any
                // other line with a registration and two notification lines.
                onEveryLine(socket, [socket, token](const QByteArray& line) {
                    if (line.contains("\"hello\""))
                        answerHello(socket, line, token);
                    else
                        socket->write(
                            "{\"registered\":true}\n{\"notification\":7}\n{\"notification\":null}\n");
                });
            }
        });
        QTemporaryDir data;
        DesktopRemoteNotifications::Options options;
        options.port = service.serverPort();
        options.reconnectInterval = 10ms;
        options.notice = std::make_shared<RecordingNotice>();
        options.tokenFile = writeServiceTokenFile(data, token);
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        Received received;
        notifications.setHandlers(recordInto(received));
        notifications.registerForRemoteNotifications();
        // Three connections show that each bad answer led to a new one.
        QTRY_COMPARE(connections, 3);
        QTRY_VERIFY(notifications.isRegisteredWithService());
        // The number is not a notification; the null is one without a dictionary.
        QTRY_COMPARE(received.notifications.size(), 1);
        QCOMPARE(received.notifications[0], std::nullopt);

        // The service goes away and comes back: the connection is made again.
        service.close();
        for (QTcpSocket* s : service.findChildren<QTcpSocket*>())
            s->abort();
        QTRY_VERIFY(!notifications.isRegisteredWithService());
        // Listening again on the same port, which the app keeps retrying because options.port is
        // fixed.
        QVERIFY(service.listen(QHostAddress::LocalHost, options.port));
        QTRY_VERIFY(notifications.isRegisteredWithService());
    }

    // Whatever listens on the service's port without proving that it holds the token of the app's
    // data folder (or when that file is missing or open to others) gets no device token, and
    // nothing it sends is shown or handed on; one log line says so however often it is tried.
    void aServiceThatCannotProveItGetsNoDeviceToken_data()
    {
        // Each row pairs a way of answering the hello with a state of the app's token file; no row
        // may lead to registration.
        QTest::addColumn<QString>("service"); // how the listener answers the hello
        QTest::addColumn<QString>("file");    // the app's token file
        QTest::newRow("proof under another token") << "other token"
                                                   << "0600";
        QTest::newRow("proof for another endpoint") << "other endpoint"
                                                    << "0600";
        QTest::newRow("no proof, registered at once") << "registered"
                                                      << "0600";
        QTest::newRow("an older service") << "older"
                                          << "0600";
        QTest::newRow("the app's own nonce sent back") << "echo"
                                                       << "0600";
        QTest::newRow("no token file") << "honest"
                                       << "missing";
        QTest::newRow("a token file others can read") << "honest"
                                                      << "0644";
        QTest::newRow("a token file holding another token") << "honest"
                                                            << "another";
    }
    void aServiceThatCannotProveItGetsNoDeviceToken()
    {
        QFETCH(QString, service);
        QFETCH(QString, file);
        // The token the honest answers prove; it is written to the file in the 0600 and 0644 rows.
        const QString token = notification::randomHexText();
        // A notification line sent after every answer; it must never reach the handlers or the
        // desktop.
        const QByteArray forged = serviceLine({{QStringLiteral("notification"), QJsonValue::Null},
                                               {QStringLiteral("alert"), QStringLiteral("가짜")}});
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        // Collects every line from the app, to check that the device token was never sent.
        QByteArray sent; // everything the app sent
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = listener.nextPendingConnection();
            ++connections;
            onEveryLine(socket, [&, socket](const QByteArray& line) {
                sent += line + '\n';
                // Only hello lines get an answer; anything else is only recorded.
                if (!line.contains("\"hello\""))
                    return;
                if (service == QLatin1String("other token"))
                    answerHello(socket, line, notification::randomHexText());
                else if (service == QLatin1String("other endpoint"))
                    answerHello(socket, line, token, QStringLiteral("127.0.0.1:1"));
                else if (service == QLatin1String("honest"))
                    answerHello(socket, line, token);
                else if (service == QLatin1String("registered"))
                    socket->write(serviceLine({{QStringLiteral("registered"), true}}));
                else if (service == QLatin1String("older"))
                    socket->write(
                        serviceLine({{QStringLiteral("error"), QStringLiteral("unknown request")}}));
                else if (service == QLatin1String("echo")) {
                    // Sends the app's own nonce back as both challenge and proof.
                    const QString nonce =
                        QJsonDocument::fromJson(line).object().value(QStringLiteral("hello")).toString();
                    socket->write(serviceLine(
                        {{QStringLiteral("challenge"), nonce}, {QStringLiteral("proof"), nonce}}));
                }
                // Every variant then claims registration and sends the forged line. In the honest
                // rows the proof is right, yet the app must still refuse because of its token
                // file.
                socket->write(serviceLine({{QStringLiteral("registered"), true}}) + forged);
            });
        });
        QTemporaryDir data;
        QString tokenFile = data.filePath(DesktopRemoteNotifications::kServiceTokenFileName);
        // In the "missing" row the path is left without a file.
        if (file == QLatin1String("0600") || file == QLatin1String("0644"))
            tokenFile = writeServiceTokenFile(data, token);
        else if (file == QLatin1String("another"))
            tokenFile = writeServiceTokenFile(data, notification::randomHexText());
        // Adds read access for group and others, so the file is no longer private.
        if (file == QLatin1String("0644"))
            QVERIFY(QFile::setPermissions(tokenFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));

        PlatformLogCapture log;
        auto notice = std::make_shared<RecordingNotice>();
        DesktopRemoteNotifications::Options options;
        options.port = listener.serverPort();
        options.reconnectInterval = 10ms;
        options.notice = notice;
        options.appIsActive = [] { return false; };
        options.tokenFile = tokenFile;
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        Received received;
        notifications.setHandlers(recordInto(received));
        notifications.registerForRemoteNotifications();
        // At least three connections show the app keeps retrying; the single log line below is
        // checked against those retries.
        QTRY_VERIFY(connections >= 3);
        // The device token is still handed to the app's handler even though it is never sent.
        QTRY_COMPARE(received.tokens.size(), 1);

        QVERIFY(!notifications.isRegisteredWithService());
        QVERIFY2(!sent.contains(hexOf(received.tokens[0]).toLatin1()), sent.constData());
        // No line the app sent mentions registering.
        QVERIFY2(!sent.contains("register"), sent.constData());
        QVERIFY(received.notifications.isEmpty());
        QVERIFY(notice->shown.isEmpty());
        // One log line however many attempts were made.
        QCOMPARE(log.count(QStringLiteral("no device token sent")), 1);
        // The service token never appears in the log.
        QVERIFY(!log.text().contains(token));
    }

    // A program that passes the bytes on between its own listener and the real service (which
    // answers with its proof for its own endpoint) does not get the app registered through it;
    // the app registers when it reaches the service itself.
    void aProgramPassingTheBytesOnIsNotTheService()
    {
        localservice::PushServer push(localservice::PushServerFixture{});
        localservice::NotificationRelay relay(push);
        QString error;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QTcpServer passer;
        QVERIFY(passer.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        QByteArray passed;
        connect(&passer, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* app = passer.nextPendingConnection();
            ++connections;
            // The onward socket is a child of the app's socket and is deleted with it.
            auto* onward = new QTcpSocket(app);
            onward->connectToHost(QHostAddress::LocalHost, relay.port());
            // Every byte from the app goes on to the relay and is kept in passed.
            connect(app, &QTcpSocket::readyRead, onward, [&, app, onward] {
                const QByteArray bytes = app->readAll();
                passed += bytes;
                onward->write(bytes);
            });
            connect(onward, &QTcpSocket::readyRead, app, [app, onward] { app->write(onward->readAll()); });
            // When the relay side closes, the app's side is closed too.
            connect(onward, &QTcpSocket::disconnected, app, &QTcpSocket::disconnectFromHost);
        });

        QTemporaryDir data;
        PlatformLogCapture log;
        DesktopRemoteNotifications::Options options;
        options.port = passer.serverPort();
        options.reconnectInterval = 10ms;
        options.notice = std::make_shared<RecordingNotice>();
        // The file holds the relay's real token, but the relay proves it for its own endpoint, not
        // for the passer's port the app connected to.
        options.tokenFile = writeServiceTokenFile(data, relay.postToken());
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        Received received;
        notifications.setHandlers(recordInto(received));
        notifications.registerForRemoteNotifications();
        QTRY_VERIFY(connections >= 3);
        QVERIFY(!notifications.isRegisteredWithService());
        QVERIFY(relay.registeredTokens().isEmpty());
        // The device token never passed through the other program.
        QVERIFY(!passed.contains(hexOf(received.tokens.value(0)).toLatin1()));
        QCOMPARE(log.count(QStringLiteral("no device token sent")), 1);
    }

    // The default port follows the hidden value "portOffset"; a port named in the environment is
    // taken as it is.
    void theServiceFromTheEnvironment_data()
    {
        // "-" means the variable is unset for that row.
        QTest::addColumn<QByteArray>("environment"); // "-": unset
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // The default port is 8700 plus the offset. A named port ignores the offset, and "off"
        // leaves the host empty while the port still moves.
        QTest::newRow("default") << QByteArray("-") << 0 << "127.0.0.1" << 8700;
        QTest::newRow("default, moved") << QByteArray("-") << 100 << "127.0.0.1" << 8800;
        QTest::newRow("named, not moved") << QByteArray("127.0.0.2:9000") << 100 << "127.0.0.2" << 9000;
        QTest::newRow("off") << QByteArray("off") << 100 << "" << 8800;
    }
    void theServiceFromTheEnvironment()
    {
        QFETCH(QByteArray, environment);
        QFETCH(int, offset);
        QFETCH(QString, host);
        QFETCH(int, port);
        // Saved so that the variable can be put back as it was.
        const QByteArray saved = qgetenv("HC_NOTIFICATION_SERVICE");
        const bool wasSet = qEnvironmentVariableIsSet("HC_NOTIFICATION_SERVICE");
        if (environment == "-")
            qunsetenv("HC_NOTIFICATION_SERVICE");
        else
            qputenv("HC_NOTIFICATION_SERVICE", environment);
        // The offset is given as a hidden string, as HiddenConfig reads its values.
        const HiddenConfig::LoadResult config =
            HiddenConfig::fromJson(QStringLiteral(R"({"portOffset": "%1"})")
                                       .arg(encodeHiddenString(QString::number(offset)))
                                       .toUtf8());
        QVERIFY2(config.config, qPrintable(config.error));
        HiddenConfig::install(*config.config);
        const DesktopRemoteNotifications::Options options =
            DesktopRemoteNotifications::optionsFromEnvironment();
        // Reset before the comparisons, so a failing comparison does not leave the offset
        // installed for later tests.
        HiddenConfig::resetToDefaults();
        if (wasSet)
            qputenv("HC_NOTIFICATION_SERVICE", saved);
        else
            qunsetenv("HC_NOTIFICATION_SERVICE");
        QCOMPARE(options.host, host);
        QCOMPARE(int(options.port), port);
    }
    // The line that says the service cannot be reached names the port tried: the default one
    // moved by the port offset, or the one the locator named.
    void anUnreachableServiceIsNamedWithItsPort_data()
    {
        QTest::addColumn<bool>("located");
        QTest::newRow("the default port, moved") << false;
        QTest::newRow("named by the locator") << true;
    }
    void anUnreachableServiceIsNamedWithItsPort()
    {
        QFETCH(bool, located);
        quint16 port = 0; // one nobody listens on: taken and let go
        {
            // The probe takes a free port and lets it go when it is destroyed at the end of this
            // scope.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // The offset that moves the default port onto the free one; with a default of 8700, port
        // 8750 gives offset 50.
        const int offset = port - DesktopRemoteNotifications::kDefaultPort;
        // Skipped when no allowed offset reaches the free port.
        if (offset < 0 || offset > HiddenConfig::kMaxPortOffset)
            QSKIP("the free port is not one the offset reaches");

        const QByteArray saved = qgetenv("HC_NOTIFICATION_SERVICE");
        const bool wasSet = qEnvironmentVariableIsSet("HC_NOTIFICATION_SERVICE");
        qunsetenv("HC_NOTIFICATION_SERVICE");
        // In the located row the offset stays 0, so the default port is not the free one and only
        // the locator can name it.
        const HiddenConfig::LoadResult config =
            HiddenConfig::fromJson(QStringLiteral(R"({"portOffset": "%1"})")
                                       .arg(encodeHiddenString(QString::number(located ? 0 : offset)))
                                       .toUtf8());
        QVERIFY2(config.config, qPrintable(config.error));
        HiddenConfig::install(*config.config);
        DesktopRemoteNotifications::Options options = DesktopRemoteNotifications::optionsFromEnvironment();
        HiddenConfig::resetToDefaults();
        // Restored only when it was set; otherwise it stays unset, as this test needs.
        if (wasSet)
            qputenv("HC_NOTIFICATION_SERVICE", saved);
        options.reconnectInterval = 10ms;
        options.notice = std::make_shared<RecordingNotice>();

        PlatformLogCapture log;
        DesktopRemoteNotifications notifications(std::make_shared<fake::FakeSettingsStore>(), options);
        if (located)
            notifications.setServiceLocator([port] {
                return std::optional(DesktopRemoteNotifications::Address{QStringLiteral("127.0.0.1"), port});
            });
        notifications.registerForRemoteNotifications();
        // Retries every 10 ms still yield exactly one "not reachable" line.
        QTRY_COMPARE(log.count(QStringLiteral("not reachable")), 1);
        QVERIFY2(log.count(QStringLiteral("notification service 127.0.0.1:%1 not reachable").arg(port)) == 1,
                 qPrintable(log.text()));
    }
};

// Runs the tests under a QCoreApplication with no GUI; its application name is the title of the
// desktop notice.
QTEST_GUILESS_MAIN(TestDesktopRemoteNotifications)
#include "tst_desktop_remote_notifications.moc"
