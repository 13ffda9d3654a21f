#include "app/QVTAppDelegate.h"

#include "app/QVTIntroViewController.h"
#include "app/QVTMainMenuViewController.h"
#include "model/AppHooks.h"
#include "model/QVTAppInfo.h"
#include "model/QVTClock.h"
#include "model/QVTExtensions.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppRequestActivity.h"
#include "ui/AppTimers.h"
#include "ui/EmergencyNotice.h"
#include "ui/NetworkActivity.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/ScreenRoles.h"
#include "ui/SpeechGuide.h"
#include "ui/ToastPresenter.h"
#include "visit/BeaconRegion.h"
#include "visit/BeaconScanner.h"

#include <QLabel>

namespace hc {

namespace {
const QString kLogSessionStart = QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : Start!!");
const QString kLogSessionStored =
    QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : 시스템 정상(다운로드 안함)");
constexpr double kSessionCheckDelay = 0.5;
constexpr double kPushProcessDelay = 1.0;
constexpr double kBlockSeconds = 1.0;
constexpr double kMenuSlideSeconds = 0.2;
constexpr double kMenuFadeSeconds = 0.1;
constexpr qreal kMenuCancelAlpha = 0.7;
constexpr double kBackdropFadeSeconds = 0.3;

// The HTTP client's side effects: the idle timer (AppRequestActivity) and the network activity
// mark shared with the web screens.
class ShellRequestActivity : public AppRequestActivity
{
public:
    void setNetworkActivityIndicatorVisible(bool visible) override
    {
        AppRequestActivity::setNetworkActivityIndicatorVisible(visible);
        NetworkActivity::setIndicatorVisible(visible);
    }
};

// The server set of the badge and of server selection: absent or "2" real, any other value test.
bool isTestServerSet()
{
    const Settings::Text status = Settings::networkStatus();
    return status && *status != QLatin1String("2");
}

QString describe(const QVariant& value)
{
    if (value.canConvert<QVariantMap>() && value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << QStringLiteral("%1 = %2").arg(it.key(), describe(it.value()));
        return QStringLiteral("{ %1 }").arg(parts.join(QStringLiteral("; ")));
    }
    return value.toString();
}
} // namespace

QVTAppDelegate::QVTAppDelegate(QObject* parent) : QVTAppDelegate(Dependencies(), parent) {}

QVTAppDelegate::QVTAppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_lifecycle(std::make_unique<AppLifecycle>(*this)),
      m_timers(std::make_unique<AppTimers>(*this)), m_toasts(std::make_unique<ToastPresenter>(*this)),
      m_notice(std::make_unique<EmergencyNotice>(*this,
                                                 [this](const QString& workCode, const QString& data) {
                                                     return httpClient().getURLBodyStringWithWorkCode(
                                                         workCode, data);
                                                 })),
      m_speech(std::make_unique<SpeechGuide>(*this)), m_beaconScanner(std::move(m_deps.beaconScanner)),
      m_requestActivity(std::make_shared<ShellRequestActivity>())
{
}

QVTAppDelegate::~QVTAppDelegate()
{
    if (m_requestToServerObserver)
        ui::Services::notifications().removeObserver(m_requestToServerObserver);
    if (appDelegate() == this) {
        setAppDelegate(nullptr);
        AppHooks::install({});
    }
    // Screens first, then the window that shows their views.
    const QObjectList children = this->children();
    for (QObject* child : children) {
        if (qobject_cast<ui::ViewController*>(child))
            delete child;
    }
    m_window.reset();
}

QVTAppInfo& QVTAppDelegate::appInfo() const
{
    return QVTBaseViewController::appInfo();
}

QVTHTTPClient& QVTAppDelegate::httpClient() const
{
    return QVTBaseViewController::httpClient();
}

qint64 QVTAppDelegate::nowSeconds() const
{
    const QVTClock& clock = m_deps.clock ? *m_deps.clock : QVTClock::system();
    return clock.now().toSecsSinceEpoch();
}

// --- launch ------------------------------------------------------------------------------------

bool QVTAppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    // 1. the launch options
    if (!launchOptions.isEmpty()) {
        qCInfo(lcApp).noquote() << QStringLiteral("didFinishLaunchingWithOptions");
        for (auto it = launchOptions.cbegin(); it != launchOptions.cend(); ++it)
            qCInfo(lcApp).noquote() << QStringLiteral("%1, %2").arg(it.key(), describe(it.value()));
    }

    // 2. the window; from here on the screens reach this delegate
    m_window = std::make_unique<ui::Window>(m_deps.windowSize);
    m_window->setWindowTitle(QStringLiteral("HomeCare"));
    m_lifecycle->watch(m_window.get());
    setAppDelegate(this);
    QPointer<QVTAppDelegate> self(this);
    AppHooks::install({{}, [self](const QString& text) {
                           ui::MainLoop::next([self, text] {
                               if (self)
                                   self->showToastView(text);
                           });
                       }});

    // 3. no push message is being routed
    m_pushInfo.clear();

    // 4. the app state (made on first use, which already chooses the server once) and the server
    QVTAppInfo& info = appInfo();
    info.resetting();
    if (m_deps.beaconUuid && !m_beaconRegion) {
        const QVTClock* clock = m_deps.clock;
        m_beaconRegion = std::make_unique<BeaconRegion>(*m_deps.beaconUuid, info, [clock] {
            return QVTExtensions::currentTimeString(clock ? *clock : QVTClock::system());
        });
    }
    httpClient().setActivity(m_requestActivity);

    // 5. no role yet
    info.userInfo().setSelectUserType(QVTUserType_None);
    info.userInfo().setPermission(QStringLiteral("0000000000"));
    info.setLogin(false);

    // 6. the push client's application id
    if (m_deps.setPushAppId)
        m_deps.setPushAppId(kPushAppId);
    else
        qCInfo(lcApp).noquote() << QStringLiteral("push application id: %1").arg(kPushAppId);

    // 7. the in-process request for a message fetch
    m_requestToServerObserver = ui::Services::notifications().addObserver(
        kRequestToServer, this, [this](const QVariantMap&) { requestToServer(); });

    // 8. notifications: the desktop has no remote notifications; the registration is recorded
    m_registeredForRemoteNotifications = true;

    // 9. the notification that launched the app
    const QVariant remote = launchOptions.value(kRemoteNotificationKey);
    qCInfo(lcApp).noquote() << QStringLiteral("userinfo = %1")
                                   .arg(remote.isValid() ? describe(remote) : QStringLiteral("(null)"));
    if (remote.isValid()) {
        m_msgId = remote.toMap().value(QStringLiteral("id")).toString();
        qCInfo(lcApp).noquote() << QStringLiteral("msgId = %1").arg(m_msgId);
    }

    // 10. the start-up intro
    QVTIntroViewController* intro = makeIntro(true);
    intro->setParent(this);
    setRoot(intro);

    // 11. the main screen and its stack, not shown yet
    m_mainViewController = QVTScreenFactory::shared().main();
    m_mainNavigationController = new ui::NavigationController(m_mainViewController, this);

    // 12. the side menu
    makeLeftMenuContainer();

    // 13. beacon proximity
    m_beaconProximity = 0;
    m_beaconPreProximity = 0;

    // 14. show the window
    m_window->setBackgroundColor(Qt::white);
    m_window->makeKeyAndVisible();
    m_lifecycle->launchFinished();
    return true;
}

QVTIntroViewController* QVTAppDelegate::makeIntro(bool isFirst)
{
    QPointer<QVTAppDelegate> self(this);
    auto* intro = new QVTIntroViewController(isFirst, [self] {
        if (self)
            self->moveToIntroMain();
    });
    intro->setClock(m_deps.clock);
    return intro;
}

// --- lifecycle ---------------------------------------------------------------------------------

void QVTAppDelegate::applicationWillResignActive()
{
    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    if (!root || m_guardViewController)
        return;
    QVTIntroViewController* guard = makeIntro(false);
    m_guardViewController = guard;
    root->present(guard, false);
}

void QVTAppDelegate::applicationDidEnterBackground()
{
    m_isActive = false;
    m_inBackground = true;
    // No snapshot and no background task on the desktop: the process keeps running as it is.
    qCInfo(lcApp).noquote() << QStringLiteral("applicationDidEnterBackground");
    m_backgroundDate = nowSeconds();
    if (appInfo().userInfo().lastSelectUserType() == QVTUserType_Helper && m_beaconRegion)
        m_beaconRegion->startBeaconRegionForMonitoring();
}

void QVTAppDelegate::applicationWillEnterForeground()
{
    m_inBackground = false;
    appInfo().resetting();
    m_activeDate = nowSeconds();
    if (m_activeDate - m_backgroundDate >= kBackgroundLimitSeconds)
        moveToLogin();
}

void QVTAppDelegate::applicationDidBecomeActive()
{
    // 1. the guard goes; the screens under it stay
    if (ui::ViewController* guard = m_guardViewController) {
        QPointer<QVTAppDelegate> self(this);
        QPointer<ui::ViewController> shown(guard);
        guard->dismiss(false, [self, shown] {
            if (self && self->m_guardViewController == shown)
                self->m_guardViewController = nullptr;
        });
    }
    // 2. the settings screen refreshes its switches
    if (m_mainNavigationController) {
        ui::ViewController* top = m_mainNavigationController->topViewController();
        if (top && top->className() == QLatin1String("QVTEnvSettingViewController")) {
            if (auto* settings = dynamic_cast<SettingsScreenRole*>(top))
                settings->setSettingUI();
        }
    }
    // 3. the session re-check, except during start-up
    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    if (!root || root->className() != QLatin1String("QVTIntroViewController"))
        ui::MainLoop::after(
            kSessionCheckDelay, [this] { makeE2ESessionKey(); }, this);
    // 4-7.
    ui::Services::appControl().setBadgeNumber(0);
    m_isActive = true;
    requestToServer();
    const int lastType = appInfo().userInfo().lastSelectUserType();
    if ((lastType == QVTUserType_Helper || lastType == QVTUserType_ServiceManager) && m_beaconRegion)
        m_beaconRegion->startBeaconRegion();
}

void QVTAppDelegate::applicationWillTerminate()
{
    m_requestActivity->setNetworkActivityIndicatorVisible(false);
    NetworkActivity::setIndicatorVisible(false);
    // The requests of the app keep no URL cache, so there is nothing to purge.
}

// --- AppDelegateInterface ----------------------------------------------------------------------

ui::Window* QVTAppDelegate::window() const
{
    return m_window.get();
}

ui::NavigationController* QVTAppDelegate::mainNavigationController() const
{
    return m_mainNavigationController;
}

ui::ViewController* QVTAppDelegate::mainViewController() const
{
    return m_mainViewController;
}

ui::NavigationController* QVTAppDelegate::loginNavigationController() const
{
    return m_loginNavigationController;
}

ui::NavigationController* QVTAppDelegate::reportNavigationController() const
{
    return m_reportNavigationController;
}

void QVTAppDelegate::setReportNavigationController(ui::NavigationController* controller)
{
    m_reportNavigationController = controller;
}

ui::NavigationController* QVTAppDelegate::agreeNavigationController() const
{
    return m_agreeNavigationController;
}

void QVTAppDelegate::setAgreeNavigationController(ui::NavigationController* controller)
{
    m_agreeNavigationController = controller;
}

ui::ViewController* QVTAppDelegate::loginViewController() const
{
    return m_loginViewController;
}

ui::ViewController* QVTAppDelegate::leftMenuViewController() const
{
    return m_leftMenuViewController;
}

ui::ViewController* QVTAppDelegate::guardViewController() const
{
    return m_guardViewController;
}

bool QVTAppDelegate::isNetworkActivityIndicatorVisible() const
{
    return NetworkActivity::isIndicatorVisible();
}

void QVTAppDelegate::reStartCheckAppEnableTimer()
{
    m_timers->reStartCheckAppEnableTimer();
}
void QVTAppDelegate::startReportTimer()
{
    m_timers->startReportTimer();
}
void QVTAppDelegate::stopReportTimer()
{
    m_timers->stopReportTimer();
}
bool QVTAppDelegate::isReportTimerRunning() const
{
    return m_timers->isReportTimerRunning();
}
int QVTAppDelegate::reportTimerCnt() const
{
    return m_timers->reportTimerCnt();
}
void QVTAppDelegate::startCertificationTimer()
{
    m_timers->startCertificationTimer();
}
void QVTAppDelegate::stopCertificationTimer()
{
    m_timers->stopCertificationTimer();
}
bool QVTAppDelegate::isCertificationTimerRunning() const
{
    return m_timers->isCertificationTimerRunning();
}
int QVTAppDelegate::certificationButtonTimerCnt() const
{
    return m_timers->certificationButtonTimerCnt();
}
void QVTAppDelegate::showToastView(const QString& text)
{
    m_toasts->showToastView(text);
}
void QVTAppDelegate::showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                             bool exitYn)
{
    m_notice->showEmergencyNoticeView(code, url, exitYn);
}
void QVTAppDelegate::textToSpeech(const QString& text)
{
    m_speech->textToSpeech(text);
}

// --- navigation --------------------------------------------------------------------------------

void QVTAppDelegate::retire(ui::ViewController* controller)
{
    if (!controller || controller->parent() != this)
        return;
    if (controller == m_mainNavigationController || controller == m_loginNavigationController ||
        (m_window && controller == m_window->rootViewController()))
        return;
    controller->deleteLater();
}

void QVTAppDelegate::setRoot(ui::ViewController* controller)
{
    if (!m_window)
        return;
    QPointer<ui::ViewController> old = m_window->rootViewController();
    m_window->setRootViewController(controller); // may be replaced again while it loads
    if (old && old != controller)
        retire(old);
}

void QVTAppDelegate::setLoginNavigationController(ui::NavigationController* controller)
{
    QPointer<ui::NavigationController> old = m_loginNavigationController;
    m_loginNavigationController = controller;
    if (old && old != controller)
        retire(old);
}

void QVTAppDelegate::popToRoots()
{
    if (m_loginNavigationController)
        m_loginNavigationController->popToRootViewController(false);
    if (m_mainNavigationController)
        m_mainNavigationController->popToRootViewController(false);
}

void QVTAppDelegate::moveToIntroMain()
{
    auto* menu = new QVTMainMenuViewController;
    auto* stack = new ui::NavigationController(menu, this);
    setLoginNavigationController(stack);
    setRoot(stack); // loading the menu moves on to moveToLogin at once
}

void QVTAppDelegate::moveToLogin()
{
    if (!m_sPushMessage.isEmpty())
        ui::MainLoop::after(
            kPushProcessDelay, [this] { pushProcess(); }, this);

    const Settings::Text firstLaunch = Settings::isFirstLaunch();
    if (firstLaunch && !firstLaunch->isEmpty()) {
        if (m_loginViewController) {
            appInfo().setLogin(false);
            appInfo().setExitFlag(QStringLiteral("Y"));
            popToRoots();
        } else {
            m_loginViewController = QVTScreenFactory::shared().login();
            setLoginNavigationController(new ui::NavigationController(m_loginViewController, this));
        }
        setRoot(m_loginNavigationController);
        return;
    }
    ui::ViewController* certification = QVTScreenFactory::shared().phoneCertification(true);
    setLoginNavigationController(new ui::NavigationController(certification, this));
    setRoot(m_loginNavigationController);
}

void QVTAppDelegate::moveToMain()
{
    appInfo().setLogin(true);
    setRoot(m_mainNavigationController);
    QPointer<ui::ViewController> main = m_mainViewController;
    ui::MainLoop::next(
        [main] {
            if (auto* role = dynamic_cast<MainScreenRole*>(main.data()))
                role->makeViewForUserType();
        },
        this);
}

void QVTAppDelegate::moveToLoginAfterProcess()
{
    if (auto* role = dynamic_cast<LoginScreenRole*>(m_loginViewController.data()))
        role->agreeAfterProcess();
}

void QVTAppDelegate::logout()
{
    appInfo().setLogin(false);
    appInfo().setExitFlag(QStringLiteral("Y"));

    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    QPointer<QVTAppDelegate> self(this);
    if (root && root == m_loginNavigationController) {
        if (ui::NavigationController* agree = m_agreeNavigationController) {
            // The dismissed agreement stack is cleared, so later steps never see it again.
            m_agreeNavigationController = nullptr;
            agree->dismiss(false, [self] {
                if (self && self->m_loginNavigationController)
                    self->m_loginNavigationController->popToRootViewController(false);
            });
        } else {
            m_loginNavigationController->popToRootViewController(false);
        }
    } else if (root && root == m_mainNavigationController) {
        auto toLogin = [self] {
            if (!self)
                return;
            self->popToRoots();
            if (self->m_loginNavigationController)
                self->setRoot(self->m_loginNavigationController);
        };
        if (ui::NavigationController* report = m_reportNavigationController) {
            stopReportTimer();
            report->dismiss(false, [self, toLogin] {
                if (self)
                    self->m_reportNavigationController = nullptr;
                toLogin();
            });
        } else {
            toLogin();
        }
    }
    ui::AppControl& app = ui::Services::appControl();
    app.suspend();
    app.block(kBlockSeconds);
}

void QVTAppDelegate::terminateApp()
{
    ui::AppControl& app = ui::Services::appControl();
    app.suspend();
    app.block(kBlockSeconds);
    app.exit(0);
}

// --- side menu, badge, orientation -------------------------------------------------------------

void QVTAppDelegate::makeLeftMenuContainer()
{
    if (m_leftMenuViewController)
        return;
    m_leftMenuViewController = QVTScreenFactory::shared().leftMenu();
    if (!m_leftMenuViewController)
        return;
    m_leftMenuViewController->setParent(this);
    m_leftMenuViewController->view()->hide();
}

void QVTAppDelegate::leftMenuToggle(bool animated)
{
    if (!m_leftMenuViewController)
        makeLeftMenuContainer();
    if (!m_leftMenuViewController || !m_window)
        return;
    QWidget* menu = m_leftMenuViewController->view();
    auto* role = dynamic_cast<LeftMenuRole*>(m_leftMenuViewController.data());
    QPointer<QWidget> cancel = role ? role->btnCancel() : nullptr;
    const QRect screen = ui::mainScreenBounds();
    const double slide = animated ? kMenuSlideSeconds : 0;
    QPointer<QWidget> menuView(menu);

    if (menu->isHidden()) {
        if (menu->parentWidget() != m_window.get()) {
            m_window->addSubview(menu);
            menu->setGeometry(QRect(menu->pos(), screen.size()));
            menu->move(-screen.width(), menu->y());
        }
        if (cancel)
            ui::setAlpha(cancel, 0);
        if (role)
            role->refreshMenu();
        menu->show();
        ui::Animation(slide).position(menu, QPoint(0, menu->y())).start([cancel] {
            if (cancel)
                ui::Animation(kMenuFadeSeconds).alpha(cancel, kMenuCancelAlpha).start();
        });
        return;
    }
    if (cancel)
        ui::setAlpha(cancel, 0);
    ui::Animation(slide).position(menu, QPoint(-screen.width(), menu->y())).start([menuView] {
        if (menuView)
            menuView->hide();
    });
}

void QVTAppDelegate::testUserCheck()
{
    if (!m_window)
        return;
    if (!appInfo().userInfo().isTestUser()) {
        if (QWidget* badge = m_window->viewWithTag(kTestUserBadgeTag))
            ui::removeFromSuperview(badge);
        return;
    }
    if (QWidget* badge = m_window->viewWithTag(kTestUserBadgeTag)) {
        m_window->addSubview(badge); // to the front
        return;
    }
    const Settings::Text status = Settings::networkStatus();
    qCInfo(lcApp).noquote()
        << QStringLiteral("svrStatus : %1").arg(status.value_or(QStringLiteral("(null)")));
    const int width = ui::mainScreenBounds().width();
    auto* badge = new QLabel;
    ui::setTag(badge, kTestUserBadgeTag);
    if (isTestServerSet()) {
        badge->setText(QStringLiteral("RealTest:Test User"));
        badge->setGeometry((width - 160) / 2, 20, 180, 20); // deliberately 10 points right of the centre
    } else {
        badge->setText(QStringLiteral("Test User"));
        badge->setGeometry((width - 100) / 2, 20, 100, 20);
    }
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(ui::systemFont(14));
    badge->setStyleSheet(QStringLiteral("background-color: black; color: white"));
    m_testUserBadge = badge;
    m_window->addSubview(badge);
}

Qt::ScreenOrientations QVTAppDelegate::supportedInterfaceOrientations() const
{
    const Qt::ScreenOrientations portrait = Qt::PortraitOrientation;
    const Qt::ScreenOrientations turning =
        Qt::PortraitOrientation | Qt::LandscapeOrientation | Qt::InvertedLandscapeOrientation;
    if (!m_window || !m_mainNavigationController ||
        m_window->rootViewController() != m_mainNavigationController)
        return portrait;
    ui::ViewController* top = m_mainNavigationController->topViewController();
    if (!top)
        return portrait;
    const QString name = top->className();
    if (name == QLatin1String("QVTAgencySupportWebViewController") ||
        name == QLatin1String("QVTReciverScheduleWebViewController"))
        return turning;
    if (name == QLatin1String("QVTCommonWebViewController")) {
        auto* menu = dynamic_cast<LeftMenuRole*>(m_leftMenuViewController.data());
        const int tag = menu ? menu->currentLeftMenuTag() : 0;
        if (tag == 103 || tag == 113)
            return turning;
    }
    return portrait;
}

void QVTAppDelegate::didChangeStatusBarOrientation()
{
    if (!m_window)
        return;
    const QPoint centre = m_window->rect().center();
    for (int tag : {kToastTag, kIndicatorTag}) {
        if (QWidget* view = m_window->viewWithTag(tag)) {
            QRect frame = view->geometry();
            frame.moveCenter(view->parentWidget() ? view->parentWidget()->mapFrom(m_window.get(), centre)
                                                  : centre);
            view->setGeometry(frame);
        }
    }
}

// --- session, push, beacons --------------------------------------------------------------------

void QVTAppDelegate::makeE2ESessionKey()
{
    qCInfo(lcApp).noquote() << kLogSessionStart;
    const Settings::Text sessionID = Settings::E2ESessionID();
    if (sessionID && !sessionID->isEmpty()) {
        qCInfo(lcApp).noquote() << kLogSessionStored;
        return;
    }
    QPointer<ui::Window> window = m_window.get();
    httpClient().sendASyncRequestServerCert(
        [window](const QString&, const std::optional<QVTOrderedDictionary>&, const std::optional<QString>&) {
            // Silent: whatever the result, the window's activity indicator goes away.
            if (!window)
                return;
            QWidget* found = window->viewWithTag(kIndicatorTag);
            if (!found)
                return;
            if (auto* indicator = qobject_cast<QVTActivityIndicator*>(found))
                indicator->stopAnimating();
            QWidget* parent = found->parentWidget();
            if (!parent || parent == window.data())
                return;
            QPointer<QWidget> backdrop = parent;
            ui::Animation(kBackdropFadeSeconds).start([backdrop] {
                if (!backdrop)
                    return;
                if (auto* view = qobject_cast<ui::View*>(backdrop.data()))
                    view->setBackgroundColor(ui::backdropColor(0));
                ui::removeFromSuperview(backdrop);
            });
        });
}

void QVTAppDelegate::requestToServer()
{
    qCInfo(lcPush).noquote() << QStringLiteral("requestToServer");
}

void QVTAppDelegate::pushProcess()
{
    qCInfo(lcPush).noquote() << QStringLiteral("pushProcess: %1").arg(m_sPushMsgID);
}

bool QVTAppDelegate::handleOpenURL(const QUrl& url)
{
    qCInfo(lcApp).noquote() << QStringLiteral("strUrl : %1").arg(url.toString());
    return true;
}

void QVTAppDelegate::startPBeacon()
{
    if (m_beaconScanner)
        m_beaconScanner->startPBeacon();
}

void QVTAppDelegate::stopPBeacon()
{
    if (m_beaconScanner)
        m_beaconScanner->stopPBeacon();
}

void QVTAppDelegate::startProcessLocation()
{
    qCInfo(lcVisit).noquote() << QStringLiteral("startProcessLocation: no location manager on this platform");
}

std::optional<QString> QVTAppDelegate::sBeaconData() const
{
    return m_beaconScanner ? m_beaconScanner->lists().sBeaconData() : std::nullopt;
}

QString QVTAppDelegate::beaconBatteryValue() const
{
    return m_beaconScanner ? m_beaconScanner->lists().beaconBatteryValue() : QString();
}

void QVTAppDelegate::setBeaconBatteryValue(const QString& value)
{
    if (m_beaconScanner)
        m_beaconScanner->lists().setBeaconBatteryValue(value);
}

void QVTAppDelegate::startBeaconRegionForMonitoring()
{
    if (m_beaconRegion)
        m_beaconRegion->startBeaconRegionForMonitoring();
}

void QVTAppDelegate::stopProcessBeacon()
{
    if (m_beaconRegion)
        m_beaconRegion->stopProcessBeacon();
}

} // namespace hc
