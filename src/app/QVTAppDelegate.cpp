/*
 * Runs the app's shell. It owns the window, the login, main, report and agreement navigation
 * stacks and the side menu, moves the window's root among them, and answers lifecycle calls, push
 * notifications and beacon requests. didFinishLaunchingWithOptions must run first: it makes the
 * window, registers the delegate and installs the hooks, then starts the beacon region and push
 * registration either at once or in runStarts after the first paint. Push data arrives either as a
 * payload dictionary or through a fetch from the push client; both end in pushProcess, which picks
 * the presenting screen from the current root. Timers, toasts, the emergency notice and speech are
 * delegated to helpers made in the constructor.
 */
#include "app/QVTAppDelegate.h"

#include "app/QVTIntroViewController.h"
#include "app/QVTMainMenuViewController.h"
#include "model/AppHooks.h"
#include "model/QVTAppInfo.h"
#include "model/QVTClock.h"
#include "model/QVTDictionaryDescription.h"
#include "model/QVTExtensions.h"
#include "model/QVTUserInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/Platform.h"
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
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/ScreenRoles.h"
#include "ui/SpeechGuide.h"
#include "ui/ToastPresenter.h"
#include "visit/BeaconRegion.h"
#include "visit/BeaconScanner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QThreadPool>

namespace hc {

namespace {
// Written at every session check; the second line follows only when a stored session id ends the
// check without a request.
const QString kLogSessionStart = QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : Start!!");
const QString kLogSessionStored =
    QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : 시스템 정상(다운로드 안함)");
// Delays and durations in seconds, passed to ui::MainLoop::after and ui::Animation.
constexpr double kSessionCheckDelay = 0.5;
constexpr double kPushProcessDelay = 1.0;
constexpr double kBlockSeconds = 1.0;
constexpr double kMenuSlideSeconds = 0.2;
constexpr double kMenuFadeSeconds = 0.1;
// The opacity the side menu's cancel button fades to once the menu has slid in.
constexpr qreal kMenuCancelAlpha = 0.7;
constexpr double kBackdropFadeSeconds = 0.3;

// The HTTP client's side effects: the idle timer (AppRequestActivity) and the network activity
// mark shared with the web screens.
class ShellRequestActivity : public AppRequestActivity
{
public:
    // Keeps the base behaviour and mirrors the flag into NetworkActivity, the value that
    // isNetworkActivityIndicatorVisible() reports.
    void setNetworkActivityIndicatorVisible(bool visible) override
    {
        AppRequestActivity::setNetworkActivityIndicatorVisible(visible);
        NetworkActivity::setIndicatorVisible(visible);
    }
};

// The server set of the badge and of server selection: absent or "2" real, any other value test.
bool isTestServerSet()
{
    // Reads the stored network status at each call: a missing value is the real set, "2" is the
    // real set, and another value such as "1" is the test set.
    const Settings::Text status = Settings::networkStatus();
    return status && *status != QLatin1String("2");
}

// A notification's dictionary for the log: its keys, and of "data" only the program id and push id
// (the alert text and the data carry a recipient's number and birthday).
QString payloadSummary(const QVariantMap& userInfo)
{
    // Walks the keys in the map's sorted order. Values are never printed except data's Type and
    // PushId and the id, so an "aps" entry shows only as "aps, (QVariantMap)".
    QStringList parts;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
        if (it.key() == QLatin1String("data") && it.value().typeId() == QMetaType::QVariantMap) {
            const QVariantMap data = it.value().toMap();
            parts << QStringLiteral("data, Type %1 PushId %2")
                         .arg(data.value(QStringLiteral("Type")).toString(),
                              data.value(QStringLiteral("PushId")).toString());
        } else if (it.key() == QLatin1String("id")) {
            // Uses the same conversion as the launch path's m_msgId, so the logged id matches the
            // one used to pick a fetched message.
            parts << QStringLiteral("id, %1").arg(push::PushRouting::messageIdText(it.value()));
        } else {
            parts << QStringLiteral("%1, (%2)").arg(it.key(), QString::fromLatin1(it.value().typeName()));
        }
    }
    return parts.join(QStringLiteral("; "));
}

// A push id as received (NUL-padded to 32 bytes) for the log.
QString printablePushId(QString pushId)
{
    // Strips every NUL, wherever it sits, then the surrounding whitespace, so a padded id logs as
    // its bare text.
    pushId.remove(QChar(0));
    return pushId.trimmed();
}

// A value of a notification's dictionary as text: a missing or null value gives "".
QString nvl(const QVariant& value)
{
    // Invalid, null, map and list values all become empty text, so a nested structure never ends
    // up in a QVTPushInfo field; other values go through toString, so the number 7 gives "7".
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString(QLatin1String(""));
    return value.toString();
}

// Recursive for maps, giving "{ a = 1; b = { c = x } }"; any other value is printed as
// QVariant::toString gives it.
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

// The default constructor uses default Dependencies, with no injected clock, push client or hooks.
QVTAppDelegate::QVTAppDelegate(QObject* parent) : QVTAppDelegate(Dependencies(), parent) {}

// Each helper gets the delegate itself. The notice helper's fetch lambda calls httpClient() only
// when it runs, so it uses whatever client is shared at that moment.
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

// The global delegate and the hooks are cleared only while they still point at this object, so a
// newer delegate's registration survives. Child view controllers are deleted before the window
// that holds their views; other children are left to QObject.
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

// Both accessors forward to QVTBaseViewController's shared instances, so the delegate and every
// screen work on the same app state and the same HTTP client.
QVTAppInfo& QVTAppDelegate::appInfo() const
{
    return QVTBaseViewController::appInfo();
}

QVTHTTPClient& QVTAppDelegate::httpClient() const
{
    return QVTBaseViewController::httpClient();
}

// Uses the injected clock when there is one (for tests), otherwise the system clock; the result is
// the number of seconds used for background timing.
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
        // Logged only when options exist; the remote notification is summarised through
        // payloadSummary and every other option is printed in full.
        qCInfo(lcApp).noquote() << QStringLiteral("didFinishLaunchingWithOptions");
        for (auto it = launchOptions.cbegin(); it != launchOptions.cend(); ++it) {
            const QString value = it.key() == kRemoteNotificationKey
                                      ? QStringLiteral("{ %1 }").arg(payloadSummary(it.value().toMap()))
                                      : describe(it.value());
            qCInfo(lcApp).noquote() << QStringLiteral("%1, %2").arg(it.key(), value);
        }
    }

    // 2. the window; from here on the screens reach this delegate
    m_window = std::make_unique<ui::Window>(m_deps.windowSize);
    m_window->setWindowTitle(QStringLiteral("HomeCare"));
    // The lifecycle helper gets the window before the delegate registers itself, so the screens
    // made next can reach the delegate.
    m_lifecycle->watch(m_window.get());
    setAppDelegate(this);
    QPointer<QVTAppDelegate> self(this);
    // The guard holds a QPointer: once the delegate is gone it returns false, and the window
    // closes without asking.
    m_window->setCloseGuard(
        [self](const ui::Window::CloseNow& closeNow) { return self && self->askBeforeClosing(closeNow); });
    // Only the toast callback is given. It posts the toast to the next loop turn, so a hook called
    // from inside a screen's own code returns before the toast is shown.
    AppHooks::install({{}, [self](const QString& text) {
                           ui::MainLoop::next([self, text] {
                               if (self)
                                   self->showToastView(text);
                           });
                       }});

    // 3. no push message is being routed
    m_pushInfo.reset();
    // No payload is pending at launch, so pushProcess() routes nothing until a message or payload
    // arrives.
    m_pushInfoFromPayload = false;

    // 4. the app state (made on first use, which already chooses the server once) and the server
    QVTAppInfo& info = appInfo();
    info.resetting();
    // In the deferred start, the beacon region waits for runStarts(); makeBeaconRegion() builds it
    // once either way.
    if (!m_deps.startAfterFirstPaint)
        makeBeaconRegion();
    httpClient().setActivity(m_requestActivity);

    // 5. no role yet
    info.userInfo().setSelectUserType(QVTUserType_None);
    // The launch always starts logged out, with no role selected and this permission string.
    info.userInfo().setPermission(QStringLiteral("0000000000"));
    info.setLogin(false);

    // 6. the push client's application id
    if (m_deps.setPushAppId)
        m_deps.setPushAppId(kPushAppId);
    else
        pushClient().setAppId(kPushAppId);

    // 7. the in-process request for a message fetch
    m_requestToServerObserver = ui::Services::notifications().addObserver(
        kRequestToServer, this, [this](const QVariantMap&) { requestToServer(); });

    // 8. remote notifications: the handlers, then the registration
    const std::shared_ptr<RemoteNotifications> remoteNotifications = Platform::remoteNotifications();
    // Every handler holds a QPointer, so a registration or notification that arrives after the
    // delegate is destroyed is dropped.
    RemoteNotifications::Handlers handlers;
    handlers.didRegister = [self](const QString& tokenText) {
        if (self)
            self->didRegisterForRemoteNotificationsWithDeviceToken(tokenText);
    };
    handlers.didFailToRegister = [self](const QString& errorText) {
        if (self)
            self->didFailToRegisterForRemoteNotificationsWithError(errorText);
    };
    // With a completion, the call goes to the overload that routes a payload; without one, it goes
    // to the overload that only logs a payload or fetches messages.
    handlers.didReceive = [self](const std::optional<QVariantMap>& userInfo,
                                 std::function<void()> completion) {
        if (!self)
            return;
        if (completion)
            self->didReceiveRemoteNotification(userInfo, completion);
        else
            self->didReceiveRemoteNotification(userInfo);
    };
    remoteNotifications->setHandlers(std::move(handlers));
    // When the start is deferred, runStarts() does the registration instead.
    if (!m_deps.startAfterFirstPaint) {
        remoteNotifications->registerForRemoteNotifications();
        m_registeredForRemoteNotifications = true;
    }

    // 9. the notification that launched the app
    std::optional<QVariantMap> remote;
    // A notification passed in the launch options wins over the one the platform reports.
    if (launchOptions.contains(kRemoteNotificationKey))
        remote = launchOptions.value(kRemoteNotificationKey).toMap();
    else
        remote = remoteNotifications->launchNotification();
    qCInfo(lcApp).noquote() << QStringLiteral("userinfo = %1")
                                   .arg(remote ? QStringLiteral("{ %1 }").arg(payloadSummary(*remote))
                                               : QStringLiteral("(null)"));
    if (remote) {
        // Remembered so that the next fetch picks this message (takeFetchedMessages); that fetch
        // then clears it.
        m_msgId = push::PushRouting::messageIdText(remote->value(QStringLiteral("id")));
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
    // Immediate start: m_startsDone is set here, so the event filter and the fallback timer never
    // run runStarts() later.
    if (!m_deps.startAfterFirstPaint) {
        m_window->makeKeyAndVisible();
        m_startsDone = true;
        m_lifecycle->launchFinished();
        return true;
    }
    // The filter is installed before the window is shown, so its very first paint is seen.
    m_window->installEventFilter(this);
    m_window->makeKeyAndVisible();
    // If no paint arrives within kStartsFallbackSeconds, the services start anyway. runStarts()
    // checks m_startsDone, so the paint and the timer together start them only once.
    ui::MainLoop::after(
        kStartsFallbackSeconds, [this] { runStarts(); }, this);
    return true;
}

// Runs runStarts() on the next loop turn rather than inside the paint event, so the first frame
// finishes before the services start. The filter is removed at once so later paints are not
// checked.
bool QVTAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The window's first paint: the starts follow once this paint is through.
    if (watched == m_window.get() && event->type() == QEvent::Paint && !m_startsDone) {
        m_window->removeEventFilter(this);
        ui::MainLoop::next([this] { runStarts(); }, this);
    }
    return QObject::eventFilter(watched, event);
}

// Runs at most once. It runs the injected start hook, builds the beacon region, registers for
// notifications, and then reports the launch as finished.
void QVTAppDelegate::runStarts()
{
    if (m_startsDone)
        return;
    m_startsDone = true;
    if (m_window)
        m_window->removeEventFilter(this);
    qCInfo(lcApp).noquote() << QStringLiteral("first screen painted: starting the services");
    if (m_deps.startsAfterFirstPaint)
        m_deps.startsAfterFirstPaint(*this);
    makeBeaconRegion();
    Platform::remoteNotifications()->registerForRemoteNotifications();
    m_registeredForRemoteNotifications = true;
    m_lifecycle->launchFinished();
}

// Without a beacon UUID no region is made. A region already made is kept, so a UUID set later has
// no effect on it. The region's time text follows the injected clock when there is one.
void QVTAppDelegate::makeBeaconRegion()
{
    if (!m_deps.beaconUuid || m_beaconRegion)
        return;
    const QVTClock* clock = m_deps.clock;
    m_beaconRegion = std::make_unique<BeaconRegion>(*m_deps.beaconUuid, appInfo(), [clock] {
        return QVTExtensions::currentTimeString(clock ? *clock : QVTClock::system());
    });
}

// Replaces the scanner and the beacon settings. The region reads the UUID only when it is built,
// so call this before the region exists.
void QVTAppDelegate::setBeaconServices(std::unique_ptr<BeaconScanner> scanner,
                                       std::optional<QString> beaconUuid,
                                       std::shared_ptr<BleCentralFactory> bleCentral)
{
    m_beaconScanner = std::move(scanner);
    m_deps.beaconUuid = std::move(beaconUuid);
    m_deps.bleCentral = std::move(bleCentral);
}

// The intro calls back into moveToIntroMain() when it ends. isFirst is true for the start-up intro
// and false for the cover shown while the app is inactive.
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

// Looks for a screen holding unsent input in the report and main stacks. With none, or with no
// front screen to show an alert on, it returns false and the close goes ahead. Otherwise it shows
// a two-button alert, returns true to hold the close, and closes only on the second button (index
// 1).
bool QVTAppDelegate::askBeforeClosing(const std::function<void()>& closeNow)
{
    bool unsent = false;
    for (ui::NavigationController* stack :
         {m_reportNavigationController.data(), m_mainNavigationController.data()}) {
        if (!stack)
            continue;
        for (ui::ViewController* screen : stack->viewControllers()) {
            const auto* role = dynamic_cast<const UnsentInputRole*>(screen);
            unsent = unsent || (role && role->holdsUnsentInput());
        }
    }
    auto* front = qobject_cast<QVTBaseViewController*>(m_window ? m_window->frontScreen() : nullptr);
    if (!unsent || !front)
        return false;
    front
        ->showAlertWithTitle(QStringLiteral("알림"), kUnsentReportQuestion,
                             {QStringLiteral("취소"), QStringLiteral("종료")})
        ->open([closeNow](int index) {
            if (index == 1)
                closeNow();
        });
    return true;
}

// --- lifecycle ---------------------------------------------------------------------------------

void QVTAppDelegate::applicationWillResignActive()
{
    qCInfo(lcApp).noquote() << QStringLiteral("applicationWillResignActive");
    // An intro covers the screens while the app is inactive. At most one cover exists, and no
    // cover is made before there is a root.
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
    // Stored so that the return to the foreground can tell how long the app was away.
    m_backgroundDate = nowSeconds();
    // Only a helper user starts region monitoring in the background.
    if (appInfo().userInfo().lastSelectUserType() == QVTUserType_Helper && m_beaconRegion)
        m_beaconRegion->startBeaconRegionForMonitoring();
}

// Example: away from 1000 to 1000 + kBackgroundLimitSeconds or later sends the user to login; a
// shorter absence keeps the current screens.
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
    qCInfo(lcApp).noquote() << QStringLiteral("applicationDidBecomeActive");
    // 1. the guard goes; the screens under it stay
    if (ui::ViewController* guard = m_guardViewController) {
        QPointer<QVTAppDelegate> self(this);
        QPointer<ui::ViewController> shown(guard);
        // The pointer is cleared only if it still holds this same cover, so a new cover made
        // before the dismissal finished is kept.
        guard->dismiss(false, [self, shown] {
            if (self && self->m_guardViewController == shown)
                self->m_guardViewController = nullptr;
        });
    }
    // 2. the settings screen refreshes its switches
    if (m_mainNavigationController) {
        ui::ViewController* top = m_mainNavigationController->topViewController();
        // Matched by class name, then through the settings role, so only that one screen is
        // refreshed.
        if (top && top->className() == QLatin1String("QVTEnvSettingViewController")) {
            if (auto* settings = dynamic_cast<SettingsScreenRole*>(top))
                settings->setSettingUI();
        }
    }
    // 3. the session re-check, except during start-up
    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    // Skipped while the start-up intro is root; otherwise the session is checked after
    // kSessionCheckDelay.
    if (!root || root->className() != QLatin1String("QVTIntroViewController"))
        ui::MainLoop::after(
            kSessionCheckDelay, [this] { makeE2ESessionKey(); }, this);
    // 4-7.
    setBadgeToZero();
    // Set before the fetch: notifications without a payload are acted on only while m_isActive is
    // true.
    m_isActive = true;
    requestToServer();
    const int lastType = appInfo().userInfo().lastSelectUserType();
    // Helpers and service managers restart beacon ranging each time the app becomes active.
    if ((lastType == QVTUserType_Helper || lastType == QVTUserType_ServiceManager) && m_beaconRegion)
        m_beaconRegion->startBeaconRegion();
}

void QVTAppDelegate::applicationWillTerminate()
{
    // Both the request activity's indicator and the shared mark are cleared.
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
    // Deletes only controllers owned by the delegate that are neither the main stack, the current
    // login stack nor the current root. deleteLater frees them after control returns to the event
    // loop, so a controller whose own code called this is not deleted under it.
    if (!controller || controller->parent() != this)
        return;
    if (controller == m_mainNavigationController || controller == m_loginNavigationController ||
        (m_window && controller == m_window->rootViewController()))
        return;
    controller->deleteLater();
}

// The old root is retired only after the new one is in place, so it is no longer the root when
// retire() checks it; setting the same controller again deletes nothing.
void QVTAppDelegate::setRoot(ui::ViewController* controller)
{
    if (!m_window)
        return;
    QPointer<ui::ViewController> old = m_window->rootViewController();
    m_window->setRootViewController(controller); // may be replaced again while it loads
    if (old && old != controller)
        retire(old);
}

// If the old login stack is still the root, retire() keeps it here; the setRoot() call that
// follows replaces the root and then deletes it. The two calls must stay in this order.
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

// The menu and its stack become the new login stack and the root.
void QVTAppDelegate::moveToIntroMain()
{
    auto* menu = new QVTMainMenuViewController;
    auto* stack = new ui::NavigationController(menu, this);
    setLoginNavigationController(stack);
    setRoot(stack); // loading the menu moves on to moveToLogin at once
}

void QVTAppDelegate::moveToLogin()
{
    // A message still pending (one that arrived while the intro was root) is routed after
    // kPushProcessDelay.
    if (!m_sPushMessage.isEmpty())
        ui::MainLoop::after(
            kPushProcessDelay, [this] { pushProcess(); }, this);

    // A non-empty stored value leads to the login screen, which is made once and reused after
    // that: a second visit pops both stacks and sets the exit flag. A missing or empty value leads
    // to a new phone-certification stack each time.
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
    // The main screen lays itself out for the user type on the next loop turn, after the root
    // switch has taken effect.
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
    // Nothing happens when the login screen is missing or does not take the login role.
    if (auto* role = dynamic_cast<LoginScreenRole*>(m_loginViewController.data()))
        role->agreeAfterProcess();
}

// On the login stack, any agreement stack is dismissed first and the stack goes back to its root.
// On the main stack, any report stack is dismissed with its timer stopped, then both stacks are
// popped and login becomes the root. In both cases the app then suspends and blocks for
// kBlockSeconds.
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
        // The report stack is cleared in the dismissal's completion, before the move to login.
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
    // suspend() reports whether the app really went to the background.
    const bool inBackground = app.suspend();
    app.block(kBlockSeconds);
    // The window stayed in front: the app comes back at once, as the user returning to it would
    // bring it, so the return's session check sets a session up when none is stored (after "05").
    if (!inBackground)
        ui::MainLoop::next(
            [self] {
                if (self)
                    self->m_lifecycle->backgroundAndBack();
            },
            this);
}

// Suspends, blocks for kBlockSeconds, then exits with status 0.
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
    // Made once, parented to the delegate and kept hidden; leftMenuToggle() attaches it to the
    // window the first time it is opened.
    if (m_leftMenuViewController)
        return;
    m_leftMenuViewController = QVTScreenFactory::shared().leftMenu();
    if (!m_leftMenuViewController)
        return;
    m_leftMenuViewController->setParent(this);
    m_leftMenuViewController->view()->hide();
}

// Opening: on the first time the menu is sized to the screen and placed one screen width to the
// left (x = -375 on a 375-wide screen). It then slides to x = 0, and the cancel button fades in
// afterwards. Closing: the cancel button vanishes at once and the menu slides back out, hiding
// only when the slide ends. With animated false the slide takes 0 seconds.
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
    // A badge left from an earlier test user is removed once the user is no longer one.
    if (!appInfo().userInfo().isTestUser()) {
        if (QWidget* badge = m_window->viewWithTag(kTestUserBadgeTag))
            ui::removeFromSuperview(badge);
        return;
    }
    // An existing badge is only brought back to the front, so repeated calls never stack badges.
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
    // On a 375-wide screen the test-set badge sits at x = 107 and is 180 wide; the plain badge
    // sits at x = 137 and is 100 wide, centred on 187.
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

// Only while the main stack is root, and only for the top screen named here, may the app turn. The
// common web screen turns only when the side menu's current tag is 103 or 113; every other case
// stays portrait.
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
    // The toast and the indicator are re-centred on the window, with the centre mapped into their
    // parent's coordinates when they sit inside another view.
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
    // A stored, non-empty session id ends the check; otherwise the server certificate is requested
    // and a new session is set up.
    if (sessionID && !sessionID->isEmpty()) {
        qCInfo(lcApp).noquote() << kLogSessionStored;
        return;
    }
    QPointer<ui::Window> window = m_window.get();
    // The result is ignored. The callback stops the indicator, and when the indicator sits on a
    // backdrop other than the window itself, it fades that backdrop over kBackdropFadeSeconds and
    // removes it.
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

bool QVTAppDelegate::handleOpenURL(const QUrl& url)
{
    // Logs the address and accepts every URL without acting on it.
    qCInfo(lcApp).noquote() << QStringLiteral("strUrl : %1").arg(url.toString());
    return true;
}

// --- push --------------------------------------------------------------------------------------

push::PushClient& QVTAppDelegate::pushClient()
{
    // Made on first use: the injected client if there is one, otherwise a StaticPushClient, kept
    // for the delegate's lifetime.
    if (!m_pushClient)
        m_pushClient = m_deps.pushClient ? m_deps.pushClient : std::make_shared<push::StaticPushClient>();
    return *m_pushClient;
}

void QVTAppDelegate::setBadgeToZero()
{
    // The badge is cleared both on the app control and on the remote-notification service.
    ui::Services::appControl().setBadgeNumber(0);
    Platform::remoteNotifications()->setBadgeNumber(0);
}

void QVTAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QString& tokenText)
{
    // A token that normalises to empty goes down the failure path. A valid one is given to the
    // push client, the settings and the app state, and is logged only in masked form.
    const QString token = push::PushRouting::normaliseDeviceToken(tokenText);
    if (token.isEmpty()) {
        didFailToRegisterForRemoteNotificationsWithError(QStringLiteral("the device token is empty"));
        return;
    }
    pushClient().setDeviceToken(token);
    qCInfo(lcPush).noquote() << QStringLiteral("Device Token : %1").arg(maskToken(token));
    Settings::setDeviceToken(token);
    appInfo().setDeviceToken(token);
}

void QVTAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString& errorText)
{
    qCWarning(lcPush).noquote() << QStringLiteral("Failed to register, error:%1").arg(errorText);
}

void QVTAppDelegate::didReceiveRemoteNotification(const std::optional<QVariantMap>& userInfo,
                                                  const std::function<void()>& completion)
{
    QPointer<QVTAppDelegate> self(this);
    const auto finish = [completion] {
        if (completion)
            completion();
    };
    // With no payload, messages are fetched after kPushDelay, but only while the app is active.
    // The completion runs on every path, including the early return.
    if (!userInfo) {
        if (!m_isActive) {
            finish();
            return;
        }
        m_msgId = QString();
        setBadgeToZero();
        Platform::vibration()->vibrate();
        ui::MainLoop::after(
            kPushDelay,
            [self, finish] {
                if (self)
                    self->requestToServer();
                finish();
            },
            this);
        return;
    }

    // The payload path: a new record, filled from the dictionary.
    QVTPushInfo info;
    qCInfo(lcPush).noquote() << QStringLiteral("didReceiveRemoteNotification fetchCompletionHandler");
    qCInfo(lcPush).noquote() << payloadSummary(*userInfo);
    const QVariantMap aps = userInfo->value(QStringLiteral("aps")).toMap();
    QVariant alert = aps.value(QStringLiteral("alert"));
    if (alert.typeId() == QMetaType::QVariantMap) // an alert given as title and body
        alert = alert.toMap().value(QStringLiteral("body"));
    info.push_title = nvl(alert);
    m_sPushMessage = info.push_title;

    const QVariantMap data = userInfo->value(QStringLiteral("data")).toMap();
    // Maps each data key to a QVTPushInfo member. Only keys that are present overwrite their
    // field; missing ones keep the new record's defaults.
    const std::pair<const char*, QString QVTPushInfo::*> fields[] = {
        {"Type", &QVTPushInfo::program_id},
        {"LandingUrl", &QVTPushInfo::move_url},
        {"ContractorEncNumber", &QVTPushInfo::reciver_allownumEnc},
        {"ContractorNumber", &QVTPushInfo::reciver_allownum},
        {"ContractorSeqNum", &QVTPushInfo::reciver_num},
        {"ContractorBirthday", &QVTPushInfo::reciver_birthday},
        {"AgencyEncCode", &QVTPushInfo::agency_codeEnc},
        {"AgencyCode", &QVTPushInfo::agency_code},
        {"AgencyName", &QVTPushInfo::agency_name},
        {"NursingStaffSvcStartTime", &QVTPushInfo::helper_service_start_time},
        {"BeaconId", &QVTPushInfo::beaconNumber},
        {"ServerType", &QVTPushInfo::server_type},
    };
    for (const auto& [key, field] : fields) {
        const QString name = QString::fromLatin1(key);
        if (data.contains(name))
            info.*field = nvl(data.value(name));
    }
    if (data.contains(QStringLiteral("Receiver")))
        info.notice_usertype = QVTPushInfo::userTypeFromCode(nvl(data.value(QStringLiteral("Receiver"))));
    // The push id also becomes m_sPushMsgID, which pushProcess() sends back in the read report.
    if (data.contains(QStringLiteral("PushId"))) {
        info.push_id = nvl(data.value(QStringLiteral("PushId")));
        m_sPushMsgID = info.push_id;
    }
    m_pushInfo = info;
    // Marks the record as a payload, so pushProcess() sends a read report for it instead of
    // parsing fetched data.
    m_pushInfoFromPayload = true;
    // The payload routes and reports itself, not a fetched message still pending.
    m_sPushData = QString(QLatin1String(""));

    ui::MainLoop::after(
        kPushDelay,
        [self, finish] {
            if (self)
                self->pushProcess();
            finish();
        },
        this);
}

// A payload is only logged here. Without a payload, messages are fetched at once, and only while
// the app is active.
void QVTAppDelegate::didReceiveRemoteNotification(const std::optional<QVariantMap>& userInfo)
{
    if (userInfo) {
        qCInfo(lcPush).noquote() << QStringLiteral("didReceiveRemoteNotification");
        qCInfo(lcPush).noquote() << payloadSummary(*userInfo);
        return;
    }
    if (!m_isActive)
        return;
    m_msgId = QString();
    setBadgeToZero();
    Platform::vibration()->vibrate();
    requestToServer();
}

void QVTAppDelegate::didReceiveLocalNotification(const QString& title, const QString& body)
{
    // Logs the title and body between two rules of 60 '=' characters.
    const QString rule(60, QLatin1Char('='));
    qCInfo(lcPush).noquote() << rule;
    qCInfo(lcPush).noquote() << QStringLiteral("notification = %1").arg(title);
    qCInfo(lcPush).noquote() << QStringLiteral("notification = %1").arg(body);
    qCInfo(lcPush).noquote() << rule;
}

// The push client's callbacks may run on any thread. The list is queued to the main thread through
// the application object, and the QPointer drops it if the delegate is gone by then.
void QVTAppDelegate::requestToServer()
{
    qCInfo(lcPush).noquote() << QStringLiteral("requestToServer ----");
    QPointer<QVTAppDelegate> self(this);
    pushClient().requestMessages(
        [self](const QList<push::ReportDataPtr>& messages) {
            // Any thread: the list goes to the main thread before any pending state is touched.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, messages] {
                    if (self)
                        self->takeFetchedMessages(messages);
                },
                Qt::QueuedConnection);
        },
        [](const QString& line) { qCInfo(lcPush).noquote() << line; },
        [](const push::PushError& error) { qCWarning(lcPush).noquote() << error.text(); });
}

void QVTAppDelegate::takeFetchedMessages(const QList<push::ReportDataPtr>& messages)
{
    if (messages.isEmpty())
        return;
    // Picks the message matching m_msgId; m_msgId is cleared whatever the result, so a launch id
    // steers only the first fetch.
    const qsizetype index = push::PushRouting::chooseMessage(messages, m_msgId);
    m_sPushMsgID = m_msgId.isEmpty() ? QString(QLatin1String("")) : m_msgId;
    const push::ReportDataPtr taken = index >= 0 ? messages.at(index) : nullptr;
    m_targetData = taken;
    m_sPushMessage = taken ? taken->messageWithUTF8String().value_or(QString()) : QString();
    m_sPushData = taken ? taken->dataWithUTF8String().value_or(QString()) : QString();
    m_msgId = QString();

    if (!taken) {
        qCInfo(lcPush).noquote() << QStringLiteral(
                                        "push fetch: %1 messages, none with the id %2; nothing routed")
                                        .arg(messages.size())
                                        .arg(m_sPushMsgID);
        return;
    }
    // Only data containing '^' is a record that pushProcess() can parse; anything else is logged
    // and left unrouted.
    if (!m_sPushData.contains(QLatin1Char('^'))) {
        qCInfo(lcPush).noquote() << QStringLiteral(
                                        "push fetch: message %1 (push id %2) holds no record; nothing routed")
                                        .arg(taken->msgID, printablePushId(taken->pushID));
        return;
    }
    qCInfo(lcPush).noquote() << QStringLiteral("push fetch: message %1 (push id %2) taken")
                                    .arg(taken->msgID, printablePushId(taken->pushID));
    QPointer<QVTAppDelegate> self(this);
    // The chosen message is marked as read after kPushDelay.
    ui::MainLoop::after(
        kPushDelay,
        [self] {
            if (self)
                self->readPushDataProcess();
        },
        this);
    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    // While the intro is root, routing waits: moveToLogin() routes the pending message once the
    // login screens appear.
    if (!root || root->className() != QLatin1String("QVTIntroViewController"))
        ui::MainLoop::after(
            kPushDelay,
            [self] {
                if (self)
                    self->pushProcess();
            },
            this);
}

void QVTAppDelegate::readPushDataProcess()
{
    const push::ReportDataPtr message = m_targetData;
    // Marks the shared message as read only when the client reports success; errors are just
    // logged.
    pushClient().readCheck(
        message,
        [message] {
            if (message)
                message->isRead = true;
        },
        [](const QString& line) { qCInfo(lcPush).noquote() << line; },
        [](const push::PushError& error) { qCWarning(lcPush).noquote() << error.text(); });
}

void QVTAppDelegate::sendReadReport(const QString& pushId, const QString& serverType)
{
    // Tests inject the report. Otherwise the request runs on a thread-pool thread and its answer,
    // a header or an error, is only logged.
    if (m_deps.sendReadPush) {
        m_deps.sendReadPush(pushId, serverType);
        return;
    }
    QVTHTTPClient* client = &httpClient();
    QThreadPool::globalInstance()->start([client, pushId, serverType] {
        client->sendReadPushProcess(
            pushId, serverType,
            [](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
               const std::optional<QString>& error) {
                if (dictionary)
                    qCInfo(lcPush).noquote()
                        << QStringLiteral("kWorkCode_ReadPushProcess header = %1")
                               .arg(QVTDictionaryDescription::descriptionWithLocale(*dictionary));
                else if (error)
                    qCWarning(lcPush).noquote() << QStringLiteral("push read report: %1").arg(*error);
            });
    });
}

// Fetched data containing '^' wins and replaces the record. A payload record without such data
// sends its read report instead. With neither, nothing is routed.
void QVTAppDelegate::pushProcess()
{
    qCInfo(lcPush).noquote() << QStringLiteral("Start Push Process : (%1)").arg(m_sPushMsgID);
    if (m_sPushData.contains(QLatin1Char('^'))) {
        QVTPushInfo info;
        info.initWithString(m_sPushData);
        m_pushInfo = info;
        m_pushInfoFromPayload = false;
    } else if (m_pushInfo && m_pushInfoFromPayload) {
        sendReadReport(m_sPushMsgID, m_pushInfo->server_type);
    } else {
        qCInfo(lcPush).noquote() << QStringLiteral("push: no message to route");
        return;
    }
    const QVTPushInfo info = *m_pushInfo;
    const Settings::Text status = Settings::pushStatus();
    // Only the exact stored value "Y" counts as push enabled.
    const bool pushSettingY = status && *status == QLatin1String("Y");

    ui::ViewController* root = m_window ? m_window->rootViewController() : nullptr;
    push::PushScreen screen = push::PushScreen::Login;
    ui::ViewController* presenter = nullptr;
    // On the main stack, the report stack's top screen presents while the report timer runs;
    // otherwise the main stack's top does. Away from main, the login stack's top presents.
    if (root && root == m_mainNavigationController) {
        if (!isReportTimerRunning()) {
            qCInfo(lcPush).noquote() << QStringLiteral("push~~~~~~~~ 기록지 작성중 x");
            screen = push::PushScreen::Main;
            presenter = m_mainNavigationController->topViewController();
        } else {
            screen = push::PushScreen::MainWithReport;
            presenter =
                m_reportNavigationController ? m_reportNavigationController->topViewController() : nullptr;
        }
    } else if (m_loginNavigationController) {
        presenter = m_loginNavigationController->topViewController();
    }
    qCInfo(lcPush).noquote()
        << QStringLiteral("push info.program id = %1 (push id %2)").arg(info.program_id, pushIdForLog(info));

    const QVTUserInfo& user = appInfo().userInfo();
    // The routing decides from the program id, the push setting, the role and its permissions
    // whether an alert appears, and with which buttons and action.
    const std::optional<push::PushPopup> popup = push::PushRouting::route(
        info.program_id, pushSettingY, user.selectUserType(),
        [&user](int slot) { return user.isPermissionAllowed(slot); }, screen);
    if (!popup)
        return;
    auto* screenBase = dynamic_cast<QVTBaseViewController*>(presenter);
    if (!screenBase) {
        qCInfo(lcPush).noquote() << QStringLiteral("push: no screen to show program %1").arg(info.program_id);
        return;
    }
    if (popup->hint && (info.program_id == QLatin1String("001") || info.program_id == QLatin1String("003")))
        qCInfo(lcPush).noquote() << QStringLiteral("sMessage = %1").arg(m_sPushMsgID);
    // A hint alert shows the message reshaped by hintMessage; otherwise the message as received is
    // shown.
    const QString message = popup->hint ? push::PushRouting::hintMessage(m_sPushMessage) : m_sPushMessage;
    QPointer<QVTAppDelegate> self(this);
    const push::PushAction action = popup->action;
    const QString logId = pushIdForLog(info);
    // Answered on the main screen, a fetched message is done with: the main screen's next
    // appearance must not act on it again (a notice would open the notice list a second time after
    // "이동", or unasked after "취소"). On the login stack and under an open report it stays
    // pending for the main screen.
    const QString answered = screen == push::PushScreen::Main ? m_sPushData : QString();
    screenBase->showAlertWithTitle(push::PushRouting::kPopupTitle, message, popup->buttons)
        ->open([self, action, info, logId, answered](int index) {
            if (!self)
                return;
            // Cleared only if no newer fetched message has replaced the data since the alert
            // opened; the action runs only for the second button (index 1).
            if (!answered.isEmpty() && self->m_sPushData == answered) {
                const QString empty(QLatin1String(""));
                self->m_sPushMsgID = empty;
                self->m_sPushData = empty;
                self->m_sPushMessage = empty;
            }
            if (index == 1)
                self->runPushAction(action, info, logId);
        });
}

// Pops the main stack to its root when popAlways is set or the stack is deeper than its root, then
// runs step after kPushMoveDelay, or after kPushMoveDelayWithoutPop when nothing was popped.
void QVTAppDelegate::moveAfterPop(const std::function<void()>& step, bool popAlways)
{
    ui::NavigationController* stack = m_mainNavigationController;
    const bool pop = stack && (popAlways || stack->viewControllers().size() > 1);
    if (pop)
        stack->popToRootViewController(true);
    ui::MainLoop::after(pop ? kPushMoveDelay : kPushMoveDelayWithoutPop, step, this);
}

QString QVTAppDelegate::pushIdForLog(const QVTPushInfo& info) const
{
    // Uses the record's own push id first, then the fetched message's printable id, then
    // m_sPushMsgID.
    if (!info.push_id.isEmpty())
        return info.push_id;
    return m_targetData ? printablePushId(m_targetData->pushID) : m_sPushMsgID;
}

void QVTAppDelegate::runPushAction(push::PushAction action, const QVTPushInfo& info, const QString& logId)
{
    QPointer<ui::ViewController> main = m_mainViewController;
    const auto layOut = [main] {
        if (auto* role = dynamic_cast<MainScreenRole*>(main.data()))
            role->makeViewForUserType();
    };
    QVTUserInfo& user = appInfo().userInfo();
    switch (action) {
    case push::PushAction::None:
        return;
    case push::PushAction::EmergencyNotice: {
        // When the landing address is refused, the refusal is logged and no notice opens.
        const std::optional<QString> url = push::PushRouting::landingUrl(appInfo().serverIP(), info.move_url);
        if (!url) {
            qCWarning(lcPush).noquote()
                << QStringLiteral("push: landing address refused (program %1, push id %2)")
                       .arg(info.program_id, logId);
            return;
        }
        showEmergencyNoticeView(std::nullopt, *url, false);
        return;
    }
    case push::PushAction::SwitchRecipient: {
        const std::optional<QList<QVTReciver>> list = user.reciverList();
        std::optional<QVTReciver> found;
        if (list && !info.reciver_allownum.isEmpty()) {
            // The loop does not stop at the first match, so with duplicate numbers the last match
            // is selected.
            for (const QVTReciver& recipient : *list) {
                if (recipient.allowNum() == info.reciver_allownum)
                    found = recipient;
            }
        }
        if (!found) {
            qCWarning(lcPush).noquote()
                << QStringLiteral("push: the recipient is not in the user's list%1 (program %2, push id %3)")
                       .arg(list ? QString() : QStringLiteral(" (none loaded)"), info.program_id, logId);
            return;
        }
        user.setSelectReciverInfo(found);
        moveAfterPop(layOut, true);
        return;
    }
    case push::PushAction::SwitchAgency: {
        const std::optional<QList<QVTAgency>> list = user.agencyList();
        std::optional<QVTAgency> found;
        if (list && !info.agency_code.isEmpty()) {
            // As with recipients, the last agency with a matching code is selected.
            for (const QVTAgency& agency : *list) {
                if (agency.code() == info.agency_code)
                    found = agency;
            }
        }
        if (!found) {
            qCWarning(lcPush).noquote()
                << QStringLiteral("push: the agency is not in the user's list%1 (program %2, push id %3)")
                       .arg(list ? QString() : QStringLiteral(" (none loaded)"), info.program_id, logId);
            return;
        }
        user.setSelectAgencyInfo(found);
        ui::NavigationController* stack = m_mainNavigationController;
        const bool pop = stack && stack->viewControllers().size() > 1;
        if (pop)
            stack->popToRootViewController(true);
        // The main screen is told its agency load page before it is laid out again.
        if (auto* role = dynamic_cast<MainScreenRole*>(main.data()))
            role->setSAgencyManager_LoadPage(QStringLiteral("2"));
        ui::MainLoop::after(pop ? kPushMoveDelay : kPushMoveDelayWithoutPop, layOut, this);
        return;
    }
    case push::PushAction::NoticeList: {
        QPointer<ui::ViewController> menu = m_leftMenuViewController;
        // The stack is popped only when it is deeper than its root; then the side menu opens the
        // notice list.
        moveAfterPop(
            [menu] {
                if (auto* role = dynamic_cast<LeftMenuRole*>(menu.data()))
                    role->moveNoticeList();
            },
            false);
        return;
    }
    }
}

void QVTAppDelegate::pushTest()
{
    // A sample record containing '^', so pushProcess() takes the fetched-data path with push id
    // "123".
    const QString sample = QStringLiteral("007^긴급 공지^/notice/emergency.do^^^^^^^^^^");
    m_sPushMsgID = QStringLiteral("123");
    m_sPushMessage = sample;
    m_sPushData = sample;
    pushProcess();
}

void QVTAppDelegate::startPBeacon()
{
    // Both beacon calls do nothing when no scanner was given.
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
    // Only logs; no location service is started.
    qCInfo(lcVisit).noquote() << QStringLiteral("startProcessLocation: no location manager on this platform");
}

std::optional<QString> QVTAppDelegate::sBeaconData() const
{
    // Returns nullopt without a scanner.
    return m_beaconScanner ? m_beaconScanner->lists().sBeaconData() : std::nullopt;
}

QString QVTAppDelegate::beaconBatteryValue() const
{
    // Returns empty text without a scanner.
    return m_beaconScanner ? m_beaconScanner->lists().beaconBatteryValue() : QString();
}

void QVTAppDelegate::setBeaconBatteryValue(const QString& value)
{
    if (m_beaconScanner)
        m_beaconScanner->lists().setBeaconBatteryValue(value);
}

void QVTAppDelegate::startBeaconRegionForMonitoring()
{
    // Both region calls do nothing until makeBeaconRegion() has built a region.
    if (m_beaconRegion)
        m_beaconRegion->startBeaconRegionForMonitoring();
}

void QVTAppDelegate::stopProcessBeacon()
{
    if (m_beaconRegion)
        m_beaconRegion->stopProcessBeacon();
}

} // namespace hc
