// Device registration over TLS against the stand-in's registration server: the chain is verified
// against the configured CA and the name against the host, the reply's result code decides, and
// an attempt that cannot start calls no block.
#include "localservice/PushRegistrationServer.h"
#include "net/QVTHTTPClient.h"
#include "platform/fake/FakePlatform.h"
#include "push/StaticManager.h"
#include "push/UUIDRegister.h"
#include "support/FakePushTimers.h"

#include <QFile>
#include <QSslCertificate>
#include <QtTest>

using hc::localservice::PushRegistrationServer;
using hc::push::PushError;
using hc::push::StaticManager;
using hc::push::UUIDRegister;

namespace {

const QString kRegisterToken =
    QStringLiteral("tok-0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab");

// Reads the whole file, or ends the test run through qFatal when it cannot be opened, so missing
// test data stops the process at once instead of feeding an empty certificate or key into the
// checks below.
QByteArray readRegisterFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// HC_TEST_DATA_DIR is joined to the literal at compile time, so the build has to define it as a
// string literal.
QString pki(const QString& name)
{
    return QStringLiteral(HC_TEST_DATA_DIR "/pki/") + name;
}

// Collects what the three blocks handed to a UUIDRegister report; the counters let each test check
// that exactly one block ran, or none.
struct RegisterOutcome
{
    int completed = 0;
    int failed = 0;
    // The last error passed to the error block; it is only meaningful when failed is non-zero.
    PushError error;
    QStringList log;
};

} // namespace

// init and cleanup run around every test function, so each one gets a freshly started server,
// fresh fake timers and the shared CA installed again.
class TestPushRegister : public QObject
{
    Q_OBJECT

    hc::fake::ScopedFakePlatform m_platform;
    // Shared with every register made here; tests fire the "connect" and "end" timers by hand, so
    // nothing waits for real time, and each test reads its pending and started counts.
    std::shared_ptr<FakePushTimers> m_timers;
    std::unique_ptr<PushRegistrationServer> m_server;

    // The three blocks write into the caller's outcome by reference, so that outcome has to stay
    // alive until the exchange has ended, which each test ensures by firing "end" before it
    // returns.
    UUIDRegister* makeRegister(RegisterOutcome& outcome)
    {
        auto* reg = new UUIDRegister([&outcome] { ++outcome.completed; },
                                     [&outcome](const QString& line) { outcome.log << line; },
                                     [&outcome](const PushError& e) {
                                         ++outcome.failed;
                                         outcome.error = e;
                                     },
                                     m_timers, this);
        // Nine characters; requestThatCannotBeMade swaps in ten to go past the 9-byte limit. The
        // registration test reads this id and the number below back from the server's event.
        reg->setAppID(QStringLiteral("000000001"));
        reg->setCtn(QStringLiteral("01012345678"));
        return reg;
    }

private Q_SLOTS:
    // The shared services must be set before makeRegister runs, because a register takes the
    // configured CA as its default when it is built, which trustsTheAppsCaByDefault checks.
    void init()
    {
        // The app's configured CA (the test PKI's here, which issued the server's certificate).
        hc::QVTHTTPClient::Services services;
        services.caCertificate = readRegisterFile(pki(QStringLiteral("ca.der")));
        QVERIFY(hc::QVTHTTPClient::setSharedServices(services));
        // A new timer object per test, so pending and started counts begin at zero.
        m_timers = std::make_shared<FakePushTimers>();
        // The token the server is expected to record for a successful registration; logging is
        // turned on so the connect and close lines appear in outcome.log.
        StaticManager::setDeviceToken(kRegisterToken);
        StaticManager::setLog(true);
        // The server's certificate and key come from the same pki directory as ca.der, which is
        // why the default trust anchor accepts it.
        m_server =
            std::make_unique<PushRegistrationServer>(readRegisterFile(pki(QStringLiteral("server.der"))),
                                                     readRegisterFile(pki(QStringLiteral("server.key.pem"))));
        QString error;
        // Port 0 lets the system choose a free port; tests read it back with m_server->port().
        QVERIFY2(m_server->start({QHostAddress(QHostAddress::LocalHost)}, {0}, &error), qPrintable(error));
    }

    void cleanup()
    {
        // Stops the server before the next init starts another one; the log flag is static state
        // on StaticManager, so it is switched back off for the tests that follow.
        m_server.reset();
        StaticManager::setLog(false);
    }

    // The app's CA (the one the HTTP client is configured with) is the default trust anchor.
    void trustsTheAppsCaByDefault()
    {
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        QCOMPARE(reg->caCertificates(), QSslCertificate::fromPath(pki(QStringLiteral("ca.der")), QSsl::Der));
    }

    // No CA configured (the app has no built-in one): registration does not start, no block runs.
    void withoutACaNothingStarts()
    {
        // Empty services leave no CA, and the register built next takes an empty certificate list
        // from them.
        QVERIFY(hc::QVTHTTPClient::setSharedServices({}));
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        QVERIFY(reg->caCertificates().isEmpty());
        // The refusal happens before any connection: the server records no event and neither block
        // runs.
        QVERIFY(!reg->createSocket(QStringLiteral("localhost"), m_server->port()));
        QCOMPARE(m_server->events().size(), 0);
        QCOMPARE(outcome.completed + outcome.failed, 0);
    }

    void registration_data()
    {
        QTest::addColumn<QString>("caFile"); // "": the default (the app's CA)
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("serverCode");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("errorDomain"); // "": the completion block runs
        QTest::addColumn<int>("errorCode");

        // 0x1000 is the result code the rows treat as success; only with it is the token
        // registered.
        QTest::newRow("the app's CA, name matches") << ""
                                                    << "localhost" << 0x1000 << true << "" << 0;
        QTest::newRow("the stand-in's CA file") << "ca.der"
                                                << "localhost" << 0x1000 << true << "" << 0;
        // "*" in errorDomain marks a TLS-level refusal: the check then looks at the error kind
        // instead of domain and code, and no server event or connect log line is expected.
        QTest::newRow("another CA: refused") << "other-ca.der"
                                             << "localhost" << 0x1000 << false << "*" << 0;
        QTest::newRow("a CA with the same name but another key: refused")
            << "impostor-ca.der"
            << "localhost" << 0x1000 << false << "*" << 0;
        // The server's certificate is checked against the given host name, so connecting by the
        // numeric address is refused even though it reaches the same server.
        QTest::newRow("name does not match the certificate: refused")
            << ""
            << "127.0.0.1" << 0x1000 << false << "*" << 0;
        // For a non-success code the client reports the server's code as the error code, here
        // 0x2001, with "read error" as the domain.
        QTest::newRow("result code other than 0x1000")
            << ""
            << "localhost" << 0x2001 << false << "read error" << 0x2001;
    }

    void registration()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, host);
        QFETCH(int, serverCode);
        QFETCH(bool, registered);
        QFETCH(QString, errorDomain);
        QFETCH(int, errorCode);

        // Set before connecting, so the reply to this exchange carries the row's code.
        m_server->setResultCode(quint16(serverCode));
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        if (!caFile.isEmpty())
            reg->setCaCertificates(QSslCertificate::fromPath(pki(caFile), QSsl::Der));
        QVERIFY(reg->createSocket(host, m_server->port()));
        // Both blocks are delivered through the "end" timer; checking right after that nothing has
        // run shows they wait for kEndDelay.
        QVERIFY(m_timers->waitForPending(QStringLiteral("end")));
        QCOMPARE(m_timers->lastDelay(QStringLiteral("end")), UUIDRegister::kEndDelay);
        QCOMPARE(outcome.completed + outcome.failed, 0); // only after the delay
        QVERIFY(m_timers->fire(QStringLiteral("end")));

        // Exactly one of the two blocks runs: completion when errorDomain is empty, the error
        // block otherwise.
        QCOMPARE(outcome.completed, errorDomain.isEmpty() ? 1 : 0);
        QCOMPARE(outcome.failed, errorDomain.isEmpty() ? 0 : 1);
        if (errorDomain == u"*") {
            QCOMPARE(outcome.error.kind, PushError::Kind::Connection);
        } else if (!errorDomain.isEmpty()) {
            QCOMPARE(outcome.error.domain, errorDomain);
            QCOMPARE(outcome.error.code, errorCode);
        }
        // The connect line is logged only when the TLS handshake succeeded; the close line below
        // appears in every row.
        QCOMPARE(outcome.log.contains(QStringLiteral("UUIDRegister: 소켓연결..")), errorDomain != u"*");
        QVERIFY(outcome.log.contains(QStringLiteral("UUIDRegister: 소켓종료..")));
        // On a 0x2001 reply the server still records an event for the exchange but registers no
        // token.
        QCOMPARE(m_server->registeredTokens(), registered ? QStringList{kRegisterToken} : QStringList());
        if (errorDomain != u"*") {
            // QTRY_ because the server may record the event after the client has already finished.
            QTRY_COMPARE(m_server->events().size(), 1);
            const auto event = m_server->events().first();
            QCOMPARE(event.token, kRegisterToken);
            QCOMPARE(event.appId, QStringLiteral("000000001"));
            QCOMPARE(event.subscriberNumber, QStringLiteral("01012345678"));
            QCOMPARE(event.resultCode, serverCode);
        }
        // Each block at most once: nothing more is pending.
        QCOMPARE(m_timers->pending(QStringLiteral("end")), 0);
        // This holds for every row, including the TLS failures where no server event is checked.
        QCOMPARE(outcome.completed + outcome.failed, 1);
    }

    // An attempt that cannot start returns false, is only logged, and calls no block.
    void failureToStartIsOnlyLogged_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("noCa");
        // Port 4000 is never used: each row is refused before a connection is attempted.
        QTest::newRow("empty host") << "" << 4000 << false;
        QTest::newRow("port 0") << "localhost" << 0 << false;
        QTest::newRow("no CA certificate") << "localhost" << 4000 << true;
    }

    void failureToStartIsOnlyLogged()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, noCa);
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        if (noCa)
            reg->setCaCertificates({});
        QVERIFY(!reg->createSocket(host, quint16(port)));
        // The log holds exactly one line, the start failure; no connect or close line follows.
        QCOMPARE(outcome.log, QStringList{QStringLiteral("UUIDRegister: 소켓 연결 실패..")});
        // A "connect" timer that was never started shows that no connection attempt began.
        QCOMPARE(m_timers->started(QStringLiteral("connect")), 0);
        QCOMPARE(outcome.completed + outcome.failed, 0);
    }

    // One exchange per object: a second call does not start another.
    void secondAttemptIsRefused()
    {
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        QVERIFY(reg->createSocket(QStringLiteral("localhost"), m_server->port()));
        // Refused while the first exchange still runs; the server registers the token once only.
        QVERIFY(!reg->createSocket(QStringLiteral("localhost"), m_server->port()));
        QVERIFY(m_timers->waitForPending(QStringLiteral("end")));
        QVERIFY(m_timers->fire(QStringLiteral("end")));
        QCOMPARE(outcome.completed, 1);
        QCOMPARE(m_server->registeredTokens().size(), 1);
    }

    // A request that cannot be made (an application id over 9 bytes) ends in the error block.
    void requestThatCannotBeMade()
    {
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        // Ten characters, one over the 9-byte limit; createSocket still succeeds, and the failure
        // is reported through the error block after the end delay, when the request is written.
        reg->setAppID(QStringLiteral("0000000010"));
        QVERIFY(reg->createSocket(QStringLiteral("localhost"), m_server->port()));
        QVERIFY(m_timers->waitForPending(QStringLiteral("end")));
        QVERIFY(m_timers->fire(QStringLiteral("end")));
        QCOMPARE(outcome.failed, 1);
        QVERIFY2(outcome.error.domain.startsWith(
                     QStringLiteral("uuidregister writedata exception Name:FieldTooLong")),
                 qPrintable(outcome.error.domain));
        // The request was never written, so the server registers nothing.
        QVERIFY(m_server->registeredTokens().isEmpty());
    }

    // The connect timeout (5 s, fired by hand) ends the exchange with kind ConnectTimeout.
    void connectTimeout()
    {
        RegisterOutcome outcome;
        UUIDRegister* reg = makeRegister(outcome);
        QVERIFY(reg->createSocket(QStringLiteral("localhost"), m_server->port()));
        // The connect timer is armed with kConnectTimeout; firing it by hand ends the exchange no
        // matter how far the connection has got.
        QCOMPARE(m_timers->lastDelay(QStringLiteral("connect")), UUIDRegister::kConnectTimeout);
        QVERIFY(m_timers->fire(QStringLiteral("connect")));
        QVERIFY(m_timers->fire(QStringLiteral("end")));
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(outcome.error.kind, PushError::Kind::ConnectTimeout);
    }
};

// Runs the tests without a GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPushRegister)
#include "tst_push_register.moc"
