// The platform registry: which services are missing, and that a service never installed is a
// clear error naming it rather than a silent in-memory stand-in.
#include "platform/Platform.h"
#include "platform/fake/FakeDeviceSource.h"
#include "platform/fake/FakeSecureStore.h"
#include "platform/fake/FakeSettingsStore.h"

#include <QProcess>
#include <QtTest>

using hc::Platform;

// Every row starts from an empty registry because cleanup() resets it, so installs never leak
// between rows or test functions.
class TestPlatformRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup() after each test function and after each data row, so the static
    // registry is emptied every time.
    void cleanup() { Platform::reset(); }

    void missingNamesEveryServiceNotInstalled_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("secureStore");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QStringList>("missing");
        const QString s = QStringLiteral("settings store");
        const QString k = QStringLiteral("secure store");
        const QString d = QStringLiteral("device source");
        // The tag reader, vibration, location authorization and remote notifications are never installed
        // here.
        const QStringList rest{QStringLiteral("NFC reader"), QStringLiteral("vibration"),
                               QStringLiteral("location authorization"),
                               QStringLiteral("remote notifications")};
        // The expected list keeps a fixed order: settings, secure store, device, then the four
        // services that are never installed.
        QTest::newRow("none") << false << false << false << (QStringList{s, k, d} + rest);
        QTest::newRow("settings only") << true << false << false << (QStringList{k, d} + rest);
        QTest::newRow("secure store only") << false << true << false << (QStringList{s, d} + rest);
        QTest::newRow("all but the device") << true << true << false << (QStringList{d} + rest);
        // Even with all three installed, the four others stay missing.
        QTest::newRow("all") << true << true << true << (QStringList{} + rest);
    }
    void missingNamesEveryServiceNotInstalled()
    {
        QFETCH(bool, settings);
        QFETCH(bool, secureStore);
        QFETCH(bool, device);
        QFETCH(QStringList, missing);
        Platform::Services services;
        if (settings)
            services.settings = std::make_shared<hc::fake::FakeSettingsStore>();
        if (secureStore)
            services.secureStore = std::make_shared<hc::fake::FakeSecureStore>();
        if (device)
            services.device = std::make_shared<hc::fake::FakeDeviceSource>();
        Platform::install(services);
        // QCOMPARE on a QStringList checks order too, so missing() must list services in the order
        // the rows expect.
        QCOMPARE(Platform::missing(), missing);
        if (settings)
            QCOMPARE(Platform::settings(), services.settings);

        // A later install with null members keeps what is there; reset drops everything.
        Platform::install({});
        QCOMPARE(Platform::missing(), missing);
        Platform::reset();
        // 3 installable plus 4 never-installed services gives 7 after reset.
        QCOMPARE(Platform::missing().size(), 7);
    }

    // Run in a child process of this test (see below): uses a service that was never installed.
    void usingAMissingServiceEndsTheProcess_child()
    {
        // The parent sets this variable, so in a normal run this function only skips.
        if (qEnvironmentVariableIsEmpty("HC_REGISTRY_CHILD"))
            QSKIP("runs only as the child of usingAMissingServiceEndsTheProcess");
        // Only the first member is set, so asking for the secure store must hit a service that is
        // not installed.
        Platform::install({std::make_shared<hc::fake::FakeSettingsStore>(), nullptr, nullptr});
        (void)Platform::secureStore();
        QFAIL("a missing service was handed out");
    }

    void usingAMissingServiceEndsTheProcess()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_REGISTRY_CHILD"), QStringLiteral("1"));
        // Keeps QtTest from printing a stack dump in the child.
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Merged channels let readAll() see the message whether it goes to stdout or stderr.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Reruns this same test binary with only the child function selected.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("usingAMissingServiceEndsTheProcess_child")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        // Either a crash exit or a nonzero exit code counts as the process ending.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("platform service not installed: secure store")),
                 qPrintable(output));
        // Proves the child never reached its QFAIL.
        QVERIFY2(!output.contains(QStringLiteral("a missing service was handed out")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestPlatformRegistry)
#include "tst_platform_registry.moc"
