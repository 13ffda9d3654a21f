/*
 * Keeps one instance of each platform service in a function-local static Registry. Each getter
 * goes through obtain(), which builds the desktop default when the slot is empty and otherwise
 * returns what a setter installed. A setter replaces the slot and destroys whatever it held, so a
 * reference returned by a getter stays valid only until that slot is set again or reset() runs.
 * The first registry() call that finds an application object registers reset() as a Qt post
 * routine, so the services are destroyed along with the application rather than at static
 * destruction.
 */
#include "platform/ui/Services.h"

#include "platform/ui/AccessibilityService.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/QrScanner.h"
#include "platform/ui/SpeechService.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/WebView.h"

#include <QCoreApplication>

namespace hc::ui {

namespace {
// One owning slot per service. An empty slot means the matching getter builds its default on the
// next call.
struct Registry
{
    std::unique_ptr<TimerService> timers;
    std::unique_ptr<NotificationCenter> notifications;
    std::unique_ptr<KeyboardService> keyboard;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<AppControl> appControl;
    std::unique_ptr<SpeechService> speech;
    std::unique_ptr<WebViewFactory> webViews;
    std::unique_ptr<QrScannerFactory> qrScanners;
};

Registry& registry()
{
    static Registry r;
    // Registration happens at most once, and only after a QCoreApplication exists. Until then,
    // each registry() call checks again.
    static bool cleanupAdded = false;
    if (!cleanupAdded && QCoreApplication::instance()) {
        cleanupAdded = true;
        qAddPostRoutine([] { Services::reset(); });
    }
    return r;
}

// Base is the slot's interface and Default is the concrete class built for an empty slot. Passing
// null to a setter empties the slot, so the next getter builds the default again.
template <class Base, class Default> Base& obtain(std::unique_ptr<Base>& slot)
{
    if (!slot)
        slot = std::make_unique<Default>();
    return *slot;
}
} // namespace

TimerService& Services::timers()
{
    return obtain<TimerService, QtTimerService>(registry().timers);
}
NotificationCenter& Services::notifications()
{
    return obtain<NotificationCenter, NotificationCenter>(registry().notifications);
}
KeyboardService& Services::keyboard()
{
    return obtain<KeyboardService, DesktopKeyboardService>(registry().keyboard);
}
AccessibilityService& Services::accessibility()
{
    return obtain<AccessibilityService, QtAccessibilityService>(registry().accessibility);
}
AppControl& Services::appControl()
{
    return obtain<AppControl, DesktopAppControl>(registry().appControl);
}
SpeechService& Services::speech()
{
    return obtain<SpeechService, SilentSpeechService>(registry().speech);
}
WebViewFactory& Services::webViews()
{
    return obtain<WebViewFactory, LazyWebViewFactory>(registry().webViews);
}

QrScannerFactory& Services::qrScanners()
{
    return obtain<QrScannerFactory, NoCameraQrScannerFactory>(registry().qrScanners);
}

void Services::setTimers(std::unique_ptr<TimerService> s)
{
    registry().timers = std::move(s);
}
void Services::setNotifications(std::unique_ptr<NotificationCenter> s)
{
    registry().notifications = std::move(s);
}
void Services::setKeyboard(std::unique_ptr<KeyboardService> s)
{
    registry().keyboard = std::move(s);
}
void Services::setAccessibility(std::unique_ptr<AccessibilityService> s)
{
    registry().accessibility = std::move(s);
}
void Services::setAppControl(std::unique_ptr<AppControl> s)
{
    registry().appControl = std::move(s);
}
void Services::setSpeech(std::unique_ptr<SpeechService> s)
{
    registry().speech = std::move(s);
}
void Services::setWebViews(std::unique_ptr<WebViewFactory> s)
{
    registry().webViews = std::move(s);
}

void Services::setQrScanners(std::unique_ptr<QrScannerFactory> s)
{
    registry().qrScanners = std::move(s);
}

// Slots are emptied in the reverse of Registry's declaration order, the same order the Registry
// destructor would use. The static Registry itself survives, so any later getter call rebuilds its
// service.
void Services::reset()
{
    Registry& r = registry();
    r.qrScanners.reset();
    r.webViews.reset();
    r.speech.reset();
    r.appControl.reset();
    r.accessibility.reset();
    r.keyboard.reset();
    r.notifications.reset();
    r.timers.reset();
}

} // namespace hc::ui
