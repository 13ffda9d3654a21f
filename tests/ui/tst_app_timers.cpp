// The app's countdowns: the idle timer's warning and end in the foreground and the background,
// and the report and certification timers' posts, all on the fake timer service.
#include "ui/support/ShellTestKit.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "ui/AppTimers.h"
#include "ui/QVTBaseViewController.h"

#include <QtTest>

using namespace hc;
using hc::test::press;
using hc::test::settle;

// Every test starts from a fresh fixture, a new AppTimers bound to the fake delegate, and a
// one-screen navigation stack shown in the window.
class TestAppTimers : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::ShellFixture> m_fx;
    std::unique_ptr<AppTimers> m_timers;
    // A QPointer, so the delete in cleanup is a no-op if the stack is already gone.
    QPointer<ui::NavigationController> m_stack;

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::ShellFixture>();
        m_timers = std::make_unique<AppTimers>(m_fx->delegate);
        auto* screen = new QVTBaseViewController;
        m_stack = new ui::NavigationController(screen);
        m_fx->window->setRootViewController(m_stack);
        m_fx->window->makeKeyAndVisible();
        settle();
        // Calls made while the first screen appeared are dropped, so tests only see calls caused
        // by their own steps.
        m_fx->delegate.calls.clear();
    }
    void cleanup()
    {
        // Teardown order: the timers go before the stack and the fixture whose services they use.
        m_timers.reset();
        delete m_stack;
        m_fx.reset();
    }

    // Worked: 600 minus 100 ticks leaves 500. A restart sets the count back to 600 on the same
    // timer, so only one timer is ever started and active.
    void idleRestartKeepsOneTimerAt600()
    {
        m_timers->reStartCheckAppEnableTimer();
        m_fx->timers->tick(100);
        QCOMPARE(m_timers->timerCnt(), 500);
        m_timers->reStartCheckAppEnableTimer();
        QCOMPARE(m_timers->timerCnt(), 600);
        QCOMPARE(m_fx->timers->startedCount(), 1);
        QCOMPARE(m_fx->timers->activeCount(), 1);
    }

    void idleWarningAndEnd_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("foreground") << false;
        QTest::newRow("background") << true;
    }
    void idleWarningAndEnd()
    {
        QFETCH(bool, background);
        m_fx->delegate.background = background;
        m_timers->reStartCheckAppEnableTimer();

        // After 539 ticks, 61 remain and no warning has appeared yet. The warning comes on the
        // tick that reaches exactly 60.
        m_fx->timers->tick(539);
        settle();
        QVERIFY(m_fx->popups().isEmpty());
        m_fx->timers->tick(); // 540 ticks: 60 left
        settle();
        QCOMPARE(m_timers->timerCnt(), 60);
        if (background) {
            QVERIFY(m_fx->popups().isEmpty());
        } else {
            QCOMPARE(m_fx->popups().size(), 1);
            QCOMPARE(test::popupMessage(m_fx->lastPopup()), QStringLiteral("1분 후에 앱 종료됩니다."));
            QCOMPARE(m_fx->lastPopup()->buttonTitles(), QStringList{QStringLiteral("취소")});
            QCOMPARE(m_fx->lastPopup()->title(), QStringLiteral("알림"));
        }

        // After 600 ticks the count is 0 and the timer still runs. The end comes only on the tick
        // that takes the count below 0.
        m_fx->timers->tick(60); // 0 left: nothing yet
        QVERIFY(m_timers->isIdleTimerRunning());
        QVERIFY(m_fx->control->calls.isEmpty());
        m_fx->timers->tick(); // 601: below 0
        settle();
        QVERIFY(!m_timers->isIdleTimerRunning());
        QCOMPARE(m_fx->timers->activeCount(), 0);
        if (background) {
            // In the background, no popup is shown. The app suspends, blocks for 1.0 and exits
            // with 0 right away.
            QCOMPARE(m_fx->control->calls, (QStringList{"suspend", "block 1.0", "exit 0"}));
            QVERIFY(m_fx->popups().isEmpty());
            return;
        }
        // In the foreground, nothing exits until the user confirms the second popup.
        QVERIFY(m_fx->control->calls.isEmpty());
        QCOMPARE(m_fx->popups().size(), 2);
        QVTPopupView* exitPopup = m_fx->lastPopup();
        QCOMPARE(test::popupMessage(exitPopup), QStringLiteral("장시간 입력이 없어 어플을 종료합니다."));
        QCOMPARE(exitPopup->buttonTitles(), QStringList{QStringLiteral("확인")});
        press(exitPopup, 0); // the top screen's terminateApp
        QCOMPARE(m_fx->control->calls, (QStringList{"suspend", "block 1.0", "exit 0"}));
    }

    void idleWarningCancelRestarts()
    {
        m_timers->reStartCheckAppEnableTimer();
        m_fx->timers->tick(545);
        settle();
        QCOMPARE(m_fx->popups().size(), 1);
        // The warning's only button (cancel) restarts the count at 600 on the existing timer, so
        // 540 further ticks bring it back to 60 and one new warning.
        press(m_fx->lastPopup(), 0);
        QCOMPARE(m_timers->timerCnt(), 600);
        QCOMPARE(m_fx->timers->startedCount(), 1);
        m_fx->timers->tick(540);
        settle();
        QCOMPARE(m_fx->popups().size(), 1); // warned again, once
    }

    void countdowns_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("notification");
        // Each row gives the starting count and the notification name that every tick posts.
        QTest::newRow("report") << true << 600 << "reportTimeTic";
        QTest::newRow("certification") << false << 300 << "certificationTimeTic";
    }
    void countdowns()
    {
        QFETCH(bool, report);
        QFETCH(int, start);
        QFETCH(QString, notification);
        // These lambdas pick the report or certification timer by row, so one body tests both.
        auto startTimer = [&] {
            report ? m_timers->startReportTimer() : m_timers->startCertificationTimer();
        };
        auto stopTimer = [&] { report ? m_timers->stopReportTimer() : m_timers->stopCertificationTimer(); };
        auto count = [&] {
            return report ? m_timers->reportTimerCnt() : m_timers->certificationButtonTimerCnt();
        };
        auto runningNow = [&] {
            return report ? m_timers->isReportTimerRunning() : m_timers->isCertificationTimerRunning();
        };
        QList<int> posted; // the count seen by each observer call
        // The observer uses a null object and records the count as seen at the moment of each
        // post.
        ui::Services::notifications().addObserver(notification, nullptr,
                                                  [&](const QVariantMap&) { posted.append(count()); });

        stopTimer(); // none: nothing
        QVERIFY(!runningNow());
        startTimer();
        m_fx->timers->tick(10);
        startTimer(); // resets, no second timer
        QCOMPARE(count(), start);
        QCOMPARE(m_fx->timers->startedCount(), 1);
        // The ten ticks before the restart also posted, so they are cleared.
        posted.clear();

        // start - 1 ticks leave a count of 1. The last tick posts 0 and then stops the timer,
        // giving exactly start posts in all.
        m_fx->timers->tick(start - 1);
        QVERIFY(runningNow());
        m_fx->timers->tick();
        QVERIFY(!runningNow());
        QCOMPARE(posted.size(), start);
        QCOMPARE(posted.last(), 0); // posted before stopping
        // Ticks after the stop post nothing more.
        m_fx->timers->tick(5);
        QCOMPARE(posted.size(), start);

        startTimer();
        m_fx->timers->tick(7);
        stopTimer();
        QCOMPARE(count(), start - 7); // stopping keeps the count
        QVERIFY(!runningNow());
    }
};

QTEST_MAIN(TestAppTimers)
#include "tst_app_timers.moc"
