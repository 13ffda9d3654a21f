// The desktop lifecycle driver: window activation and minimising turned into the five lifecycle
// callbacks, always in their order, with skipped steps supplied and repeats dropped.
#include "app/AppLifecycle.h"
#include "ui/support/Settle.h"

#include <QWidget>
#include <QWindowStateChangeEvent>
#include <QtTest>

using namespace hc;

namespace {
// Observer that records each callback as one word in calls, in arrival order, so a test can
// compare the whole sequence with one QCOMPARE; the words are the ones the expected lists of the
// data rows use.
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
    // Each row feeds a list of input words to a fresh AppLifecycle and names the callbacks
    // expected. The rows cover inputs before launchFinished, repeated inputs, steps the driver
    // must supply itself (a resign before a background, a foreground before an active) and the
    // single terminate.
    void inputs_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("calls");
        // Inputs: launch, activate, deactivate, minimize, restore (window active), restore-inactive, quit,
        // back (backgroundAndBack).
        QTest::newRow("activation before launch has finished") << QStringList{"activate"} << QStringList{};
        // Nothing is reported before launchFinished, so the first callback comes only with the
        // first activation after it.
        QTest::newRow("first activation after launch")
            << QStringList{"launch", "activate"} << QStringList{"active"};
        QTest::newRow("focus lost and back") << QStringList{"launch", "activate", "deactivate", "activate"}
                                             << QStringList{"active", "resign", "active"};
        QTest::newRow("repeats dropped")
            << QStringList{"launch", "activate", "activate", "deactivate", "deactivate"}
            << QStringList{"active", "resign"};
        // Minimising an active window gives resign and then background, and restoring with the
        // window active gives foreground and then active, so one input can yield two callbacks.
        QTest::newRow("minimised while active supplies the resign")
            << QStringList{"launch", "activate", "minimize", "restore"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("deactivated, then minimised")
            << QStringList{"launch", "activate", "deactivate", "minimize", "minimize"}
            << QStringList{"active", "resign", "background"};
        // restore-inactive calls windowRestored(false): the foreground comes at the restore, and
        // the active comes only at the later activation.
        QTest::newRow("restored without focus, activated later")
            << QStringList{"launch", "activate", "minimize", "restore-inactive", "activate"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("activation while in the background supplies the foreground")
            << QStringList{"launch", "activate", "minimize", "activate"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("restore without a background is nothing")
            << QStringList{"launch", "activate", "restore"} << QStringList{"active"};
        // "back": the app sent itself to the background but its window stayed.
        QTest::newRow("back in place: through the background, active at the window's activation")
            << QStringList{"launch", "activate", "back", "activate"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        // The first back comes before launch and the second while minimised; neither adds a
        // callback, and the activation after launch still gives active.
        QTest::newRow("back in place before the launch, or while minimised, is nothing")
            << QStringList{"back", "launch", "activate", "minimize", "back"}
            << QStringList{"active", "resign", "background"};
        // After terminate, a second quit and a later activation add nothing.
        QTest::newRow("quit once") << QStringList{"launch", "activate", "quit", "quit", "activate"}
                                   << QStringList{"active", "terminate"};
    }
    // Builds a new Recorder and AppLifecycle for each row, so no state carries between rows; a
    // word that matches no branch is ignored.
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
            else if (input == QLatin1String("back"))
                lifecycle.backgroundAndBack();
        }
        QCOMPARE(recorder.calls, calls);
    }

    // Drives the lifecycle through real Qt events on a watched widget instead of direct calls:
    // activation events, a deactivation that is reported a turn later, and minimise and restore
    // through setWindowState.
    void windowEvents()
    {
        Recorder recorder;
        AppLifecycle lifecycle(recorder);
        QWidget window;
        // The widget is watched before launchFinished, and the events are sent only after launch,
        // so the first activation already counts.
        lifecycle.watch(&window);
        lifecycle.launchFinished();
        QEvent activate(QEvent::WindowActivate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&window, &activate);
        QCoreApplication::sendEvent(&window, &deactivate);
        QCOMPARE(recorder.calls, QStringList{"active"}); // the deactivation counts on the next turn
        // settle runs the pending event-loop turn, and the deferred deactivation becomes a resign
        // only then.
        hc::test::settle();
        QCOMPARE(recorder.calls, (QStringList{"active", "resign"}));

        // Cleared so that the checks below see only the callbacks of the minimise and the restore.
        recorder.calls.clear();
        window.setWindowState(Qt::WindowMinimized); // sends the state change at once
        QCOMPARE(recorder.calls, QStringList{"background"});
        // Restoring reports foreground but not active; active waits for the activation event sent
        // next.
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(recorder.calls, (QStringList{"background", "foreground"}));
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(recorder.calls, (QStringList{"background", "foreground", "active"}));
    }

    // The focus lost because the window's native window was made anew is no resign, whether the
    // loss comes in the same turn as the new native window or later (X11 reports it a little
    // later); a loss after the next activation counts again.
    void focusLostWithTheNativeWindowMadeAnewIsNoResign_data()
    {
        // winid sends QEvent::WinIdChange, deactivate and activate send the window events, and
        // turn runs one settle. Every row starts after launch and one activation, so active is
        // always the first call.
        QTest::addColumn<QStringList>("events"); // "winid", "deactivate", "activate", "turn"
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("deactivated, then made anew in the same turn")
            << QStringList{"deactivate", "winid", "turn"} << QStringList{"active"};
        // The deactivation arrives two turns after the new native window, and it still gives no
        // resign.
        QTest::newRow("made anew, deactivated a few turns later")
            << QStringList{"winid", "turn", "turn", "deactivate", "turn"} << QStringList{"active"};
        // The activation after the new native window ends the exemption, so the later loss counts
        // as a resign.
        QTest::newRow("made anew, focus back, then a real loss")
            << QStringList{"winid", "activate", "turn", "deactivate", "turn"}
            << QStringList{"active", "resign"};
        QTest::newRow("a plain loss") << QStringList{"deactivate", "turn"} << QStringList{"active", "resign"};
        // Focus is lost and regained before the turn ends, so the pending deactivation yields no
        // resign.
        QTest::newRow("lost and back within the turn")
            << QStringList{"deactivate", "activate", "turn"} << QStringList{"active"};
    }
    void focusLostWithTheNativeWindowMadeAnewIsNoResign()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, calls);
        Recorder recorder;
        AppLifecycle lifecycle(recorder);
        QWidget window;
        lifecycle.watch(&window);
        lifecycle.launchFinished();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        for (const QString& name : events) {
            if (name == QLatin1String("turn")) {
                hc::test::settle();
                continue;
            }
            // Any word other than winid or deactivate becomes a WindowActivate event.
            QEvent event(name == QLatin1String("winid")        ? QEvent::WinIdChange
                         : name == QLatin1String("deactivate") ? QEvent::WindowDeactivate
                                                               : QEvent::WindowActivate);
            QCoreApplication::sendEvent(&window, &event);
        }
        QCOMPARE(recorder.calls, calls);
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
