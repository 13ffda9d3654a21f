#pragma once
// The application delegate: the spine of the app. It owns the one window and what sits on it (the
// root screens, the modal stacks, the side menu, the guard screen, the window overlays), the app
// timers, the toast, the emergency notice and the spoken guidance (AppTimers, ToastPresenter,
// EmergencyNotice, SpeechGuide, to which it forwards), the beacon scanner and the pending push
// state. It runs the launch sequence, reacts to the lifecycle callbacks and offers the root
// navigation moves.
//
// Launch (didFinishLaunchingWithOptions), in this order: log the options; make the window; clear
// the push info; get the app state and run resetting() (in the test server set each run shows a
// "Real-Test" toast: two at a cold start); user type 500004, permission "0000000000", not logged
// in; the push client's application id "0000000010"; observe "requestToServer"; set the remote
// notification handlers and register; read the launch notification's "id" into msgId (the launch
// options' remote notification, else the platform's launch notification); the start-up intro as
// the window's root; the main screen and its stack (not shown); the side menu; beacon proximity 0;
// white background, key and visible. isActive stays false until the first activation.
//
// Push messages (see "push" below): the device token goes to the push client, the settings and
// the device info; a notification with a dictionary is read as a payload and routed one second
// later; one without a dictionary, while active, fetches the message list one second later; the
// fetched list is taken on the main thread; pushProcess routes the pending message to a popup
// "Push 알림" (push/PushRouting.h) raised by the top screen of the stack in view.
//
// Lifecycle (AppLifecycleObserver; on the desktop AppLifecycle maps the window onto it):
//   will resign active     present a new guard screen (the intro without its start-up flag) over
//                          everything, not animated
//   did enter background   isActive := false, backgroundDate := now (whole seconds)
//   will enter foreground  resetting(); activeDate := now; 600 s or more away: moveToLogin()
//   did become active      dismiss the guard; refresh the settings screen when it is exactly the
//                          main stack's top; the session re-check 0.5 s later unless the root is
//                          exactly the intro screen; badge 0; isActive := true; requestToServer;
//                          the beacon region for care workers and service managers
//   will terminate         the network activity mark off
//
// Navigation moves: moveToIntroMain (the login stack with the interim menu as root; that menu
// moves on to moveToLogin at once), moveToLogin (the login screen, or phone certification before
// the first set-up), moveToMain, moveToLoginAfterProcess, logout (back to the login stack, then
// suspend and block 1.0 s; the process keeps running; where the window stays in front instead of
// going to the background, the app passes through the background and back on the next turn, see
// AppLifecycle::backgroundAndBack), terminateApp (suspend, block 1.0 s, exit 0 through the app
// control).
//
// The app state and the HTTP client are the screens' (QVTBaseViewController::appInfo() and
// httpClient(), replaceable by tests); time comes from an injectable clock; the app control
// (suspend, block, exit, badge) from ui::Services. Main thread only.
#include "app/AppLifecycle.h"
#include "push/PushClient.h"
#include "push/PushRouting.h"
#include "push/QVTPushInfo.h"
#include "push/ReportData.h"
#include "ui/AppDelegateInterface.h"
#include "visit/BeaconRegion.h"
#include "visit/BeaconScanner.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QVTClock;
class QLabel;

namespace hc {

class AppTimers;
class EmergencyNotice;
class QVTAppInfo;
class QVTHTTPClient;
class QVTIntroViewController;
class RequestActivity;
class SpeechGuide;
class ToastPresenter;

class QVTAppDelegate : public QObject, public AppDelegateInterface, public AppLifecycleObserver
{
    Q_OBJECT
public:
    static constexpr qint64 kBackgroundLimitSeconds = 600;
    static constexpr int kTestUserBadgeTag = 9996;
    static constexpr int kToastTag = 9994;
    static constexpr int kIndicatorTag = 100000;
    static constexpr int kIndicatorBackdropTag = 9998;
    static inline const QString kPushAppId = QStringLiteral("0000000010");
    static inline const QString kRequestToServer = QStringLiteral("requestToServer");
    // Asked when the window is closed while a screen holds unsent input (UnsentInputRole).
    static inline const QString kUnsentReportQuestion =
        QStringLiteral("작성 중인 보고서가 전송되지 않았습니다. 종료할까요?");
    // The launch option that holds the remote notification that launched the app.
    static inline const QString kRemoteNotificationKey =
        QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");

    struct Dependencies
    {
        // The wall clock; null: QVTClock::system(). Must outlive the delegate.
        const QVTClock* clock = nullptr;
        QSize windowSize = QSize(375, 667);
        // The beacon scan (null: no scan) and the fixed beacon UUID of the beacon region (none: no
        // region); the region is made at launch, once the app state exists.
        std::unique_ptr<BeaconScanner> beaconScanner;
        std::optional<QString> beaconUuid;
        // The BLE central the screens watch the Bluetooth state with (null: none).
        std::shared_ptr<BleCentralFactory> bleCentral;
        // The push client's application id (set at launch); empty: the push client's setAppId.
        std::function<void(const QString& appId)> setPushAppId;
        // The push client; null: the facade (push::StaticPushClient).
        std::shared_ptr<push::PushClient> pushClient;
        // The read report over HTTP of a notification payload; empty: the HTTP client's
        // sendReadPushProcess, sent from the worker pool.
        std::function<void(const QString& pushId, const QString& serverType)> sendReadPush;
        // Nothing but the first screen before the first paint. Off: every start happens during
        // the launch, as listed above. On (the app): the launch makes and shows the window with
        // the intro as usual, but these wait until the window has painted for the first time
        // (at the latest kStartsFallbackSeconds after the launch, for a window that never paints) and
        // then run in this order: startsAfterFirstPaint (the app's own: the secure store's
        // choice, the beacon services through setBeaconServices, the QR scanner), the beacon
        // region, the remote notification registration (which connects to the notification
        // service), and the end of the launch for the lifecycle, so that the first activation
        // (whose message fetch connects to the push server) comes after them all.
        bool startAfterFirstPaint = false;
        std::function<void(QVTAppDelegate&)> startsAfterFirstPaint;
    };
    static constexpr double kStartsFallbackSeconds = 2.0;

    explicit QVTAppDelegate(QObject* parent = nullptr);
    explicit QVTAppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~QVTAppDelegate() override;

    // The launch sequence; installs this object as the app's delegate. Returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = {});
    // The desktop lifecycle driver, watching the window (made at launch).
    AppLifecycle& lifecycle() { return *m_lifecycle; }
    // True once the starts that wait for the first paint have run (at once without
    // startAfterFirstPaint).
    bool startsDone() const { return m_startsDone; }
    // The beacon scan, the beacon region's UUID and the BLE central, when they are chosen after
    // the delegate was made (see startsAfterFirstPaint); the region follows with the starts.
    void setBeaconServices(std::unique_ptr<BeaconScanner> scanner, std::optional<QString> beaconUuid,
                           std::shared_ptr<BleCentralFactory> bleCentral);

    // --- lifecycle -----------------------------------------------------------------------------
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;

    // --- AppDelegateInterface ------------------------------------------------------------------
    ui::Window* window() const override;
    ui::NavigationController* mainNavigationController() const override;
    ui::ViewController* mainViewController() const override;
    ui::NavigationController* loginNavigationController() const override;
    ui::NavigationController* reportNavigationController() const override;
    void setReportNavigationController(ui::NavigationController* controller) override;
    bool isActive() const override { return m_isActive; }
    bool isInBackground() const override { return m_inBackground; }
    void moveToLogin() override;
    void moveToMain() override;
    void logout() override;
    void terminateApp() override;
    void reStartCheckAppEnableTimer() override;
    void startReportTimer() override;
    void stopReportTimer() override;
    bool isReportTimerRunning() const override;
    int reportTimerCnt() const override;
    void startCertificationTimer() override;
    void stopCertificationTimer() override;
    bool isCertificationTimerRunning() const override;
    int certificationButtonTimerCnt() const override;
    void showToastView(const QString& text) override;
    void showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                 bool exitYn) override;
    void textToSpeech(const QString& text) override;

    // --- navigation ----------------------------------------------------------------------------
    void moveToIntroMain();
    void moveToLoginAfterProcess();
    // The modal stack of the terms agreement over the login stack (set by the login screen).
    ui::NavigationController* agreeNavigationController() const override;
    void setAgreeNavigationController(ui::NavigationController* controller) override;
    ui::ViewController* loginViewController() const;

    // --- side menu, badge, orientation ---------------------------------------------------------
    void makeLeftMenuContainer();
    void leftMenuToggle(bool animated) override;
    ui::ViewController* leftMenuViewController() const override;
    // The badge (tag 9996) of a test user: "RealTest:Test User", 180 wide at x (W - 160) / 2, in the
    // test server set (the setting present and not "2", as server selection reads it), else
    // "Test User", 100 wide and centred; y 20, 20 high. Shown again it comes to the front; for any
    // other user it is removed.
    void testUserCheck() override;
    Qt::ScreenOrientations supportedInterfaceOrientations() const;
    void didChangeStatusBarOrientation();

    // --- session, push, beacons ----------------------------------------------------------------
    // The silent session re-check after activation: sets a session up when none is stored and,
    // whatever the result, removes the window's activity indicator.
    void makeE2ESessionKey();
    bool handleOpenURL(const QUrl& url);

    // --- push ----------------------------------------------------------------------------------
    // Delays of the routing steps (seconds, on the main loop).
    static constexpr double kPushDelay = 1.0;
    static constexpr double kPushMoveDelay = 0.5;
    static constexpr double kPushMoveDelayWithoutPop = 0.1;

    // The token text of the registration: normalised (PushRouting::normaliseDeviceToken), then
    // given to the push client, stored as the setting "NSUserDefaultsDeviceToken" and as the device
    // info's deviceToken. A text that normalises to nothing is a failed registration.
    void didRegisterForRemoteNotificationsWithDeviceToken(const QString& tokenText);
    // Logs "Failed to register, error:<text>"; the app runs without a token.
    void didFailToRegisterForRemoteNotificationsWithError(const QString& errorText);
    // The notification handler with completion.
    //   With a dictionary (a payload): a new pushInfo from "aps"/"alert" (also sPushMessage) and
    //   "data" (each key present sets its field; "Receiver" the user type; "PushId" also
    //   sPushMsgID); the pending fetched message (sPushData) is dropped so that the payload routes
    //   and reports itself; pushProcess one second later, then the completion.
    //   Without one, while active: msgId cleared, badge 0 (the app control's and the remote
    //   notifications'), a vibration, requestToServer one second
    //   later, then the completion. Without one while not active: the completion at once.
    // Logs name the keys, the program id and the push id, never the alert text or the data.
    void didReceiveRemoteNotification(const std::optional<QVariantMap>& userInfo,
                                      const std::function<void()>& completion);
    // The older handler (the platform offers no completion): a dictionary is only logged; without
    // one, while active, as above but requestToServer at once.
    void didReceiveRemoteNotification(const std::optional<QVariantMap>& userInfo);
    // Logs a local notification's title and body between two lines of 60 "=".
    void didReceiveLocalNotification(const QString& title, const QString& body);
    // Fetches the pending messages through the push client. The list (handed to the main thread
    // first) is taken by msgId (PushRouting::chooseMessage): targetData, sPushMessage, sPushData
    // and sPushMsgID (msgId, or "" without one) set from it (none when no message is taken), msgId
    // cleared; then, when a message was taken and its data holds "^", readPushDataProcess and
    // (unless the root is exactly the intro screen) pushProcess one second later. An empty list
    // changes nothing.
    void requestToServer();
    // The TCP read confirmation of targetData; a success marks that message read.
    void readPushDataProcess();
    // Routes the pending message: a fetched message (sPushData holds "^") is read into pushInfo;
    // otherwise the payload in pushInfo is reported read over HTTP (sPushMsgID, its server type);
    // with neither nothing happens. Then the popup of PushRouting::route for the setting
    // "NSUserDefaultsPushStatus", the role, the slots and the stack in view, raised by that stack's
    // top screen; its second button runs the action: the emergency notice on the landing page
    // (PushRouting::landingUrl; a refused address does nothing), a switch of recipient or agency
    // (only to an entry of the user's own "86" / "81" list, which becomes the chosen one; without
    // the list, or with no entry of the message's number or code, nothing), the side menu's notice
    // list. The button acts on the message as it was routed. Does not clear the pending message.
    void pushProcess();
    // Fills the pending message with the id "123" and a sample of program "007" and routes it.
    void pushTest();
    QString msgId() const { return m_msgId; }
    push::ReportDataPtr targetData() const { return m_targetData; }
    QString sPushMsgID() const override { return m_sPushMsgID; }
    void setSPushMsgID(const QString& value) override { m_sPushMsgID = value; }
    QString sPushData() const override { return m_sPushData; }
    void setSPushData(const QString& value) override { m_sPushData = value; }
    QString sPushMessage() const override { return m_sPushMessage; }
    void setSPushMessage(const QString& value) override { m_sPushMessage = value; }
    std::optional<QVTPushInfo> pushInfo() const { return m_pushInfo; }
    BeaconScanner* beaconScanner() const { return m_beaconScanner.get(); }
    BeaconRegion* beaconRegion() const { return m_beaconRegion.get(); }
    void startPBeacon() override;
    void stopPBeacon() override;
    void stopProcessBeacon() override;
    void startProcessLocation() override;
    std::optional<QString> sBeaconData() const override;
    QString beaconBatteryValue() const override;
    void setBeaconBatteryValue(const QString& value) override;
    int beaconProximity() const override { return m_beaconProximity; }
    void setBeaconProximity(int proximity) override { m_beaconProximity = proximity; }
    void startBeaconRegionForMonitoring() override;
    std::shared_ptr<BleCentralFactory> bleCentralFactory() const override { return m_deps.bleCentral; }
    int beaconPreProximity() const { return m_beaconPreProximity; }

    // --- state for the shell and its tests -----------------------------------------------------
    ui::ViewController* guardViewController() const;
    qint64 backgroundDate() const { return m_backgroundDate; }
    qint64 activeDate() const { return m_activeDate; }
    bool isNetworkActivityIndicatorVisible() const;
    bool registeredForRemoteNotifications() const { return m_registeredForRemoteNotifications; }
    QVTAppInfo& appInfo() const;
    QVTHTTPClient& httpClient() const;
    AppTimers& timers() const { return *m_timers; }
    ToastPresenter& toasts() const { return *m_toasts; }
    EmergencyNotice& emergencyNotice() const { return *m_notice; }
    SpeechGuide& speech() const { return *m_speech; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 nowSeconds() const;
    // The window's close guard: while a screen of the report or main stack holds unsent input,
    // asks kUnsentReportQuestion ["취소", "종료"] on the front screen and answers true (the window
    // stays); "종료" runs closeNow. Otherwise false (the window closes).
    bool askBeforeClosing(const std::function<void()>& closeNow);
    void makeBeaconRegion();
    // The starts of the launch that can wait for the first paint (startAfterFirstPaint), once.
    void runStarts();
    QVTIntroViewController* makeIntro(bool isFirst);
    // Makes controller the window's root; a replaced stack or intro is deleted later.
    void setRoot(ui::ViewController* controller);
    void retire(ui::ViewController* controller);
    void setLoginNavigationController(ui::NavigationController* controller);
    void popToRoots();
    push::PushClient& pushClient();
    void setBadgeToZero();
    void takeFetchedMessages(const QList<push::ReportDataPtr>& messages);
    void sendReadReport(const QString& pushId, const QString& serverType);
    void runPushAction(push::PushAction action, const QVTPushInfo& info, const QString& logId);
    // The push id a log line names: the payload's, else the fetched message's, else the pending id.
    QString pushIdForLog(const QVTPushInfo& info) const;
    void moveAfterPop(const std::function<void()>& step, bool popAlways);

    Dependencies m_deps;
    std::unique_ptr<ui::Window> m_window;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<AppTimers> m_timers;
    std::unique_ptr<ToastPresenter> m_toasts;
    std::unique_ptr<EmergencyNotice> m_notice;
    std::unique_ptr<SpeechGuide> m_speech;
    std::unique_ptr<BeaconScanner> m_beaconScanner;
    std::unique_ptr<BeaconRegion> m_beaconRegion;
    std::shared_ptr<RequestActivity> m_requestActivity;

    QPointer<ui::ViewController> m_mainViewController;
    QPointer<ui::NavigationController> m_mainNavigationController;
    QPointer<ui::NavigationController> m_loginNavigationController;
    QPointer<ui::ViewController> m_loginViewController;
    QPointer<ui::NavigationController> m_reportNavigationController;
    QPointer<ui::NavigationController> m_agreeNavigationController;
    QPointer<ui::ViewController> m_leftMenuViewController;
    QPointer<ui::ViewController> m_guardViewController;
    QPointer<QLabel> m_testUserBadge;

    std::shared_ptr<push::PushClient> m_pushClient;
    std::optional<QVTPushInfo> m_pushInfo;
    bool m_pushInfoFromPayload = false;
    push::ReportDataPtr m_targetData;
    QString m_msgId;
    QString m_sPushMsgID;
    QString m_sPushData;
    QString m_sPushMessage;
    bool m_isActive = false;
    bool m_inBackground = false;
    bool m_registeredForRemoteNotifications = false;
    bool m_startsDone = false;
    qint64 m_backgroundDate = 0;
    qint64 m_activeDate = 0;
    int m_beaconProximity = 0;
    int m_beaconPreProximity = 0;
    int m_requestToServerObserver = 0;
};

} // namespace hc
