// The real app, end to end: the built program starts offscreen against the in-process stand-in,
// sets its session up through the server table's own choice of server and reaches phone
// certification, or the login screen once the first start is marked done (`homecare
// --exit-at-login` ends there and names the screen); and the console run
// (`homecare --once`) ends cleanly while the session refresh its reply started is still in flight
// (under the sanitizers, anything left behind fails the run). Skipped when the program has not
// been built beside the tests.
#include "app/support/AppTestKit.h"

#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;

class TestAppEndToEnd : public QObject
{
    Q_OBJECT

    static QString appPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/homecare"));
    }

private Q_SLOTS:
    // A fresh data folder starts at phone certification; after `homecare --mark-first-start-done`
    // (what scripts/run.sh runs first) the same start reaches the login screen.
    void reachesTheFirstScreenThroughARealSetUp_data()
    {
        QTest::addColumn<bool>("markDone");
        QTest::addColumn<QString>("screen");
        QTest::newRow("first start") << false << "QVTPhoneCertificationViewController";
        QTest::newRow("first start marked done") << true << "QVTLoginViewController";
    }
    void reachesTheFirstScreenThroughARealSetUp()
    {
        QFETCH(bool, markDone);
        QFETCH(QString, screen);
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        fake::ScopedFakePlatform platform; // the test's own side only
        test::ServiceFixture service(QStringLiteral("127.0.0.63"));

        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile hidden(data.filePath(QStringLiteral("hidden-values.json")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write(service.hiddenValuesJson().toUtf8());
        hidden.close();
        // The stand-in's CA, as scripts/run.sh puts it there: the app has no built-in one.
        QVERIFY(QFile::copy(localservice::developmentPkiFile(QStringLiteral("ca.der")),
                            data.filePath(QStringLiteral("server-ca.der"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_DATA_DIR"), data.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        if (markDone) {
            QProcess mark;
            mark.setProcessEnvironment(env);
            mark.start(appPath(), {QStringLiteral("--mark-first-start-done")});
            QVERIFY(mark.waitForFinished(30000));
            QCOMPARE(mark.exitCode(), 0);
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(appPath(), {QStringLiteral("--exit-at-login")});
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 90000);
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(out.trimmed(), QStringLiteral("reached: ") + screen);
        // The secure store's choice (the keychain probe) waits for the first paint.
        const qsizetype painted = err.indexOf(QLatin1String("first screen painted: starting the services"));
        QVERIFY2(painted >= 0, qPrintable(err.right(4000)));
        QVERIFY2(err.indexOf(QLatin1String("secure store: ")) > painted, qPrintable(err.right(4000)));

        const auto log = service.service->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().route, localservice::Route::Setup);
        QCOMPARE(log.first().localAddress, service.address);
        QCOMPARE(log.first().localPort, quint16(8002));
        QFile settings(data.filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains(log.first().sessionId.toUtf8())); // the session id is stored
    }

    void onceEndsCleanlyWithTheRefreshStillInFlight()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        fake::ScopedFakePlatform platform; // the test's own side only
        test::ServiceFixture service(QStringLiteral("127.0.0.63"));
        // The work reply has no readable header, so the app refreshes its session; that refresh
        // is answered only long after the run has ended.
        service.service->setFault(localservice::Fault::NoFrameHeader);
        service.service->setSlowReplyDelay(std::chrono::minutes(5));
        connect(service.service.get(), &localservice::LocalService::requestLogged, this,
                [&service](const localservice::RequestLogEntry& entry) {
                    if (entry.route == localservice::Route::Api)
                        service.service->setFault(localservice::Fault::SlowReply);
                });

        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile hidden(data.filePath(QStringLiteral("hidden-values.json")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write(service.hiddenValuesJson().toUtf8());
        hidden.close();
        // The stand-in's CA, as scripts/run.sh puts it there: the app has no built-in one.
        QVERIFY(QFile::copy(localservice::developmentPkiFile(QStringLiteral("ca.der")),
                            data.filePath(QStringLiteral("server-ca.der"))));

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_DATA_DIR"), data.path());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(appPath(), {QStringLiteral("--once"), QStringLiteral("11")});
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 90000);
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(!err.contains(QLatin1String("Sanitizer")), qPrintable(err.right(4000)));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1); // the reply's header was not readable
        QVERIFY2(out.contains(QLatin1String("session set up")), qPrintable(out));
        QVERIFY2(err.contains(QLatin1String("request 11: the reply header is not readable")),
                 qPrintable(err));

        // The refresh was started (the app logs every set-up request it makes) ...
        const QString setupURL =
            QStringLiteral("URL : http://%1:8002/vemona/api/session").arg(service.address.toString());
        QCOMPARE(err.count(setupURL), 2);
        // ... after the set-up and the work request; its answer never came.
        const QList<localservice::RequestLogEntry> log = service.service->requestLog();
        QVERIFY(log.size() >= 2);
        QCOMPARE(log.at(0).route, localservice::Route::Setup);
        QCOMPARE(log.at(1).route, localservice::Route::Api);
    }
};

QTEST_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
