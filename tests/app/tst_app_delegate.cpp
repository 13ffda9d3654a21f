// The application delegate: the launch sequence, the lifecycle table (guard, 599 versus 600 s in
// the background, the session re-check, the badge), the root navigation moves, logout, the side
// menu, the test-user badge, the orientation rule, and a real start against the in-process stand-in
// that reaches phone certification through a session set-up.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "app/QVTAppDelegate.h"
#include "app/QVTIntroViewController.h"
#include "model/QVTClock.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"

#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

using namespace hc;
using hc::test::settle;

// Screens that the orientation rule names, by their exact class names (the rule reads the name
// without its namespace; theirs keeps them apart from the app's screens of the same names).
namespace namedscreens {
// Has no behaviour of its own; only its class name matters to the orientation rule.
class QVTAgencySupportWebViewController : public ui::ViewController
{
    Q_OBJECT
};
// Like the class above, only its name matters. The rule turns for it only when the side menu
// reports tag 103 or 113.
class QVTCommonWebViewController : public ui::ViewController
{
    Q_OBJECT
};
// A subclass with its own class name: the rule compares exact names, so the parent's name does not
// make it turn.
class SpecialAgencySupportScreen : public QVTAgencySupportWebViewController
{
    Q_OBJECT
};
} // namespace namedscreens

namespace {
// The fixed clock starts here, and goBackground/comeBack give times as seconds after it.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'800'000'000);

// Counts the toasts added to a window, with their texts.
class ToastCounter : public QObject
{
public:
    // Watches the window's ChildAdded events and records the text of each QLabel child that
    // carries tag 9994; other children are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            auto* label = qobject_cast<QLabel*>(static_cast<QChildEvent*>(event)->child());
            if (label && ui::tag(label) == 9994)
                texts << label->text();
        }
        // Every event is passed on unchanged; the filter only observes.
        return QObject::eventFilter(watched, event);
    }
    QStringList texts;
};
// Counts the paints of the object it filters.
class PaintCounter : public QObject
{
public:
    // Counts every Paint event the watched object gets, repeats included, so count > 0 means at
    // least one paint.
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A push client that only counts the message fetches.
class CountingPushClient : public push::PushClient
{
public:
    void setAppId(const QString&) override {}
    void setDeviceToken(const QString&) override {}
    // Only requestMessages counts. The other overrides do nothing, so no fetch or read check ever
    // reaches a server.
    void requestMessages(push::APNSManager::ReportBlock, push::APNSManager::LogBlock,
                         push::APNSManager::ErrorBlock) override
    {
        ++requests;
    }
    void readCheck(push::ReportDataPtr, push::ReadChecker::CompleteBlock, push::ReadChecker::LogBlock,
                   push::ReadChecker::ErrorBlock) override
    {
    }
    // How many message fetches the delegate asked for.
    int requests = 0;
};
} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    // cleanup() resets the delegate before the fixture, as AppFixture's destructor needs.
    std::unique_ptr<QVTAppDelegate> m_delegate;
    // The delegate reads time only through this clock, so setNow() moves the app's time exactly.
    std::unique_ptr<QVTFixedClock> m_clock;

    // Replaces any earlier delegate with one that has only the test's clock as a dependency, then
    // runs the launch with the given options.
    QVTAppDelegate& launch(const QVariantMap& options = {})
    {
        QVTAppDelegate::Dependencies deps;
        deps.clock = m_clock.get();
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        m_delegate->didFinishLaunchingWithOptions(options);
        return *m_delegate;
    }
    // A complete session made just now (by the test's clock).
    void storeUsableSession() const
    {
        // The session is saved at the clock's current time, so it is as fresh as it can be. A
        // failed save stops the program.
        if (!StoredSession::save(QStringLiteral("stored-session"), QStringLiteral("KEY^IV"), m_clock->now()))
            qFatal("the session was not stored");
    }
    // Launches with a stored session and waits until the intro has handed over.
    QVTAppDelegate& launchToLoginStack()
    {
        // The stored session lets the intro hand over without a set-up request, and settle(30)
        // gives it time; without a handover the program stops.
        storeUsableSession();
        launch();
        settle(30);
        if (m_delegate->window()->rootViewController() != m_delegate->loginNavigationController())
            qFatal("the intro did not hand over");
        return *m_delegate;
    }
    ui::ViewController* root() const { return m_delegate->window()->rootViewController(); }
    // Null when there is no login stack or its top is not a placeholder with that name.
    QVTPlaceholderViewController* loginTop(const QString& name) const
    {
        ui::NavigationController* stack = m_delegate->loginNavigationController();
        return stack ? QVTPlaceholderViewController::as(stack->topViewController(), name) : nullptr;
    }
    // Moves the clock first, then sends resign-active and enter-background in that order, so the
    // delegate records the new time.
    void goBackground(qint64 atSeconds)
    {
        m_clock->setNow(kStart.addSecs(atSeconds));
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidEnterBackground();
    }
    // Sets the time of return, then sends will-enter-foreground before did-become-active, and
    // settles so that any move it starts has finished.
    void comeBack(qint64 atSeconds)
    {
        m_clock->setNow(kStart.addSecs(atSeconds));
        m_delegate->applicationWillEnterForeground();
        m_delegate->applicationDidBecomeActive();
        settle();
    }

private Q_SLOTS:
    // The last number of the address, 61, gives this program its own loopback address, so it can
    // run alongside other test programs.
    void init()
    {
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.61"));
        m_clock = std::make_unique<QVTFixedClock>(kStart);
    }
    // The delegate goes first, then the fixture it depends on.
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
    }

    // Runs first: the process's shared app state is made inside this launch.
    void launchSequenceOrder()
    {
        // These values are written straight into the fake platform's settings before any launch
        // reads them.
        m_app->platform->settings->setText(SettingsKey::NetworkStatus,
                                           QStringLiteral("1")); // test server set
        m_app->platform->settings->setText(SettingsKey::TTSEnableYN, QStringLiteral("Y"));
        storeUsableSession();
        auto facts = m_app->platform->device->facts();
        facts.carrierName = QStringLiteral("KT");
        m_app->platform->device->setFacts(facts);
        // The client is installed with a null app info before the launch.
        QVTBaseViewController::setServices(m_app->service->client.get(), nullptr); // the shared app state

        // The hooks below append to seen in the order the launch calls them, recording the state
        // at each moment.
        QStringList seen;
        // Built in step 11 of the launch: records the root, user, login flag, observers, activity,
        // visibility and menu, then builds the default main screen.
        QVTScreenFactory::shared().main = [&] {
            // Step 11: everything before it has happened, nothing after it.
            QVTAppDelegate* d = m_delegate.get();
            const QVTUserInfo& user = QVTBaseViewController::appInfo().userInfo();
            seen << QStringLiteral(
                        "main: root %1, user %2 %3, login %4, observers %5, active %6, visible %7, menu %8")
                        .arg(d->window()->rootViewController()->className())
                        .arg(user.selectUserType())
                        .arg(user.permission())
                        .arg(QVTBaseViewController::appInfo().isLogin())
                        .arg(ui::Services::notifications().observerCount(QStringLiteral("requestToServer")))
                        .arg(d->isActive())
                        .arg(d->window()->isKeyAndVisible())
                        .arg(d->leftMenuViewController() != nullptr);
            return QVTScreenFactory::defaults().main();
        };
        // Records whether the main stack already exists when the side menu is built.
        QVTScreenFactory::shared().leftMenu = [&] {
            seen << QStringLiteral("menu: main stack %1")
                        .arg(m_delegate->mainNavigationController() != nullptr);
            return QVTScreenFactory::defaults().leftMenu();
        };
        ToastCounter toasts;
        QVTAppDelegate::Dependencies deps;
        deps.clock = m_clock.get();
        // Records the push id and the user type at the moment the launch sets the id.
        deps.setPushAppId = [&](const QString& id) {
            seen << QStringLiteral("push id %1, user %2")
                        .arg(id)
                        .arg(QVTBaseViewController::appInfo().userInfo().selectUserType());
        };
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        // The launch options carry a remote notification whose id must end up as msgId().
        QVariantMap options{
            {QVTAppDelegate::kRemoteNotificationKey, QVariantMap{{QStringLiteral("id"), "M-17"}}}};
        // The toasts of the two server choices land on the window made in step 2.
        QVTScreenFactory::shared().login = [] { return QVTScreenFactory::defaults().login(); };
        m_delegate->didFinishLaunchingWithOptions(options);
        // The filter is installed only after the launch returns, so only toasts added later,
        // during settle(30), are counted.
        m_delegate->window()->installEventFilter(&toasts);
        QVERIFY(!m_delegate->isActive()); // not before the first activation
        // The push id is set first, then the main screen is built while the intro is still root,
        // before login, with one "requestToServer" observer, inactive, the window not yet visible
        // and no menu; the menu comes last, after the main stack.
        QCOMPARE(seen, (QStringList{
                           "push id 0000000010, user 500004",
                           "main: root QVTIntroViewController, user 500004 0000000000, login 0, observers 1, "
                           "active 0, visible 0, menu 0",
                           "menu: main stack 1",
                       }));
        QCOMPARE(m_delegate->msgId(), QStringLiteral("M-17"));
        QVERIFY(m_delegate->registeredForRemoteNotifications());
        // The window is key and visible once the launch returns, though it was not at step 11.
        QVERIFY(m_delegate->window()->isKeyAndVisible());
        QCOMPARE(m_delegate->beaconProximity(), 0);
        settle(30);
        // resetting ran twice (at creation and in step 4): two "Real-Test" toasts.
        QCOMPARE(toasts.texts, (QStringList{"Real-Test", "Real-Test"}));
        // The intro's sentence is never heard at a cold start: the app was not active yet.
        QVERIFY(m_app->services.speech->calls.filter(QStringLiteral("시작중입니다.")).isEmpty());
        // No first set-up was stored, so the handover ends on phone certification.
        QVERIFY(loginTop(QStringLiteral("QVTPhoneCertificationViewController")));
    }

    // The app's launch: nothing but the intro until the window has painted; then the app's own
    // starts, the beacon region, the registration (the notification service's connection) and,
    // only after them, the first activation with its message fetch (the push server's connection).
    void startsWaitForTheFirstPaint()
    {
        storeUsableSession();
        // The guard sets the scale back to 0 on any exit, including a failed check that returns
        // early.
        ui::TimeScale::setFactor(1); // the fallback for a window that never paints waits in earnest
        auto restoreScale = qScopeGuard([] { ui::TimeScale::setFactor(0); });
        PaintCounter paints;
        // The delegate gets this client through deps, and the test keeps a pointer to read its
        // fetch count.
        auto push = std::make_shared<CountingPushClient>();
        QStringList seen;
        QVTAppDelegate::Dependencies deps;
        deps.clock = m_clock.get();
        deps.pushClient = push;
        deps.startAfterFirstPaint = true;
        // Runs when the delayed starts run. It records paint, registration, fetch and activity at
        // that moment, then gives the delegate its beacon services.
        deps.startsAfterFirstPaint = [&](QVTAppDelegate& delegate) {
            seen << QStringLiteral("starts: painted %1, registrations %2, fetches %3, active %4")
                        .arg(paints.count > 0)
                        .arg(m_app->platform->remoteNotifications->registrations())
                        .arg(push->requests)
                        .arg(delegate.isActive());
            delegate.setBeaconServices(nullptr, QStringLiteral("B8100DC9-1348-F2AA-2210-A16397329395"), nullptr);
        };
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        QVERIFY(m_delegate->didFinishLaunchingWithOptions());
        // The paint counter is installed after the launch; the window's first paint comes later,
        // from the event loop.
        m_delegate->window()->installEventFilter(&paints);

        // The launch itself started nothing; an activation before the paint waits too.
        QVERIFY(!m_delegate->startsDone());
        QCOMPARE(m_app->platform->remoteNotifications->registrations(), 0);
        QVERIFY(!m_delegate->registeredForRemoteNotifications());
        QVERIFY(!m_delegate->beaconRegion());
        // An activation before the first paint does not make the delegate active and fetches
        // nothing.
        m_delegate->lifecycle().windowActivated();
        QVERIFY(!m_delegate->isActive());
        QCOMPARE(push->requests, 0);
        QCOMPARE(qobject_cast<QVTIntroViewController*>(root()) != nullptr, true);

        // Waits up to 5 s for the paint, or for the fallback the scale factor 1 makes real, to run
        // the starts.
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->startsDone(), 5000);
        // The starts ran after a paint but before the registration and before any fetch or
        // activation.
        QCOMPARE(seen, QStringList{QStringLiteral("starts: painted 1, registrations 0, fetches 0, active 0")});
        QCOMPARE(m_app->platform->remoteNotifications->registrations(), 1);
        QVERIFY(m_delegate->registeredForRemoteNotifications());
        QVERIFY(m_delegate->beaconRegion());
        // The first activation now comes through, with its message fetch.
        m_delegate->lifecycle().windowActivated();
        settle();
        QVERIFY(m_delegate->isActive());
        QCOMPARE(push->requests, 1);
    }

    // Going inactive covers the window with a guard intro; becoming active removes it and leaves
    // any presented stack in place.
    void guardCoversWhileInactive()
    {
        launchToLoginStack();
        // An agreement stack presented over the login stack stays when the guard goes.
        auto* agree = new ui::NavigationController(new QVTPlaceholderViewController("Agree", "약관"));
        // The agreement stack is both presented and registered with the delegate, so the guard
        // must cover it without dismissing it.
        m_delegate->loginNavigationController()->present(agree, false);
        m_delegate->setAgreeNavigationController(agree);
        settle();

        m_delegate->applicationWillResignActive();
        settle();
        auto* guard = qobject_cast<QVTIntroViewController*>(m_delegate->guardViewController());
        QVERIFY(guard);
        QVERIFY(!guard->isFirst());
        QVERIFY(!guard->indicator()); // the splash only
        QVERIFY(guard->view()->isVisible());
        QCOMPARE(m_delegate->window()->children().last(), guard->view()); // above the modal stack
        // Putting the guard up sends no request.
        QCOMPARE(m_app->service->service->requestLog().size(), 0);

        m_delegate->applicationDidBecomeActive();
        settle();
        QVERIFY(!m_delegate->guardViewController());
        // The delegate still holds the agreement stack, and it is still presented and visible.
        QVERIFY(m_delegate->agreeNavigationController());
        QCOMPARE(m_delegate->loginNavigationController()->presentedViewController(), agree);
        QVERIFY(agree->view()->isVisible());
    }

    // 599 s in the background keeps the stacks; 600 s or more moves to login.
    void backgroundThreshold_data()
    {
        QTest::addColumn<qint64>("away");
        QTest::addColumn<bool>("toLogin");
        QTest::newRow("0 s") << qint64(0) << false;
        QTest::newRow("599 s") << qint64(599) << false;
        QTest::newRow("600 s") << qint64(600) << true;
        QTest::newRow("a day") << qint64(86400) << true;
    }
    void backgroundThreshold()
    {
        QFETCH(qint64, away);
        QFETCH(bool, toLogin);
        // With the first set-up recorded, moving to login goes to the login screen rather than a
        // new certification stack.
        m_app->platform->settings->setText(SettingsKey::FirstLaunch, QStringLiteral("PWSetting Once"));
        launchToLoginStack();
        ui::NavigationController* login = m_delegate->loginNavigationController();
        // A second screen on the login stack shows whether moveToLogin popped back to the root.
        login->pushViewController(new QVTPlaceholderViewController("Deeper", "깊은 화면"), false);
        settle();
        // The background date is kStart + 1000 s, so the time away is exactly away.
        goBackground(1000);
        QVERIFY(!m_delegate->isActive());
        QVERIFY(m_delegate->isInBackground());
        QCOMPARE(m_delegate->backgroundDate(), kStart.toSecsSinceEpoch() + 1000);
        comeBack(1000 + away);
        QCOMPARE(m_delegate->activeDate(), kStart.toSecsSinceEpoch() + 1000 + away);
        QVERIFY(m_delegate->isActive());
        QCOMPARE(login->viewControllers().size(), toLogin ? 1 : 2); // moveToLogin pops to the login screen
        // The exit flag is set to "Y" only when the move to login happened; otherwise it stays
        // empty.
        QCOMPARE(QVTBaseViewController::appInfo().exitFlag(), toLogin ? QStringLiteral("Y") : QString());
    }

    void becomingActiveRechecksTheSessionUnlessTheIntroIsRoot()
    {
        // With no stored session, the intro sends the only set-up, and the test waits for its
        // handover.
        launch(); // no stored session: the intro sets one up
        m_delegate->applicationDidBecomeActive();
        settle();
        // The intro is still the root while it works: no second set-up from the delegate.
        QTRY_VERIFY(m_delegate->loginNavigationController());
        QTRY_COMPARE(root(), m_delegate->loginNavigationController());
        // Becoming active while the intro was root did not send a second set-up.
        QCOMPARE(m_app->service->service->requestLog().size(), 1);

        // On the login stack, without a session: a silent set-up that removes any indicator.
        Settings::setE2ESessionID(QString());
        m_app->services.control->setBadgeNumber(5);
        setShowActivityIndicator(m_delegate->window(), true);
        QVERIFY(m_delegate->window()->viewWithTag(QVTActivityIndicator::kTag));
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidBecomeActive();
        // The badge is zeroed as the activation happens, before any reply.
        QCOMPARE(m_app->services.control->badgeNumber(), 0);
        // The delegate's own silent set-up is the second request.
        QTRY_COMPARE(m_app->service->service->requestLog().size(), 2);
        // Once the set-up is answered, the indicator's backdrop is gone and a non-empty session id
        // is stored.
        QTRY_VERIFY(!m_delegate->window()->viewWithTag(QVTActivityIndicator::kBackdropTag));
        QVERIFY(Settings::E2ESessionID() && !Settings::E2ESessionID()->isEmpty());

        // With a stored session nothing is sent.
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidBecomeActive();
        settle();
        QCOMPARE(m_app->service->service->requestLog().size(), 2);
    }

    void moveToLoginFollowsTheFirstSetUp()
    {
        launchToLoginStack();
        auto* certification = loginTop(QStringLiteral("QVTPhoneCertificationViewController"));
        QVERIFY(certification);
        // The certification screen is told that it is the first start.
        QCOMPARE(certification->parameters().value(QStringLiteral("isStartFirst")).toBool(), true);

        // Before the first set-up every move builds a fresh certification stack.
        QPointer<ui::NavigationController> first = m_delegate->loginNavigationController();
        m_delegate->moveToLogin();
        settle();
        QVERIFY(m_delegate->loginNavigationController() != first.data());
        // After settling, the replaced stack has been deleted, not just detached.
        QVERIFY(!first); // the replaced stack is gone
        QVERIFY(loginTop(QStringLiteral("QVTPhoneCertificationViewController")));

        // After it: the login screen, made once and reused.
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        m_delegate->moveToLogin();
        settle();
        QPointer<ui::ViewController> login = m_delegate->loginViewController();
        QVERIFY(loginTop(QStringLiteral("QVTLoginViewController")));
        QCOMPARE(root(), m_delegate->loginNavigationController());
        m_delegate->loginNavigationController()->pushViewController(
            new QVTPlaceholderViewController("A", "a"), false);
        m_delegate->mainNavigationController()->pushViewController(new QVTPlaceholderViewController("B", "b"),
                                                                   false);
        // Login is set to true to check that moveToLogin clears it.
        QVTBaseViewController::appInfo().setLogin(true);
        settle();
        m_delegate->moveToLogin();
        settle();
        // The same login screen is reused, and both stacks are popped back to their roots.
        QCOMPARE(m_delegate->loginViewController(), login.data());
        QCOMPARE(m_delegate->loginNavigationController()->viewControllers().size(), 1);
        QCOMPARE(m_delegate->mainNavigationController()->viewControllers().size(), 1);
        QVERIFY(!QVTBaseViewController::appInfo().isLogin());
        QCOMPARE(QVTBaseViewController::appInfo().exitFlag(), QStringLiteral("Y"));

        // With a login screen, an emptied first set-up still goes to certification.
        Settings::setFirstLaunch(QString());
        m_delegate->moveToLogin();
        settle();
        QVERIFY(loginTop(QStringLiteral("QVTPhoneCertificationViewController")));
    }

    void moveToMainLaysTheMainScreenOutOnTheNextTurn()
    {
        launchToLoginStack();
        auto* main = qobject_cast<QVTPlaceholderViewController*>(m_delegate->mainViewController());
        QVERIFY(main);
        m_delegate->moveToMain();
        // The root switch and the login flag take effect at once, but makeViewForUserType runs
        // only on the next event loop turn.
        QCOMPARE(main->calls(QStringLiteral("makeViewForUserType")), 0);
        QVERIFY(QVTBaseViewController::appInfo().isLogin());
        QCOMPARE(root(), m_delegate->mainNavigationController());
        settle();
        QCOMPARE(main->calls(QStringLiteral("makeViewForUserType")), 1);
    }

    void logout_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("login stack") << "login";
        QTest::newRow("login stack with the agreement open") << "agree";
        QTest::newRow("main stack") << "main";
        QTest::newRow("main stack with a report open") << "report";
    }
    void logout()
    {
        QFETCH(QString, from);
        m_app->platform->settings->setText(SettingsKey::FirstLaunch, QStringLiteral("PWSetting Once"));
        launchToLoginStack();
        ui::NavigationController* login = m_delegate->loginNavigationController();
        ui::NavigationController* main = m_delegate->mainNavigationController();
        login->pushViewController(new QVTPlaceholderViewController("L2", "l2"), false);
        // The QPointer stays null when no modal is opened, and it becomes null when logout deletes
        // the modal.
        QPointer<ui::NavigationController> modal;
        if (from == QLatin1String("agree")) {
            modal = new ui::NavigationController(new QVTPlaceholderViewController("Agree", "약관"));
            login->present(modal, false);
            m_delegate->setAgreeNavigationController(modal);
        }
        if (from == QLatin1String("main") || from == QLatin1String("report")) {
            m_delegate->moveToMain();
            main->pushViewController(new QVTPlaceholderViewController("M2", "m2"), false);
        }
        if (from == QLatin1String("report")) {
            modal = new ui::NavigationController(new QVTPlaceholderViewController("Report", "보고서"));
            main->present(modal, false);
            m_delegate->setReportNavigationController(modal);
            // The report timer runs before logout, so the test can check that logout stops it.
            m_delegate->startReportTimer();
        }
        settle();
        // Clears earlier calls, so only logout's calls to the process control are compared.
        m_app->services.control->calls.clear();

        m_delegate->logout();
        // Logout calls suspend, then block for 1.0, before it returns and with no exit.
        QCOMPARE(m_app->services.control->calls,
                 (QStringList{"suspend", "block 1.0"})); // the process keeps running
        settle();
        QCOMPARE(root(), login);
        QCOMPARE(login->viewControllers().size(), 1);
        QCOMPARE(main->viewControllers().size(), 1);
        // Any modal stack, agreement or report, has been deleted, and the delegate no longer holds
        // either.
        QVERIFY(!modal);
        QVERIFY(!m_delegate->agreeNavigationController());
        QVERIFY(!m_delegate->reportNavigationController());
        QVERIFY(!m_delegate->isReportTimerRunning());
        QVERIFY(!QVTBaseViewController::appInfo().isLogin());
        QCOMPARE(QVTBaseViewController::appInfo().exitFlag(), QStringLiteral("Y"));
    }

    void logoutFromTheIntroOnlySuspends()
    {
        storeUsableSession();
        launch();
        // Logout while the intro is root leaves the root as it is and only suspends and blocks.
        ui::ViewController* intro = root();
        m_delegate->logout();
        QCOMPARE(root(), intro);
        QCOMPARE(m_app->services.control->calls, (QStringList{"suspend", "block 1.0"}));
    }

    void terminateEndsWithStatusZero()
    {
        launchToLoginStack();
        m_app->services.control->calls.clear();
        m_delegate->terminateApp();
        // Terminating does what logout does and then exits with status 0.
        QCOMPARE(m_app->services.control->calls, (QStringList{"suspend", "block 1.0", "exit 0"}));
    }

    // Decision: coming back after ten minutes with a report open keeps the moves as they are; the
    // open report and its timer survive and nothing crashes.
    void longBackgroundWithAReportOpen()
    {
        // With the first set-up recorded, moving to login can use the login screen.
        m_app->platform->settings->setText(SettingsKey::FirstLaunch, QStringLiteral("PWSetting Once"));
        launchToLoginStack();
        m_delegate->moveToMain();
        settle();
        QPointer<ui::NavigationController> report =
            new ui::NavigationController(new QVTPlaceholderViewController("Report", "보고서"));
        m_delegate->mainNavigationController()->present(report, false);
        m_delegate->setReportNavigationController(report);
        m_delegate->startReportTimer();
        settle();
        goBackground(0);
        // 600 s away puts the login stack on top, but the presented report stays alive and still
        // registered.
        comeBack(600);
        QCOMPARE(root(), m_delegate->loginNavigationController());
        QVERIFY(report);
        QCOMPARE(m_delegate->reportNavigationController(), report.data());
        QVERIFY(m_delegate->isReportTimerRunning());
        // The fake timers' three ticks reach the report timer, so it still runs after the return.
        m_app->services.timers->tick(3);
        QCOMPARE(m_delegate->reportTimerCnt(), 597);
        // A later logout from the login stack leaves the report to its own screens.
        m_delegate->logout();
        settle();
        QCOMPARE(root(), m_delegate->loginNavigationController());
    }

    void testUserBadge_data()
    {
        // permission is a ten-digit string: the first three rows are test users and the last is a
        // real user.
        QTest::addColumn<QString>("serverSet"); // "-" absent
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("text"); // "" no badge
        QTest::addColumn<QRect>("frame");
        // The test set, "1", prefixes "RealTest:" and gets the wider frame; an empty set is
        // treated the same way.
        QTest::newRow("test user, test set") << "1"
                                             << "0100000000"
                                             << "RealTest:Test User" << QRect(107, 20, 180, 20);
        // The real set, "2", or no stored set gives the plain text in the narrower frame.
        QTest::newRow("test user, real set") << "2"
                                             << "0100000000"
                                             << "Test User" << QRect(137, 20, 100, 20);
        QTest::newRow("test user, set absent") << "-"
                                               << "0001000000"
                                               << "Test User" << QRect(137, 20, 100, 20);
        QTest::newRow("test user, empty set") << ""
                                              << "0100000000"
                                              << "RealTest:Test User" << QRect(107, 20, 180, 20);
        QTest::newRow("real user") << "1"
                                   << "1000000000"
                                   << "" << QRect();
    }
    void testUserBadge()
    {
        QFETCH(QString, serverSet);
        QFETCH(QString, permission);
        QFETCH(QString, text);
        QFETCH(QRect, frame);
        launchToLoginStack();
        // The "-" row stores nothing, so the set stays absent.
        if (serverSet != QLatin1String("-"))
            Settings::setNetworkStatus(serverSet);
        QVTBaseViewController::appInfo().userInfo().setPermission(permission);
        m_delegate->testUserCheck();
        auto* badge =
            qobject_cast<QLabel*>(m_delegate->window()->viewWithTag(QVTAppDelegate::kTestUserBadgeTag));
        if (text.isEmpty()) {
            QVERIFY(!badge);
            return;
        }
        QVERIFY(badge);
        QCOMPARE(badge->text(), text);
        QCOMPARE(badge->geometry(), frame);
        QCOMPARE(badge->font().pixelSize(), 14);

        // Again: the same badge, brought to the front.
        auto* cover = new QWidget;
        m_delegate->window()->addSubview(cover);
        m_delegate->testUserCheck();
        const QList<QLabel*> labels = m_delegate->window()->findChildren<QLabel*>();
        QCOMPARE(std::count_if(labels.begin(), labels.end(),
                               [](QLabel* l) { return ui::tag(l) == QVTAppDelegate::kTestUserBadgeTag; }),
                 1);
        QCOMPARE(m_delegate->window()->children().last(), badge);

        // Logged out to a real user: the badge goes.
        QVTBaseViewController::appInfo().userInfo().setPermission(QStringLiteral("1000000000"));
        m_delegate->testUserCheck();
        settle();
        QVERIFY(!m_delegate->window()->viewWithTag(QVTAppDelegate::kTestUserBadgeTag));
    }

    void orientationFollowsTheExactTopScreen_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("menuTag");
        QTest::addColumn<bool>("turns");
        // Only the exact agency class turns. The common web screen turns only when the menu tag is
        // 103 or 113.
        QTest::newRow("agency support") << "agency" << 0 << true;
        QTest::newRow("a subclass of it") << "special" << 0 << false;
        QTest::newRow("common web, menu 103") << "common" << 103 << true;
        QTest::newRow("common web, menu 113") << "common" << 113 << true;
        QTest::newRow("common web, menu 104") << "common" << 104 << false;
        QTest::newRow("main screen") << "" << 0 << false;
    }
    void orientationFollowsTheExactTopScreen()
    {
        QFETCH(QString, top);
        QFETCH(int, menuTag);
        QFETCH(bool, turns);
        // The side menu placeholder reports menuTag as its current tag. It is installed before the
        // launch, so the delegate builds its menu with it.
        QVTScreenFactory::shared().leftMenu = [menuTag] {
            return new QVTPlaceholderViewController(QStringLiteral("QVTLeftMenuViewController"),
                                                    QStringLiteral("메뉴"),
                                                    {{QStringLiteral("currentLeftMenuTag"), menuTag}});
        };
        launchToLoginStack();
        const Qt::ScreenOrientations portrait = Qt::PortraitOrientation;
        ui::ViewController* screen = nullptr;
        if (top == QLatin1String("agency"))
            screen = new namedscreens::QVTAgencySupportWebViewController;
        else if (top == QLatin1String("special"))
            screen = new namedscreens::SpecialAgencySupportScreen;
        else if (top == QLatin1String("common"))
            screen = new namedscreens::QVTCommonWebViewController;
        // The screen is pushed onto the main stack while the login stack is root, so the
        // orientation stays portrait for now.
        if (screen)
            m_delegate->mainNavigationController()->pushViewController(screen, false);
        QCOMPARE(m_delegate->supportedInterfaceOrientations(), portrait); // the main stack is not the root
        m_delegate->moveToMain();
        settle();
        // With the main stack as root, the rule looks at its exact top screen and allows landscape
        // only for the rows marked to turn.
        QCOMPARE(m_delegate->supportedInterfaceOrientations(),
                 turns
                     ? (Qt::PortraitOrientation | Qt::LandscapeOrientation | Qt::InvertedLandscapeOrientation)
                     : portrait);
    }

    void leftMenuToggle_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("animated") << true;
        QTest::newRow("at once") << false;
    }
    void leftMenuToggle()
    {
        QFETCH(bool, animated);
        launchToLoginStack();
        // At first the menu is hidden and not yet a child of the window.
        auto* menu = qobject_cast<QVTPlaceholderViewController*>(m_delegate->leftMenuViewController());
        QVERIFY(menu);
        QVERIFY(menu->view()->isHidden());
        QVERIFY(menu->view()->parentWidget() != m_delegate->window());
        const int width = m_delegate->window()->width();

        // Opening puts the view into the window at full size and refreshes the menu once. The
        // cancel button starts at alpha 0 and reaches 0.7 when the slide ends.
        m_delegate->leftMenuToggle(animated);
        QCOMPARE(menu->view()->parentWidget(), m_delegate->window());
        QCOMPARE(menu->view()->size(), m_delegate->window()->size());
        QCOMPARE(menu->calls(QStringLiteral("refreshMenu")), 1);
        QCOMPARE(ui::alpha(menu->btnCancel()), 0.0);
        settle();
        QCOMPARE(menu->view()->pos(), QPoint(0, 0));
        QVERIFY(menu->view()->isVisible());
        QCOMPARE(ui::alpha(menu->btnCancel()), 0.7);

        // Closing drops the alpha to 0 at once, then slides the view out to -width and hides it.
        m_delegate->leftMenuToggle(animated);
        QCOMPARE(ui::alpha(menu->btnCancel()), 0.0);
        settle();
        QCOMPARE(menu->view()->pos(), QPoint(-width, 0));
        QVERIFY(menu->view()->isHidden());

        // Until the side menu is built, its placeholder closes itself through the delegate.
        m_delegate->leftMenuToggle(animated);
        settle();
        QVERIFY(menu->view()->isVisible());
        QCOMPARE(menu->btnBack()->text(), QStringLiteral("닫기"));
        QVERIFY(menu->btnBack()->isVisible());
        menu->btnBack()->click();
        settle();
        QVERIFY(menu->view()->isHidden());
    }

    // Both overlays are moved away from the centre, so the orientation change has to centre them
    // again.
    void statusBarOrientationRecentresOverlays()
    {
        launchToLoginStack();
        m_delegate->showToastView(QStringLiteral("안녕"));
        setShowActivityIndicator(m_delegate->window(), true);
        QWidget* toast = m_delegate->window()->viewWithTag(QVTAppDelegate::kToastTag);
        QWidget* indicator = m_delegate->window()->viewWithTag(QVTActivityIndicator::kTag);
        QVERIFY(toast && indicator);
        toast->move(0, 0);
        indicator->move(0, 0);
        m_delegate->didChangeStatusBarOrientation();
        const QPoint centre = m_delegate->window()->rect().center();
        QCOMPARE(toast->geometry().center(), centre);
        // The indicator is mapped into window coordinates, because it may sit inside another view.
        QCOMPARE(indicator->mapTo(m_delegate->window(), indicator->rect().center()), centre);
    }

    // The real start: the intro sets the session up with the stand-in and hands over.
    void startsAgainstTheStandIn_data()
    {
        QTest::addColumn<QString>("firstLaunch");
        QTest::addColumn<QString>("screen");
        // Without a first set-up the handover shows certification; with one it shows the login
        // screen.
        QTest::newRow("before the first set-up") << ""
                                                 << "QVTPhoneCertificationViewController";
        QTest::newRow("after it") << "PWSetting Once"
                                  << "QVTLoginViewController";
    }
    void startsAgainstTheStandIn()
    {
        QFETCH(QString, firstLaunch);
        QFETCH(QString, screen);
        if (!firstLaunch.isEmpty())
            Settings::setFirstLaunch(firstLaunch);
        // No session is stored, so the intro must set one up with the local service.
        launch();
        QVERIFY(qobject_cast<QVTIntroViewController*>(root()));
        QTRY_VERIFY_WITH_TIMEOUT(loginTop(screen), 10000);
        const auto log = m_app->service->service->requestLog();
        // Exactly one request went out, a set-up. The stored session id is the one the service
        // logged, the push status is "Y" and no popup shows.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().route, localservice::Route::Setup);
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(log.first().sessionId));
        QCOMPARE(Settings::pushStatus(), std::optional<QString>(QStringLiteral("Y")));
        QVERIFY(m_delegate->window()->findChildren<QVTPopupView*>().isEmpty());
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
