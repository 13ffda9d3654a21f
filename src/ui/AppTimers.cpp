/*
 * Runs the idle, report and certification countdowns on repeating one-second timers from the timer
 * service. Each start method makes its timer only when none exists and then resets the count, so a
 * repeated start restarts the countdown but not the timer's phase. Ticks decrement first and then
 * act on the new count. The idle tick may stop its own timer and raise an alert whose button
 * either restarts the idle countdown or ends the app. Tick and popup callbacks check a weak copy
 * of m_alive, so work that arrives after this object is destroyed is dropped.
 */
#include "ui/AppTimers.h"

#include "platform/Log.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

#include <QPointer>

namespace hc {

namespace {
const QString kAlertTitle = QStringLiteral("알림");

// False both when the member is empty (never started or already dropped) and when the timer exists
// but has stopped.
bool running(const std::unique_ptr<ui::RepeatingTimer>& timer)
{
    return timer && timer->isActive();
}

// Stops the timer and lets it go: the member is none at once, the object itself is destroyed on
// the next turn of the event loop (a tick may stop its own timer).
void dropTimer(std::unique_ptr<ui::RepeatingTimer>& timer)
{
    if (!timer)
        return;
    timer->stop();
    std::shared_ptr<ui::RepeatingTimer> dropped(std::move(timer));
    // The shared pointer lives only in the posted lambda, so the timer is destroyed when that
    // lambda is released after the current tick has returned; deleting it here could free a timer
    // that is still inside its own callback.
    ui::MainLoop::next([dropped] {});
}
} // namespace

AppTimers::AppTimers(AppDelegateInterface& delegate) : m_delegate(delegate), m_alive(std::make_shared<int>(0))
{
}

AppTimers::~AppTimers() = default;

// --- idle timer ----------------------------------------------------------------------------------

void AppTimers::reStartCheckAppEnableTimer()
{
    if (!m_timer) {
        std::weak_ptr<int> alive = m_alive;
        // A timer that already exists is kept, and a restart only sets the count, so the next tick
        // may come sooner than one second after the restart.
        m_timer = ui::Services::timers().startRepeating(1.0, [this, alive] {
            if (!alive.expired())
                checkAppEnableTimer();
        });
    }
    m_timerCnt = kIdleSeconds;
}

bool AppTimers::isIdleTimerRunning() const
{
    return running(m_timer);
}

void AppTimers::checkAppEnableTimer()
{
    --m_timerCnt;
    // The end is taken at -1, not 0, so the tick that reaches 0 passes without action.
    if (m_timerCnt < 0) {
        // The timer is dropped before the alert or the exit, so no ticks arrive while the alert
        // waits; only a restart makes a new one.
        dropTimer(m_timer);
        if (m_delegate.isInBackground()) {
            qCInfo(lcApp) << "idle time ran out in the background: the app ends";
            ui::AppControl& control = ui::Services::appControl();
            control.suspend();
            control.block(1.0);
            control.exit(0);
            return;
        }
        showIdleAlert(kIdleExitText, QStringLiteral("확인"), true);
        return;
    }
    // Equality fires the warning once per countdown; a background tick at exactly 60 passes it by,
    // and that countdown then gives no warning.
    if (m_timerCnt == kIdleWarningSeconds && !m_delegate.isInBackground())
        showIdleAlert(kIdleWarningText, QStringLiteral("취소"), false);
}

QVTBaseViewController* AppTimers::rootTopScreen(AppDelegateInterface& delegate)
{
    ui::Window* window = delegate.window();
    if (!window)
        return nullptr;
    ui::ViewController* root = window->rootViewController();
    // A navigation root is looked through to its top screen; any other root is tested as it is,
    // and qobject_cast yields null when it is not an app screen.
    if (auto* nav = qobject_cast<ui::NavigationController*>(root))
        root = nav->topViewController();
    return qobject_cast<QVTBaseViewController*>(root);
}

void AppTimers::showIdleAlert(const QString& message, const QString& button, bool exitOnPress)
{
    std::weak_ptr<int> alive = m_alive;
    AppDelegateInterface* delegate = &m_delegate;
    if (QVTBaseViewController* screen = rootTopScreen(m_delegate)) {
        // The screen may be gone when the button is pressed; the QPointer then reads null and the
        // exit is skipped.
        QPointer<QVTBaseViewController> guard = screen;
        QVTPopupView* popup = screen->showAlertWithTitle(kAlertTitle, message, {button});
        // The exit path reaches the screen through guard, while the cancel path restarts the idle
        // countdown only while this object still lives.
        popup->open([this, alive, guard, exitOnPress](int) {
            if (exitOnPress) {
                if (guard)
                    guard->terminateApp();
            } else if (!alive.expired()) {
                reStartCheckAppEnableTimer();
            }
        });
        return;
    }
    // No screen of the app at the root (only while starting up): the alert goes on the window.
    ui::Window* window = m_delegate.window();
    if (!window)
        return;
    // With no parent, the popup is handed to the window directly; this branch ends the app through
    // the delegate pointer because no app screen exists to call terminateApp() on.
    auto* popup = new QVTPopupView(kAlertTitle, message, QString(), {button}, nullptr);
    QVTPopupView::presentOnWindow(window, popup);
    popup->open([this, alive, delegate, exitOnPress](int) {
        // One alive check covers both outcomes here, since both go through this object or its
        // delegate pointer.
        if (alive.expired())
            return;
        if (exitOnPress)
            delegate->terminateApp();
        else
            reStartCheckAppEnableTimer();
    });
}

// --- report and certification timers -------------------------------------------------------------

void AppTimers::startReportTimer()
{
    if (!m_reportTimer) {
        std::weak_ptr<int> alive = m_alive;
        // Same pattern as the idle timer: a report timer that is already running keeps its phase,
        // and only its count goes back to 600.
        m_reportTimer = ui::Services::timers().startRepeating(1.0, [this, alive] {
            if (!alive.expired())
                checkReportTimer();
        });
    }
    m_reportTimerCnt = kReportSeconds;
}

void AppTimers::stopReportTimer()
{
    dropTimer(m_reportTimer);
}

void AppTimers::checkReportTimer()
{
    // Listeners that read reportTimerCnt() on the notice see the decremented value: 599 on the
    // first tick, 0 on the 600th, which is the last tick before the stop.
    --m_reportTimerCnt;
    ui::Services::notifications().post(kReportTimeTic);
    if (m_reportTimerCnt <= 0)
        stopReportTimer();
}

bool AppTimers::isReportTimerRunning() const
{
    return running(m_reportTimer);
}

void AppTimers::startCertificationTimer()
{
    if (!m_certificationButtonTimer) {
        std::weak_ptr<int> alive = m_alive;
        m_certificationButtonTimer = ui::Services::timers().startRepeating(1.0, [this, alive] {
            if (!alive.expired())
                checkCertificationTimer();
        });
    }
    m_certificationButtonTimerCnt = kCertificationSeconds;
}

void AppTimers::stopCertificationTimer()
{
    dropTimer(m_certificationButtonTimer);
}

void AppTimers::checkCertificationTimer()
{
    --m_certificationButtonTimerCnt;
    // Same order as the report tick: after 300 ticks the count is 0, the last notice is posted and
    // the timer is dropped.
    ui::Services::notifications().post(kCertificationTimeTic);
    if (m_certificationButtonTimerCnt <= 0)
        stopCertificationTimer();
}

bool AppTimers::isCertificationTimerRunning() const
{
    return running(m_certificationButtonTimer);
}

} // namespace hc
