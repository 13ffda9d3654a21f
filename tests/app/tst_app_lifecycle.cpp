// The desktop lifecycle driver: window activation and minimising turned into the five lifecycle
// callbacks, always in their order, with skipped steps supplied and repeats dropped.
#include "app/AppLifecycle.h"
#include "ui/support/Settle.h"

#include <QWidget>
#include <QWindowStateChangeEvent>
#include <QtTest>

using namespace hc;

namespace {
class Recorder : public AppLifecycleObserver
{
public:
    void applicationWillResignActive() override { calls << QStringLiteral("resign"); }
    void applicationDidEnterBackground() override { calls << QStringLiteral("background"); }
    void applicationWillEnterForeground() override { calls << QStringLiteral("foreground"); }
    void applicationDidBecomeActive() override { calls << QStringLiteral("active"); }
    void applicationWillTerminate() override { calls << QStringLiteral("terminate"); }
    QStringList calls;
};
} // namespace

class TestAppLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inputs_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("calls");
        // Inputs: launch, activate, deactivate, minimize, restore (window active), restore-inactive, quit.
        QTest::newRow("activation before launch has finished") << QStringList{"activate"} << QStringList{};
        QTest::newRow("first activation after launch")
            << QStringList{"launch", "activate"} << QStringList{"active"};
        QTest::newRow("focus lost and back") << QStringList{"launch", "activate", "deactivate", "activate"}
                                             << QStringList{"active", "resign", "active"};
        QTest::newRow("repeats dropped")
            << QStringList{"launch", "activate", "activate", "deactivate", "deactivate"}
            << QStringList{"active", "resign"};
        QTest::newRow("minimised while active supplies the resign")
            << QStringList{"launch", "activate", "minimize", "restore"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("deactivated, then minimised")
            << QStringList{"launch", "activate", "deactivate", "minimize", "minimize"}
            << QStringList{"active", "resign", "background"};
        QTest::newRow("restored without focus, activated later")
            << QStringList{"launch", "activate", "minimize", "restore-inactive", "activate"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("activation while in the background supplies the foreground")
            << QStringList{"launch", "activate", "minimize", "activate"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("restore without a background is nothing")
            << QStringList{"launch", "activate", "restore"} << QStringList{"active"};
        QTest::newRow("quit once") << QStringList{"launch", "activate", "quit", "quit", "activate"}
                                   << QStringList{"active", "terminate"};
    }
    void inputs()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, calls);
        Recorder recorder;
        AppLifecycle lifecycle(recorder);
        for (const QString& input : inputs) {
            if (input == QLatin1String("launch"))
                lifecycle.launchFinished();
            else if (input == QLatin1String("activate"))
                lifecycle.windowActivated();
            else if (input == QLatin1String("deactivate"))
                lifecycle.windowDeactivated();
            else if (input == QLatin1String("minimize"))
                lifecycle.windowMinimized();
            else if (input == QLatin1String("restore"))
                lifecycle.windowRestored(true);
            else if (input == QLatin1String("restore-inactive"))
                lifecycle.windowRestored(false);
            else if (input == QLatin1String("quit"))
                lifecycle.aboutToQuit();
        }
        QCOMPARE(recorder.calls, calls);
    }

    void windowEvents()
    {
        Recorder recorder;
        AppLifecycle lifecycle(recorder);
        QWidget window;
        lifecycle.watch(&window);
        lifecycle.launchFinished();
        QEvent activate(QEvent::WindowActivate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&window, &activate);
        QCoreApplication::sendEvent(&window, &deactivate);
        QCOMPARE(recorder.calls, (QStringList{"active", "resign"}));

        recorder.calls.clear();
        window.setWindowState(Qt::WindowMinimized); // sends the state change at once
        QCOMPARE(recorder.calls, QStringList{"background"});
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(recorder.calls, (QStringList{"background", "foreground"}));
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(recorder.calls, (QStringList{"background", "foreground", "active"}));
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
