/*
 * Exercises the widget-based UI kit: windows and their root controllers, the navigation stack,
 * modal presentation, lookup of views by tag, animations and main-loop scheduling, fake timers and
 * their clock, notifications, the keyboard and app-control services, reading of dial addresses,
 * and the fake web view. Screen controllers append "<name> <event>" to the shared g_log, so most
 * tests compare the exact order of will- and did-callbacks. init builds a fresh window whose root
 * is a NavigationController over screen "A", and cleanup destroys it. The will-callbacks of a
 * transition come at once, while did-callbacks and completions come only after settle() lets later
 * turns run.
 */
#include "ui/support/Settle.h"

#include "platform/ui/Animator.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeAccessibilityService.h"
#include "platform/ui/fake/FakeKeyboardService.h"
#include "platform/ui/fake/FakeTimerService.h"
#include "platform/ui/fake/FakeWebView.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace hc::ui;
using hc::test::settle;

namespace {
// Shared by every Screen; init clears it, and tests clear it again right before the action under
// test so that a comparison holds only that action's entries.
QStringList g_log;

// Each override calls the base first and logs afterwards, so an entry means the base work for that
// step is done and the log order is the order the kit drives the lifecycle.
class Screen : public ViewController
{
    Q_OBJECT
public:
    explicit Screen(const QString& name, QObject* parent = nullptr) : ViewController(parent), m_name(name) {}
    std::function<void()> onLoad;

protected:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        g_log << m_name + QStringLiteral(" load");
        // onLoad runs last in viewDidLoad and may be empty; it lets a test act while the view is
        // still loading, as rootReplacedWhileLoadingKeepsTheLastRoot does.
        if (onLoad)
            onLoad();
    }
    void viewWillAppear(bool a) override
    {
        ViewController::viewWillAppear(a);
        g_log << m_name + QStringLiteral(" willAppear");
    }
    void viewDidAppear(bool a) override
    {
        ViewController::viewDidAppear(a);
        g_log << m_name + QStringLiteral(" didAppear");
    }
    void viewWillDisappear(bool a) override
    {
        ViewController::viewWillDisappear(a);
        g_log << m_name + QStringLiteral(" willDisappear");
    }
    void viewDidDisappear(bool a) override
    {
        ViewController::viewDidDisappear(a);
        g_log << m_name + QStringLiteral(" didDisappear");
    }

private:
    QString m_name;
};

// Adds nothing, so isExactly can be checked on a subclass that differs only in its class.
class SpecialScreen : public Screen
{
    Q_OBJECT
public:
    using Screen::Screen;
};

// Tells the window, right after it lost the focus and in the same turn, that its native window was
// made anew: what Qt does when the first texture-based view (a web view) joins a window.
class RemadeWindow : public Window
{
    Q_OBJECT
public:
    // Off until the test turns it on after the first activation; losses counts every deactivation
    // either way, so the test can wait for exactly one.
    bool remakeOnLoss = false;
    int losses = 0;

protected:
    bool event(QEvent* event) override
    {
        // The base handles the event first and its result is returned unchanged; the made-anew
        // notice goes through the base only after it has seen the deactivation, within the same
        // call.
        const bool handled = Window::event(event);
        if (event->type() == QEvent::WindowDeactivate) {
            ++losses;
            if (remakeOnLoss) {
                QEvent remade(QEvent::WinIdChange);
                Window::event(&remade);
            }
        }
        return handled;
    }
};
} // namespace

class TestScreenKit : public QObject
{
    Q_OBJECT
private:
    // The window is owned here so cleanup can destroy it; the controllers are held by QPointer so
    // they read as null, not dangling, once deleted.
    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_nav;
    QPointer<Screen> m_rootScreen;

private Q_SLOTS:
    void initTestCase()
    {
        // Factor 0 collapses animation durations, while completions still wait for a later turn;
        // the fake accessibility service is installed once for all tests.
        TimeScale::setFactor(0);
        Services::setAccessibility(std::make_unique<FakeAccessibilityService>());
    }

    void init()
    {
        g_log.clear();
        m_window = std::make_unique<Window>();
        m_rootScreen = new Screen(QStringLiteral("A"));
        m_nav = new NavigationController(m_rootScreen, m_window.get());
        // The root controller is set before makeKeyAndVisible, and settle lets A's didAppear
        // arrive, so each test starts from the three entries that windowShowsTheRootScreen checks.
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        settle();
    }

    void cleanup()
    {
        // settle after the reset lets whatever the teardown queued run before the next init builds
        // a new window.
        m_window.reset();
        settle();
    }

    void windowShowsTheRootScreen()
    {
        // A new window is 375 by 667, and the root controller's view fills it.
        QCOMPARE(m_window->size(), QSize(375, 667));
        QCOMPARE(g_log, (QStringList{"A load", "A willAppear", "A didAppear"}));
        QCOMPARE(m_rootScreen->view()->geometry(), QRect(0, 0, 375, 667));
        QCOMPARE(m_rootScreen->window(), m_window.get());
        QCOMPARE(m_rootScreen->navigationController(), m_nav.data());
    }

    // The focus comes back to a window whose native window was made anew as it lost the focus; a
    // plain loss of the focus to another window stays.
    void windowTakesTheFocusBackWhenItsNativeWindowIsMadeAnew_data()
    {
        QTest::addColumn<bool>("remade");
        QTest::newRow("native window made anew") << true;
        QTest::newRow("focus taken by another window") << false;
    }
    void windowTakesTheFocusBackWhenItsNativeWindowIsMadeAnew()
    {
        QFETCH(bool, remade);
        // The shared window is dropped so only this window and other compete for activation;
        // remakeOnLoss is set only once the window is active, so the first activation plays no
        // part.
        m_window.reset();
        RemadeWindow window;
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.remakeOnLoss = remade;
        QWidget other;
        other.show();
        other.activateWindow();
        // Made anew, the window gets the focus back after its one loss; otherwise other keeps it,
        // and the settle shows there is no late take-back.
        if (remade) {
            QTRY_VERIFY(window.losses == 1 && window.isActiveWindow());
        } else {
            QTRY_VERIFY(window.losses == 1 && other.isActiveWindow());
            settle();
            QVERIFY(!window.isActiveWindow());
        }
    }

    void pushAndPopFollowTheLifecycleOrder_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("not animated") << false;
        QTest::newRow("animated") << true;
    }

    void pushAndPopFollowTheLifecycleOrder()
    {
        // Both rows expect the same order: the push logs B's load and both will-callbacks at once
        // and the did-callbacks only after settle, so animation does not reorder them.
        QFETCH(bool, animated);
        g_log.clear();
        QPointer<Screen> b = new Screen(QStringLiteral("B"));
        m_nav->pushViewController(b, animated);
        QCOMPARE(g_log, (QStringList{"B load", "A willDisappear", "B willAppear"}));
        settle();
        QCOMPARE(g_log,
                 (QStringList{"B load", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear"}));
        QCOMPARE(m_nav->topViewController(), b.data());
        QVERIFY(b->view()->isVisible());
        QVERIFY(!m_rootScreen->view()->isVisible());

        g_log.clear();
        // pop returns the popped screen; the stack owned B and deletes it, and popping with only
        // the root left returns nullptr.
        QCOMPARE(m_nav->popViewController(animated), b.data());
        QCOMPARE(g_log, (QStringList{"B willDisappear", "A willAppear"}));
        settle();
        QCOMPARE(g_log, (QStringList{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
        QVERIFY2(b.isNull(), "the stack deletes the screen it owned once popped");
        QVERIFY(m_rootScreen->view()->isVisible());
        QCOMPARE(m_nav->popViewController(false), nullptr);
    }

    void popToRootSkipsTheMiddleScreens()
    {
        // Only the leaving top screen K and the root A get callbacks; B and C leave silently and,
        // owned by the stack, are deleted, yet popToRoot still returns all three.
        QPointer<Screen> b = new Screen(QStringLiteral("B"));
        QPointer<Screen> c = new Screen(QStringLiteral("C"));
        Screen kept(QStringLiteral("K"), this); // owned by the test, not by the stack
        m_nav->pushViewController(b, false);
        m_nav->pushViewController(c, false);
        m_nav->pushViewController(&kept, false);
        settle();
        g_log.clear();
        QCOMPARE(m_nav->popToRootViewController(false).size(), 3);
        settle();
        QCOMPARE(g_log, (QStringList{"K willDisappear", "A willAppear", "K didDisappear", "A didAppear"}));
        QVERIFY(b.isNull());
        QVERIFY(c.isNull());
        QCOMPARE(kept.parentViewController(), nullptr); // a screen with its own owner is only released
        QCOMPARE(m_nav->viewControllers(), (QList<ViewController*>{m_rootScreen}));
    }

    void presentAndDismissWithCompletions()
    {
        g_log.clear();
        // Presenting logs the will phase at once; the completion runs after both did-callbacks, so
        // presented is still false before settle.
        QPointer<Screen> modal = new Screen(QStringLiteral("M"));
        bool presented = false;
        m_rootScreen->present(modal, false, [&] {
            presented = true;
            g_log << "presented";
        });
        QCOMPARE(g_log, (QStringList{"M load", "A willDisappear", "M willAppear"}));
        QVERIFY(!presented);
        settle();
        QCOMPARE(g_log, (QStringList{"M load", "A willDisappear", "M willAppear", "A didDisappear",
                                     "M didAppear", "presented"}));
        // Presented from A, the modal is recorded on A's navigation controller, which becomes its
        // presenting and visible controller; the modal's view sits straight on the window and
        // fills it.
        QCOMPARE(m_nav->presentedViewController(), modal.data());
        QCOMPARE(modal->presentingViewController(), m_nav.data());
        QCOMPARE(m_nav->visibleViewController(), modal.data());
        QCOMPARE(modal->view()->parentWidget(), m_window.get());
        QCOMPARE(modal->view()->geometry(), m_window->rect());

        // A second screen presented from below goes on top of the first (a guard covers modals).
        QPointer<Screen> guard = new Screen(QStringLiteral("G"));
        m_rootScreen->present(guard, false);
        settle();
        QCOMPARE(modal->presentedViewController(), guard.data());

        g_log.clear();
        bool dismissed = false;
        // Dismissing from the navigation controller takes down the whole chain: only the top
        // screen G and A get callbacks, M gets none, both modals are deleted, and the completion
        // comes last.
        m_nav->dismiss(true, [&] {
            dismissed = true;
            g_log << "dismissed";
        });
        QCOMPARE(g_log, (QStringList{"G willDisappear", "A willAppear"}));
        settle();
        QCOMPARE(g_log, (QStringList{"G willDisappear", "A willAppear", "G didDisappear", "A didAppear",
                                     "dismissed"}));
        QVERIFY(dismissed);
        QVERIFY(modal.isNull());
        QVERIFY(guard.isNull());
        QCOMPARE(m_nav->presentedViewController(), nullptr);
    }

    void rootChangeMovesTheAppearance()
    {
        // Changing the root gives the old root the disappear callbacks and the new one its load
        // and appear callbacks, and hides the old root's view; the navigation controller is put
        // back before other, a stack object, goes out of scope.
        Screen other(QStringLiteral("O"));
        g_log.clear();
        m_window->setRootViewController(&other);
        settle();
        QCOMPARE(g_log,
                 (QStringList{"O load", "A willDisappear", "O willAppear", "A didDisappear", "O didAppear"}));
        QCOMPARE(m_window->rootViewController(), &other);
        QVERIFY(!m_nav->view()->isVisible());
        m_window->setRootViewController(m_nav);
        settle();
    }

    void rootReplacedWhileLoadingKeepsTheLastRoot()
    {
        Screen inner(QStringLiteral("I"));
        Screen outer(QStringLiteral("O"));
        // Runs inside outer's viewDidLoad, where the window already reports outer as root;
        // replacing it there means outer never gets willAppear while inner goes through to
        // didAppear.
        outer.onLoad = [&] {
            QCOMPARE(m_window->rootViewController(), &outer); // set before the view loads
            m_window->setRootViewController(&inner);
        };
        g_log.clear();
        m_window->setRootViewController(&outer);
        settle();
        QCOMPARE(m_window->rootViewController(), &inner);
        QVERIFY(g_log.contains("I didAppear"));
        QVERIFY(!g_log.contains("O willAppear"));
        m_window->setRootViewController(m_nav);
        settle();
    }

    void exactClassIsNotASubclass()
    {
        // isExactly holds only for the object's own class, never a base class, both as a member
        // and as a free function; className gives the derived class name.
        Screen plain(QStringLiteral("P"));
        SpecialScreen special(QStringLiteral("S"));
        QVERIFY(plain.isExactly<Screen>());
        QVERIFY(!special.isExactly<Screen>());
        QVERIFY(special.isExactly<SpecialScreen>());
        QVERIFY(isExactly<SpecialScreen>(&special));
        QCOMPARE(special.className(), QStringLiteral("SpecialScreen"));
    }

    void viewsAreFoundByTagDepthFirstSelfFirst()
    {
        // The tree built here: the window holds overlay (9994) with inner (1111) under it, then
        // later (1111) as overlay's later sibling.
        auto* overlay = new View;
        setTag(overlay, 9994);
        auto* inner = new View(overlay);
        setTag(inner, 1111);
        auto* later = new View;
        setTag(later, 1111);
        m_window->addSubview(overlay);
        m_window->addSubview(later);
        QCOMPARE(m_window->viewWithTag(9994), overlay);
        QCOMPARE(m_window->viewWithTag(1111), inner); // the earlier subtree is searched first
        QCOMPARE(viewWithTag(inner, 1111), inner);    // the view itself first
        QCOMPARE(m_window->viewWithTag(4242), nullptr);
        QVERIFY(overlay->isVisible());
        // Adding again brings a view to the front.
        m_window->addSubview(overlay);
        QCOMPARE(m_window->children().last(), overlay);
        // With later removed, inner is the only view tagged 1111 and is still found.
        removeFromSuperview(later);
        QCOMPARE(m_window->viewWithTag(1111), inner);
    }

    void animationsCompleteOnALaterTurn()
    {
        auto* view = new View(m_window.get());
        view->setGeometry(0, 0, 10, 10);
        QStringList order;
        // None of the three callbacks runs in this turn; after settle the animation completion
        // comes first, and the 1.5 s call comes before next() although next() was queued later.
        Animation(0.3)
            .alpha(view, 0.25)
            .position(view, QPoint(5, 6))
            .backgroundColor(view, backdropColor(0.8))
            .start([&] { order << "first"; });
        MainLoop::after(1.5, [&] { order << "delayed"; });
        MainLoop::next([&] { order << "next"; });
        QCOMPARE(alpha(view), 0.25); // values are set at once with the time scale at 0
        QCOMPARE(view->pos(), QPoint(5, 6));
        QCOMPARE(view->backgroundColor(), backdropColor(0.8));
        QVERIFY(order.isEmpty());
        settle();
        QCOMPARE(order, (QStringList{"first", "delayed", "next"}));
    }

    void animationCompletesWhenItsViewIsGone()
    {
        TimeScale::setFactor(0.01); // 0.3 s become 3 ms
        auto* view = new View(m_window.get());
        bool done = false;
        // Deleting the view mid-animation still calls the completion, which QTRY_VERIFY waits for
        // on the real event loop.
        Animation(0.3).alpha(view, 0).scale(view, 0.9).start([&] { done = true; });
        delete view;
        QTRY_VERIFY(done);
        // The factor goes back to 0 for the later tests; at 0, 0.3 s comes to 0 ms.
        TimeScale::setFactor(0);
        QCOMPARE(TimeScale::milliseconds(0.3), 0);
    }

    void fakeTimersTickByHand()
    {
        FakeTimerService timers;
        int ticks = 0;
        std::unique_ptr<RepeatingTimer> timer;
        // The callback resets the unique_ptr holding its own timer on its third run, so ticks
        // stops at 3 under tick(5) and no timer is left active.
        timer = timers.startRepeating(1.0, [&] {
            if (++ticks == 3)
                timer.reset(); // a tick may drop its own timer
        });
        QCOMPARE(timers.activeCount(), 1);
        timers.tick(5);
        QCOMPARE(ticks, 3);
        QCOMPARE(timers.activeCount(), 0);

        int other = 0;
        auto second = timers.startRepeating(1.0, [&] { ++other; });
        // A stopped timer does not fire on the next tick and reports itself inactive.
        second->stop();
        timers.tick();
        QCOMPARE(other, 0);
        QVERIFY(!second->isActive());
    }

    // The fake's own clock: timers tick at their intervals and delayed calls fall due on it, in time
    // order; next() stays on the event loop.
    void fakeClockRunsWhatFallsDue()
    {
        QStringList order;
        {
            FakeTimerService clock;
            auto timer =
                clock.startRepeating(2.0, [&] { order << QStringLiteral("tick %1").arg(clock.now()); });
            // From here after() counts its delay on this clock rather than in real time, while
            // next() still goes through the event loop.
            MainLoop::setDelayClock(&clock);
            auto* context = new QObject;
            MainLoop::after(3.0, [&] { order << "delayed"; });
            MainLoop::after(
                1.0, [&] { order << "dropped"; }, context);
            MainLoop::next([&] { order << "next"; });
            delete context;
            // At 1.999 nothing is due: the timer's first tick is at 2 and the 1.0 call was
            // cancelled. The next 2.001 reach 4.0 and run the tick at 2, the call at 3 and the
            // tick at 4 in that order, with now() reading 2 and 4 inside the ticks.
            clock.advance(1.999);
            QVERIFY(order.isEmpty());
            clock.advance(2.001);
            QCOMPARE(order, (QStringList{"tick 2", "delayed", "tick 4"}));
            QCOMPARE(clock.delayedCount(), 0);
        }
        QVERIFY(!MainLoop::delayClock()); // no longer the clock once gone
        settle();
        // next() ran only on the event loop, after everything the clock ran.
        QCOMPARE(order.last(), QStringLiteral("next"));
    }

    void notificationsReachObserversByName()
    {
        NotificationCenter center;
        QStringList seen;
        auto context = std::make_unique<QObject>();
        // Two observers of one name get each post in the order they were added; the third, under
        // another name, never runs.
        center.addObserver(QStringLiteral("reportTimeTic"), context.get(),
                           [&](const QVariantMap&) { seen << "a"; });
        const int id =
            center.addObserver(QStringLiteral("reportTimeTic"), nullptr,
                               [&](const QVariantMap& info) { seen << "b" + info.value("n").toString(); });
        center.addObserver(QStringLiteral("requestToServer"), nullptr,
                           [&](const QVariantMap&) { seen << "c"; });
        // The info map is passed through, so n = 1 yields "b1".
        center.post(QStringLiteral("reportTimeTic"), {{"n", 1}});
        QCOMPARE(seen, (QStringList{"a", "b1"}));
        context.reset(); // observers die with their context
        // removeObserver takes the id addObserver returned; with both observers gone the next post
        // reaches nobody.
        center.removeObserver(id);
        center.post(QStringLiteral("reportTimeTic"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(center.observerCount(QStringLiteral("reportTimeTic")), 0);

        // A post from another thread arrives on the main thread.
        QThread* deliveredOn = nullptr;
        center.addObserver(QStringLiteral("x"), nullptr,
                           [&](const QVariantMap&) { deliveredOn = QThread::currentThread(); });
        // The post is made on the worker thread; QTRY_COMPARE waits for the delivery, which
        // happens on the main thread.
        std::unique_ptr<QThread> worker(QThread::create([&] { center.post(QStringLiteral("x")); }));
        worker->start();
        worker->wait();
        QTRY_COMPARE(deliveredOn, QThread::currentThread());
    }

    void keyboardFollowsTheFocusOfTextInputs()
    {
        DesktopKeyboardService keyboard;
        QList<int> shown;
        int hidden = 0;
        connect(&keyboard, &KeyboardService::didShow, this, [&](int h) { shown << h; });
        connect(&keyboard, &KeyboardService::willHide, this, [&] { ++hidden; });
        // Focus events are sent straight to the widgets; only a text input gaining the focus shows
        // the keyboard, reported as height 216.
        auto* field = new QLineEdit(m_rootScreen->view());
        auto* other = new QLineEdit(m_rootScreen->view());
        auto* button = new QPushButton(m_rootScreen->view());
        QFocusEvent in(QEvent::FocusIn);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(button, &in);
        QVERIFY(shown.isEmpty()); // not a text input
        QCoreApplication::sendEvent(field, &in);
        QCOMPARE(shown, QList<int>{216});
        QCoreApplication::sendEvent(other, &in); // moving between fields shows nothing new
        QCOMPARE(shown.size(), 1);
        // Losing the focus announces willHide; the count is read after settle, and the service
        // then reports the keyboard hidden.
        QCoreApplication::sendEvent(field, &out);
        settle();
        QCOMPARE(hidden, 1);
        QVERIFY(!keyboard.isShown());

        FakeKeyboardService fake;
        QSignalSpy spy(&fake, &KeyboardService::didShow);
        // The fake shows on demand with the given height, emitting didShow and keeping that
        // height.
        fake.show(300);
        QCOMPARE(spy.takeFirst().at(0).toInt(), 300);
        QCOMPARE(fake.height(), 300);
    }

    void appControlGoesThroughItsHooks()
    {
        QList<int> exits;
        QList<double> sleeps;
        QStringList dialled;
        // The three hooks receive the exit, block and dial requests, so the test only records
        // them; block and exit pass their arguments straight through.
        DesktopAppControl control([&](int s) { exits << s; }, [&](double s) { sleeps << s; },
                                  [&](const QString& n) { dialled << n; });
        control.block(1.0);
        control.exit(0);
        // A telprompt address opens by handing its number to the dial hook; an empty URL opens
        // nothing.
        QVERIFY(control.openUrl(QUrl(QStringLiteral("telprompt:0212345678"))));
        control.setBadgeNumber(3);
        QCOMPARE(exits, QList<int>{0});
        QCOMPARE(sleeps, QList<double>{1.0});
        QCOMPARE(dialled, QStringList{"0212345678"});
        QCOMPARE(control.badgeNumber(), 3);
        QVERIFY(!control.openUrl(QUrl()));
    }

    // Suspending minimises the window only where the desktop can give it back; otherwise the
    // window stays as it is. Without a window manager (here: the offscreen platform) it stays.
    void suspendMinimisesOnlyWhereTheWindowCanComeBack_data()
    {
        QTest::addColumn<bool>("canRestore");
        QTest::newRow("a window manager runs") << true;
        QTest::newRow("none runs") << false;
    }
    void suspendMinimisesOnlyWhereTheWindowCanComeBack()
    {
        QFETCH(bool, canRestore);
        QCOMPARE(Window::main(), m_window.get());
        // The fourth argument answers whether a window manager can restore the window; suspend
        // minimises and returns true only when it says yes, and the window stays visible either
        // way.
        DesktopAppControl control({}, {}, {}, [canRestore] { return canRestore; });
        QCOMPARE(control.suspend(), canRestore); // false: the app did not go to the background
        QCOMPARE(m_window->isMinimized(), canRestore);
        QVERIFY(m_window->isVisible());
        QVERIFY(!windowManagerCanRestore()); // offscreen: nothing would restore a minimised window
    }

    // A close guard that holds the close keeps the window; closeNow() closes it after all.
    void closeGuardHoldsTheClose()
    {
        Window window;
        window.makeKeyAndVisible();
        Window::CloseNow later;
        int asked = 0;
        // The guard gets a CloseNow to call later and returns true to hold the close, so close()
        // fails and the window stays; calling the kept CloseNow closes it without asking again,
        // and a guard returning false lets close() succeed.
        window.setCloseGuard([&](Window::CloseNow closeNow) {
            ++asked;
            later = closeNow;
            return true;
        });
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(asked, 1);
        later();
        QVERIFY(!window.isVisible());
        QCOMPARE(asked, 1); // not asked again for the close it allowed
        window.show();
        window.setCloseGuard([](const Window::CloseNow&) { return false; });
        QVERIFY(window.close());
    }

    // The desktop dialer reads the number from the host and the path of a "tel:" or
    // "telprompt:" address; other addresses go to the desktop, addresses without a number nowhere.
    void desktopDialerReadsHostAndPath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("dialled"); // "" none
        QTest::newRow("number as host") << "telprompt://010-1234-5678" << true << "010-1234-5678";
        QTest::newRow("number as path") << "telprompt:///+82%2010%201234" << true << "+82 10 1234";
        QTest::newRow("no slashes") << "telprompt:0212345678" << true << "0212345678";
        QTest::newRow("tel, upper-case scheme") << "TEL:+82-2-123" << true << "+82-2-123";
        QTest::newRow("no number") << "telprompt://" << false << "";
        QTest::newRow("empty path only") << "tel:///" << false << "";
        QTest::newRow("invalid") << "telprompt://a b" << false << "";
    }
    void desktopDialerReadsHostAndPath()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QFETCH(QString, dialled);
        QStringList numbers;
        DesktopAppControl control({}, {}, [&](const QString& n) { numbers << n; });
        const QUrl address(url);
        QCOMPARE(control.canOpenUrl(address), opens);
        QCOMPARE(control.openUrl(address), opens);
        QCOMPARE(numbers, dialled.isEmpty() ? QStringList() : QStringList{dialled});
    }

    // dialAddress() writes "telprompt://" and the number as text; the desktop dialer reads the
    // same number back from that text (a QUrl would turn an all-digit number into an IPv4 host),
    // and refuses a text that holds no phone number.
    void dialAddressRoundTrips_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");    // the address as text
        QTest::addColumn<QString>("dialled"); // "" refused
        QTest::newRow("hyphens") << "010-1234-5678"
                                 << "telprompt://010-1234-5678"
                                 << "010-1234-5678";
        QTest::newRow("digits") << "0212345678"
                                << "telprompt://0212345678"
                                << "0212345678";
        QTest::newRow("all digits, no IPv4 host") << "16000000"
                                                  << "telprompt://16000000"
                                                  << "16000000";
        QTest::newRow("plus and blanks") << "+82 10 1234"
                                         << "telprompt://+82 10 1234"
                                         << "+82 10 1234";
        QTest::newRow("plus") << "+821012345678"
                              << "telprompt://+821012345678"
                              << "+821012345678";
        QTest::newRow("blank") << "1588 1234"
                               << "telprompt://1588 1234"
                               << "1588 1234";
        QTest::newRow("colon is no port") << "02:1234"
                                          << "telprompt://02:1234"
                                          << "";
        QTest::newRow("slash and percent") << "1/2%3"
                                           << "telprompt://1/2%3"
                                           << "";
        QTest::newRow("no digit") << "+-"
                                  << "telprompt://+-"
                                  << "";
    }
    void dialAddressRoundTrips()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, dialled);
        QCOMPARE(dialAddress(number), text);
        QCOMPARE(dialledNumber(text), dialled);
        QStringList numbers;
        DesktopAppControl control({}, {}, [&](const QString& n) { numbers << n; });
        QCOMPARE(control.canOpenAddress(text), !dialled.isEmpty());
        QCOMPARE(control.openAddress(text), !dialled.isEmpty());
        QCOMPARE(numbers, dialled.isEmpty() ? QStringList() : QStringList{dialled});
    }

    // The other forms a dial address text may take: an empty host before the number, "tel:",
    // any case, escapes.
    void dialledNumberReadsTheTextForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dialled"); // "" none
        QTest::newRow("empty host") << "telprompt:///+82 10 1234"
                                    << "+82 10 1234";
        QTest::newRow("no slashes") << "tel:16000000"
                                    << "16000000";
        QTest::newRow("upper case") << "TELPROMPT://0212345678"
                                    << "0212345678";
        QTest::newRow("escaped") << "telprompt://%2B82%2010"
                                 << "+82 10";
        QTest::newRow("no number") << "telprompt://"
                                   << "";
        QTest::newRow("other scheme") << "http://16000000"
                                      << "";
        QTest::newRow("letters") << "telprompt://a b"
                                 << "";
    }
    void dialledNumberReadsTheTextForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, dialled);
        // Besides the plain form, an empty host before a path, "tel:" without slashes and any case
        // of the scheme are read, and escapes are decoded, so "%2B82%2010" becomes "+82 10";
        // another scheme or letters give an empty string.
        QCOMPARE(dialledNumber(text), dialled);
    }

    void fakeWebViewRecordsAndAsksThePolicy()
    {
        FakeWebViewFactory factory;
        // The factory's web view is a FakeWebView whose widget is put on the given view.
        WebView* web = factory.create(m_rootScreen->view());
        auto* fake = qobject_cast<FakeWebView*>(web);
        QVERIFY(fake);
        QCOMPARE(web->widget()->parentWidget(), m_rootScreen->view());
        web->setNavigationPolicy(
            [](const QUrl& url, NavigationType, bool) { return url.scheme() != "vemo"; });
        // The load request carries address, method, body and headers, and the fake records each
        // load.
        web->load({QUrl("http://127.0.0.1/page"),
                   "POST",
                   "a=1",
                   {{"Content-Type", "application/x-www-form-urlencoded"}}});
        QCOMPARE(fake->loads.size(), 1);
        QCOMPARE(fake->loads.first().method, QByteArray("POST"));
        QVERIFY(!fake->simulateNavigation(QUrl("vemo://?result=Y")));
        QVERIFY(fake->simulateNavigation(QUrl("http://127.0.0.1/next")));
        QCOMPARE(web->url(), QUrl("http://127.0.0.1/next"));
        QSignalSpy failed(web, &WebView::loadFailed);
        fake->simulateFailed(WebView::kCancelled);
        // kCancelled reaches loadFailed as -999.
        QCOMPARE(failed.first().at(0).toInt(), -999);
        // The web view lives as long as its widget.
        QPointer<WebView> guard = web;
        // Deleting only the widget deletes the web view as well, which the QPointer shows.
        delete web->widget();
        QVERIFY(guard.isNull());
    }
};

QTEST_MAIN(TestScreenKit)
#include "tst_screenkit.moc"
