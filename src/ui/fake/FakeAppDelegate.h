/*
 * Lets tests drive code that reaches the application through hc::appDelegate() without a real
 * window, timers or scanner. Tests fill the public pointer and value members before the code under
 * test runs, then read calls to check what was asked of the delegate and in what order. Getters
 * and setters share one member each, so a value stored by the code under test can be read back by
 * the test. Navigation and view members are QPointers, so a destroyed object reads as null instead
 * of dangling.
 */
#pragma once
// An application delegate for tests: answers the window, stacks and application state it is
// given, and records every other call as a line:
//   "textToSpeech <text>", "reStartCheckAppEnableTimer", "startReportTimer", "stopReportTimer",
//   "startCertificationTimer", "stopCertificationTimer", "showToastView <text>",
//   "showEmergencyNoticeView <code|-> <url> <YES|NO>", "moveToLogin", "moveToMain", "logout",
//   "terminateApp", "testUserCheck", "leftMenuToggle <YES|NO>", "stopProcessBeacon",
//   "startProcessLocation", "startPBeacon", "stopPBeacon", "startBeaconRegionForMonitoring".
// The scan's lists are the members beaconData and batteryValue; startPBeacon clears beaconData.
// bleCentralFactory() answers the member bleCentral (null unless set).
// install() makes it hc::appDelegate() until it is destroyed.
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"

#include <QPointer>
#include <QStringList>

namespace hc {

// Copying is deleted because an installed instance is registered by its own address as the global
// delegate.
class FakeAppDelegate : public AppDelegateInterface
{
public:
    FakeAppDelegate() = default;
    ~FakeAppDelegate() override;
    FakeAppDelegate(const FakeAppDelegate&) = delete;
    FakeAppDelegate& operator=(const FakeAppDelegate&) = delete;

    // Registration lasts until destruction; installing another fake replaces this one, which then
    // leaves the global alone when destroyed.
    void install() { setAppDelegate(this); }

    ui::Window* window() const override { return windowObject; }
    ui::NavigationController* mainNavigationController() const override { return mainNavigation; }
    ui::ViewController* mainViewController() const override { return mainScreen; }
    ui::NavigationController* loginNavigationController() const override { return loginNavigation; }
    ui::NavigationController* reportNavigationController() const override { return reportNavigation; }
    // Report and agree controllers have setters, so code under test can store one and the test can
    // read it back through the getter.
    void setReportNavigationController(ui::NavigationController* controller) override
    {
        reportNavigation = controller;
    }
    bool isActive() const override { return active; }
    bool isInBackground() const override { return background; }

    void moveToLogin() override { calls.append(QStringLiteral("moveToLogin")); }
    void moveToMain() override { calls.append(QStringLiteral("moveToMain")); }
    void logout() override { calls.append(QStringLiteral("logout")); }
    void terminateApp() override { calls.append(QStringLiteral("terminateApp")); }

    void reStartCheckAppEnableTimer() override { calls.append(QStringLiteral("reStartCheckAppEnableTimer")); }
    void startReportTimer() override { calls.append(QStringLiteral("startReportTimer")); }
    void stopReportTimer() override { calls.append(QStringLiteral("stopReportTimer")); }
    // The timer queries answer fixed values, never running and a count of 0, whatever start or
    // stop calls were recorded.
    bool isReportTimerRunning() const override { return false; }
    int reportTimerCnt() const override { return 0; }
    void startCertificationTimer() override { calls.append(QStringLiteral("startCertificationTimer")); }
    void stopCertificationTimer() override { calls.append(QStringLiteral("stopCertificationTimer")); }
    bool isCertificationTimerRunning() const override { return false; }
    int certificationButtonTimerCnt() const override { return 0; }

    void showToastView(const QString& text) override
    {
        calls.append(QStringLiteral("showToastView ") + text);
    }
    void showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                 bool exitYn) override;
    // Only recorded, without the active and setting checks of the real speech guide, so every call
    // shows up in calls.
    void textToSpeech(const QString& text) override { calls.append(QStringLiteral("textToSpeech ") + text); }

    void testUserCheck() override { calls.append(QStringLiteral("testUserCheck")); }
    // The flag is written YES or NO, matching the emergency-notice line.
    void leftMenuToggle(bool animated) override
    {
        calls.append(QStringLiteral("leftMenuToggle %1").arg(animated ? "YES" : "NO"));
    }
    ui::ViewController* leftMenuViewController() const override { return leftMenu; }
    ui::NavigationController* agreeNavigationController() const override { return agreeNavigation; }
    void setAgreeNavigationController(ui::NavigationController* controller) override
    {
        agreeNavigation = controller;
    }
    void stopProcessBeacon() override { calls.append(QStringLiteral("stopProcessBeacon")); }
    void startProcessLocation() override { calls.append(QStringLiteral("startProcessLocation")); }
    void startPBeacon() override
    {
        calls.append(QStringLiteral("startPBeacon"));
        // stopPBeacon leaves beaconData as it is, so a value a test sets after the start survives
        // the stop.
        beaconData.reset();
    }
    void stopPBeacon() override { calls.append(QStringLiteral("stopPBeacon")); }
    std::optional<QString> sBeaconData() const override { return beaconData; }
    QString beaconBatteryValue() const override { return batteryValue; }
    void setBeaconBatteryValue(const QString& value) override { batteryValue = value; }
    // Proximity and battery are plain stored values the code under test can set and read back.
    int beaconProximity() const override { return proximity; }
    void setBeaconProximity(int value) override { proximity = value; }
    std::shared_ptr<BleCentralFactory> bleCentralFactory() const override { return bleCentral; }
    void startBeaconRegionForMonitoring() override
    {
        calls.append(QStringLiteral("startBeaconRegionForMonitoring"));
    }
    // Push fields are plain strings, empty until set.
    QString sPushMsgID() const override { return pushMsgID; }
    void setSPushMsgID(const QString& value) override { pushMsgID = value; }
    QString sPushData() const override { return pushData; }
    void setSPushData(const QString& value) override { pushData = value; }
    QString sPushMessage() const override { return pushMessage; }
    void setSPushMessage(const QString& value) override { pushMessage = value; }

    // The calls whose line starts with prefix.
    QStringList callsStartingWith(const QString& prefix) const;

    // The public members are the fake's state: tests set them before the code under test runs.
    QPointer<ui::Window> windowObject;
    QPointer<ui::NavigationController> mainNavigation;
    QPointer<ui::ViewController> mainScreen;
    QPointer<ui::NavigationController> loginNavigation;
    QPointer<ui::NavigationController> reportNavigation;
    QPointer<ui::NavigationController> agreeNavigation;
    QPointer<ui::ViewController> leftMenu;
    QString pushMsgID;
    QString pushData;
    QString pushMessage;
    // Unset means no scan result yet.
    std::optional<QString> beaconData;
    QString batteryValue;
    int proximity = 0;
    std::shared_ptr<BleCentralFactory> bleCentral;
    // The defaults make the app look active and in the foreground, so calls gated on either go
    // ahead unless a test flips them.
    bool active = true;
    bool background = false;
    // Lines are appended in call order and never cleared by the fake itself.
    QStringList calls;
};

} // namespace hc
