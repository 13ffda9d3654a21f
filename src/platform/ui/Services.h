#pragma once
// The platform services of the screens, one instance each, replaceable (tests install fakes before
// building screens). Each service is made on first use with its desktop default:
// QtTimerService, a NotificationCenter, DesktopKeyboardService, QtAccessibilityService,
// DesktopAppControl, SilentSpeechService, LazyWebViewFactory (the web engine module beside the
// app; when it cannot be loaded, web pages fail to load) and NoCameraQrScannerFactory (the app
// installs its camera or device-profile scanner). No default is a fake. Main thread only.
// All services are dropped when the application object is destroyed.
#include <memory>

namespace hc::ui {

class AccessibilityService;
class AppControl;
class KeyboardService;
class NotificationCenter;
class QrScannerFactory;
class SpeechService;
class TimerService;
class WebViewFactory;

class Services
{
public:
    static TimerService& timers();
    static NotificationCenter& notifications();
    static KeyboardService& keyboard();
    static AccessibilityService& accessibility();
    static AppControl& appControl();
    static SpeechService& speech();
    static WebViewFactory& webViews();
    static QrScannerFactory& qrScanners();

    static void setTimers(std::unique_ptr<TimerService> service);
    static void setNotifications(std::unique_ptr<NotificationCenter> service);
    static void setKeyboard(std::unique_ptr<KeyboardService> service);
    static void setAccessibility(std::unique_ptr<AccessibilityService> service);
    static void setAppControl(std::unique_ptr<AppControl> service);
    static void setSpeech(std::unique_ptr<SpeechService> service);
    static void setWebViews(std::unique_ptr<WebViewFactory> service);
    static void setQrScanners(std::unique_ptr<QrScannerFactory> service);

    // Drops every service; the next use makes the defaults again.
    static void reset();
};

} // namespace hc::ui
