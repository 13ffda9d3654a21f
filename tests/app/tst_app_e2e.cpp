// The real app, end to end: the built program starts offscreen against the in-process stand-in,
// sets its session up through the server table's own choice of server and reaches phone
// certification, or the login screen once the first start is marked done (`homecare
// --exit-at-login` ends there and names the screen); and the console run
// (`homecare --once`) ends cleanly while the session refresh its reply started is still in flight
// (under the sanitizers, anything left behind fails the run); a run's output shows no whole device
// token; `homecare --forget-session` leaves nothing of a stored session behind; under umask 002 with
// a fresh home, the folders the app makes are 0700 and the next starts go on; a home that another
// user made first is refused at the first start, with nothing written there. Skipped when the
// program has not been built beside the tests.
#include "app/support/AppTestKit.h"

#include "model/Settings.h"
#include "platform/FileSecureStore.h"
#include "platform/JsonSettingsStore.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace hc;

class TestAppEndToEnd : public QObject
{
    Q_OBJECT

    static QString appPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/homecare"));
    }

    // A data folder for the app against service, as scripts/run.sh prepares it: the hidden values
    // that lead to the stand-in and the stand-in's CA (the app has no built-in one).
    static bool prepareDataFolder(const QTemporaryDir& data, const test::ServiceFixture& service)
    {
        QFile hidden(data.filePath(QStringLiteral("hidden-values.json")));
        return data.isValid() && hidden.open(QIODevice::WriteOnly) &&
               hidden.write(service.hiddenValuesJson().toUtf8()) > 0 && hidden.flush() &&
               QFile::copy(localservice::developmentPkiFile(QStringLiteral("ca.der")),
                           data.filePath(QStringLiteral("server-ca.der")));
    }
    // The app's environment with home as its home and no data folder chosen, so that it makes its
    // own below the home.
    static QProcessEnvironment homeEnvironment(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HC_DATA_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HC_NOTIFICATION_SERVICE"), QStringLiteral("off"));
        return env;
    }
    static QProcessEnvironment appEnvironment(const QTemporaryDir& data)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_DATA_DIR"), data.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return env;
    }

    // The app with env and arguments, to its end: how it ended and what it printed.
    struct AppRun
    {
        bool ended = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = -1;
        QString out;
        QString err;
    };
    // umask: the app's, when given (else the test's).
    static AppRun runApp(const QProcessEnvironment& env, const QStringList& arguments,
                         std::optional<mode_t> umask = std::nullopt)
    {
        QProcess app;
        app.setProcessEnvironment(env);
        if (umask)
            app.setChildProcessModifier([mask = *umask] { ::umask(mask); });
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(appPath(), arguments);
        AppRun run;
        run.ended = app.waitForStarted(10000) &&
                    QTest::qWaitFor([&app] { return app.state() == QProcess::NotRunning; }, 90000);
        run.status = app.exitStatus();
        run.exitCode = app.exitCode();
        run.out = QString::fromUtf8(app.readAllStandardOutput());
        run.err = QString::fromUtf8(app.readAllStandardError());
        return run;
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
        QVERIFY(prepareDataFolder(data, service));
        const QProcessEnvironment env = appEnvironment(data);
        if (markDone) {
            const AppRun mark = runApp(env, {QStringLiteral("--mark-first-start-done")});
            QVERIFY(mark.ended);
            QCOMPARE(mark.exitCode, 0);
        }
        const AppRun run = runApp(env, {QStringLiteral("--exit-at-login")});
        QVERIFY(run.ended);
        const QString& out = run.out;
        const QString& err = run.err;
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(out.trimmed(), QStringLiteral("reached: ") + screen);
        // The secure store's choice (the keychain probe) waits for the first paint.
        const qsizetype painted = err.indexOf(QLatin1String("first screen painted: starting the services"));
        QVERIFY2(painted >= 0, qPrintable(err.right(4000)));
        QVERIFY2(err.indexOf(QLatin1String("secure store: ")) > painted, qPrintable(err.right(4000)));
        QCOMPARE(err.count(QLatin1String("secure store: ")), 1);
        // The device token, made at the first paint, is logged by its first 8 characters only.
        const QString token = JsonSettingsStore(data.filePath(QStringLiteral("settings.json")))
                                  .text(SettingsKey::DeviceToken)
                                  .value_or(QString());
        QCOMPARE(token.size(), 64);
        QVERIFY2(err.contains(QStringLiteral("Device Token : %1...\n").arg(token.left(8))),
                 qPrintable(err.right(4000)));
        const QRegularExpression wholeToken(QStringLiteral("[0-9A-Fa-f]{64}"));
        QVERIFY2(!wholeToken.match(out + err).hasMatch(), qPrintable(wholeToken.match(out + err).captured()));

        const auto log = service.service->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().route, localservice::Route::Setup);
        QCOMPARE(log.first().localAddress, service.address);
        QCOMPARE(log.first().localPort, quint16(8002));
        QFile settings(data.filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains(log.first().sessionId.toUtf8())); // the session id is stored
    }

    // After a run that set a session up, `homecare --forget-session` removes all of it: the id and
    // the creation time from the settings, the key from the secure store.
    void forgetSessionLeavesNoSessionBehind()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        fake::ScopedFakePlatform platform; // the test's own side only
        test::ServiceFixture service(QStringLiteral("127.0.0.63"));
        QTemporaryDir data;
        QVERIFY(prepareDataFolder(data, service));
        const QProcessEnvironment env = appEnvironment(data);
        const AppRun run = runApp(env, {QStringLiteral("--exit-at-login")});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const QString& err = run.err;

        // Where the run kept the key: the file store (no keychain answers on a test machine).
        const QRegularExpression choice(QStringLiteral("secure store: the file (.+?) \\("));
        const QRegularExpressionMatch chosen = choice.match(err);
        if (!chosen.hasMatch())
            QSKIP("the session key went to a platform keychain, which this test does not read");
        const QString secureStorePath = chosen.captured(1);
        const QString settingsPath = data.filePath(QStringLiteral("settings.json"));
        const QStringList settingsKeys{SettingsKey::E2ESessionID, SettingsKey::E2ESessionCreatedAt};
        for (const QString& key : settingsKeys)
            QVERIFY2(JsonSettingsStore(settingsPath).text(key).value_or(QString()).size() > 0,
                     qPrintable(key));
        QVERIFY(FileSecureStore(secureStorePath).secret(SettingsKey::E2ESessionKey).has_value());

        const AppRun forget = runApp(env, {QStringLiteral("--forget-session")});
        QVERIFY(forget.ended);
        QCOMPARE(forget.exitCode, 0);
        QCOMPARE(forget.out, QStringLiteral("session: forgotten (the next start sets a new one up)\n"));
        for (const QString& key : settingsKeys)
            QVERIFY2(!JsonSettingsStore(settingsPath).contains(key), qPrintable(key));
        QCOMPARE(FileSecureStore(secureStorePath).secret(SettingsKey::E2ESessionKey), std::nullopt);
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
        QVERIFY(prepareDataFolder(data, service));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_DATA_DIR"), data.path());
        const AppRun run = runApp(env, {QStringLiteral("--once"), QStringLiteral("11")});
        QVERIFY(run.ended);
        const QString& out = run.out;
        const QString& err = run.err;
        QVERIFY2(!err.contains(QLatin1String("Sanitizer")), qPrintable(err.right(4000)));
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1); // the reply's header was not readable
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
        // The session id shows by its first 8 characters only, in the output and in the log.
        const QString sessionId = log.at(0).sessionId;
        QVERIFY2(out.contains(QStringLiteral("session set up: %1...\n").arg(sessionId.left(8))),
                 qPrintable(out));
        QVERIFY2(!(out + err).contains(sessionId), qPrintable(sessionId));
    }

    // A user with a group of their own works under umask 002. The first start in a fresh home
    // makes the data folder and its missing parents 0700 all the same, and the starts after it go
    // on: `--mark-first-start-done` again, then `--once`.
    void startsUnderUmask002InAFreshHome()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        fake::ScopedFakePlatform platform; // the test's own side only
        test::ServiceFixture service(QStringLiteral("127.0.0.63"));
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(home));
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0755) == 0);
        const QProcessEnvironment env = homeEnvironment(home);
        const QString data = QDir(home).filePath(QStringLiteral(".local/share/homecare"));
        // Every folder the app made: those of the data folder's path below the home, and any in it.
        const auto madeFolders = [&] {
            QStringList made{QDir(home).filePath(QStringLiteral(".local")),
                             QDir(home).filePath(QStringLiteral(".local/share")), data};
            QDirIterator it(data, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                made.append(it.next());
            return made;
        };
        const auto notPrivate = [&] {
            QStringList open;
            for (const QString& folder : madeFolders()) {
                struct stat st = {};
                if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || (st.st_mode & 07777) != 0700)
                    open.append(QStringLiteral("%1 (%2)").arg(folder).arg(uint(st.st_mode & 07777), 4, 8,
                                                                          QLatin1Char('0')));
            }
            return open;
        };

        const AppRun first = runApp(env, {QStringLiteral("--mark-first-start-done")}, 002);
        QVERIFY(first.ended);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(notPrivate(), QStringList());
        // The hidden values that lead to the stand-in and its CA, as scripts/run.sh puts them there.
        QFile hidden(QDir(data).filePath(QStringLiteral("hidden-values.json")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        QVERIFY(hidden.write(service.hiddenValuesJson().toUtf8()) > 0);
        hidden.close();
        QVERIFY(QFile::copy(localservice::developmentPkiFile(QStringLiteral("ca.der")),
                            QDir(data).filePath(QStringLiteral("server-ca.der"))));

        const AppRun mark = runApp(env, {QStringLiteral("--mark-first-start-done")}, 002);
        QVERIFY(mark.ended);
        QVERIFY2(mark.exitCode == 0, qPrintable(mark.err));
        const AppRun once = runApp(env, {QStringLiteral("--once")}, 002);
        QVERIFY(once.ended);
        QVERIFY2(once.exitCode == 0, qPrintable(once.out + once.err));
        QVERIFY2(once.out.contains(QLatin1String("session set up")), qPrintable(once.out));
        QCOMPARE(notPrivate(), QStringList());
    }

    // Anyone may make a folder under /tmp first. A home that another user made there (0777), or a
    // link to such a folder, is refused by the first start already, the app's and a console
    // tool's, which names the folder and writes nothing there.
    void refusesAHomeAnotherUserMadeAtTheFirstStart_data()
    {
        QTest::addColumn<bool>("link"); // the home is a link (the user's own) to the other's folder
        QTest::addColumn<QStringList>("arguments");
        const QStringList app{QStringLiteral("--exit-at-login")};
        const QStringList tool{QStringLiteral("--mark-first-start-done")};
        QTest::newRow("another user's home, the app") << false << app;
        QTest::newRow("another user's home, a console tool") << false << tool;
        QTest::newRow("a link to another user's folder, the app") << true << app;
        QTest::newRow("a link to another user's folder, a console tool") << true << tool;
    }
    void refusesAHomeAnotherUserMadeAtTheFirstStart()
    {
        QFETCH(bool, link);
        QFETCH(QStringList, arguments);
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        constexpr uid_t kNobody = 65534;
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString theirs = root.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), kNobody, kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(theirs).constData(), 0777) == 0);
        const QString home = link ? root.filePath(QStringLiteral("home")) : theirs;
        if (link)
            QVERIFY(QFile::link(theirs, home));
        const QProcessEnvironment env = homeEnvironment(home);

        const AppRun run = runApp(env, arguments);
        QVERIFY(run.ended);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 2);
        const QString refusal =
            QStringLiteral("homecare: configuration error: the data folder %1 is not trusted: its path goes "
                           "through the folder %2, which is owned by another user (uid %3)")
                .arg(QDir(home).filePath(QStringLiteral(".local/share/homecare")), theirs)
                .arg(kNobody);
        QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
        QCOMPARE(
            QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
