#pragma once
// What the screens and the app-wide services reach on the application delegate: its window and
// navigation stacks, the application state, the root navigation moves, the app timers, the toast,
// the emergency notice and the spoken guidance.
//
// The application delegate implements it and installs itself with setAppDelegate() at launch;
// tests install a fake (hc::FakeAppDelegate in src/ui/fake/). Main thread only. appDelegate() is
// null until one is installed: callers check it (a screen without a delegate simply skips these
// calls).
//
// The timers, the toast, the emergency notice and the speech are built as their own classes
// (AppTimers, ToastPresenter, EmergencyNotice, SpeechGuide in src/ui/) that the delegate owns and
// forwards to.
#include <QString>

#include <memory>
#include <optional>

namespace hc {

class BleCentralFactory;

namespace ui {
class NavigationController;
class ViewController;
class Window;
} // namespace ui

class AppDelegateInterface
{
public:
    virtual ~AppDelegateInterface() = default;

    // --- window and stacks -------------------------------------------------------------------
    // The app's one window (null before launch made it).
    virtual ui::Window* window() const = 0;
    // The main stack (root while logged in) and its root, the main screen.
    virtual ui::NavigationController* mainNavigationController() const = 0;
    virtual ui::ViewController* mainViewController() const = 0;
    // The login stack (root while logged out); null before the first move to it.
    virtual ui::NavigationController* loginNavigationController() const = 0;
    // The modal report stack over the main stack, null when none is open.
    virtual ui::NavigationController* reportNavigationController() const = 0;
    virtual void setReportNavigationController(ui::NavigationController* controller) = 0;

    // --- application state -------------------------------------------------------------------
    // YES between becoming active and entering the background (not yet at launch); gates speech.
    virtual bool isActive() const = 0;
    // The app is in the background (entered the background and not yet back in the foreground).
    virtual bool isInBackground() const = 0;

    // --- root navigation moves ---------------------------------------------------------------
    virtual void moveToLogin() = 0;
    virtual void moveToMain() = 0;
    // Back to the login stack, then suspend and block 1.0 s; the process keeps running.
    virtual void logout() = 0;
    // Suspend, block 1.0 s, end the process with status 0.
    virtual void terminateApp() = 0;

    // --- app timers ----------------------------------------------------------------------------
    virtual void reStartCheckAppEnableTimer() = 0;
    virtual void startReportTimer() = 0;
    virtual void stopReportTimer() = 0;
    virtual bool isReportTimerRunning() const = 0;
    virtual int reportTimerCnt() const = 0;
    virtual void startCertificationTimer() = 0;
    virtual void stopCertificationTimer() = 0;
    virtual bool isCertificationTimerRunning() const = 0;
    virtual int certificationButtonTimerCnt() const = 0;

    // --- overlays and speech -----------------------------------------------------------------
    virtual void showToastView(const QString& text) = 0;
    // code: the notice code (none or empty: the page is loaded without a body); url: the page
    // address; exitYn: closing the notice ends the app (only when a new overlay is built).
    virtual void showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                         bool exitYn) = 0;
    // Speaks the text in Korean when active and enabled; the empty text only stops speech.
    virtual void textToSpeech(const QString& text) = 0;

    // --- login and main screen -----------------------------------------------------------------
    // The badge of a test user on the window (shown, brought to the front or removed).
    virtual void testUserCheck() = 0;
    // Opens the side menu when it is closed, closes it when it is open.
    virtual void leftMenuToggle(bool animated) = 0;
    // The side menu (null before it is made).
    virtual ui::ViewController* leftMenuViewController() const = 0;
    // The modal stack of the terms agreement over the login stack, null when none is open.
    virtual ui::NavigationController* agreeNavigationController() const = 0;
    virtual void setAgreeNavigationController(ui::NavigationController* controller) = 0;
    // The beacon region's location updates stop (the web roles need none).
    virtual void stopProcessBeacon() = 0;

    // --- beacon scan of the visit tagging ------------------------------------------------------
    // Location updates asked for the tagging (no location manager is made: only logged).
    virtual void startProcessLocation() = 0;
    // The scan (BeaconScanner): startPBeacon clears the IDs and scans; stopPBeacon returns once
    // the scan has stopped, so the lists read afterwards are final.
    virtual void startPBeacon() = 0;
    virtual void stopPBeacon() = 0;
    // The scan's lists (BeaconLists): the IDs "|"-joined (none when nothing was accepted) and
    // the battery levels position for position ("" while never set).
    virtual std::optional<QString> sBeaconData() const = 0;
    virtual QString beaconBatteryValue() const = 0;
    virtual void setBeaconBatteryValue(const QString& value) = 0;
    virtual int beaconProximity() const = 0;
    virtual void setBeaconProximity(int proximity) = 0;
    // The beacon region's monitoring after a service start.
    virtual void startBeaconRegionForMonitoring() = 0;
    // What the screens make their own BLE managers from (they only watch the Bluetooth state);
    // null when the app has no BLE central.
    virtual std::shared_ptr<BleCentralFactory> bleCentralFactory() const = 0;

    // --- pending push message --------------------------------------------------------------------
    // The id, the data text (a fetched message's "^"-separated record) and the alert text of the
    // push message waiting to be routed; empty when none.
    virtual QString sPushMsgID() const = 0;
    virtual void setSPushMsgID(const QString& value) = 0;
    virtual QString sPushData() const = 0;
    virtual void setSPushData(const QString& value) = 0;
    virtual QString sPushMessage() const = 0;
    virtual void setSPushMessage(const QString& value) = 0;
};

// The installed delegate, or null. The installer keeps ownership and uninstalls (null) before it
// is destroyed.
AppDelegateInterface* appDelegate();
void setAppDelegate(AppDelegateInterface* delegate);

} // namespace hc
