/*
 * Turns a desktop window's activation, minimise and restore events, and the application's quit,
 * into the five lifecycle callbacks on the observer. eventFilter maps Qt events to the input
 * methods, which move m_state through Launching, Active, Inactive, Background and Terminated. They
 * add any skipped callback and ignore repeats. A deactivation is deferred one event-loop turn and
 * cancelled when activation or a native-window change comes first. watch must be called for any
 * window event to arrive, and launchFinished gates the first activation.
 */
#include "app/AppLifecycle.h"

#include "platform/Log.h"
#include "platform/ui/MainLoop.h"

#include <QCoreApplication>
#include <QEvent>

namespace hc {

AppLifecycle::AppLifecycle(AppLifecycleObserver& observer, QObject* parent)
    : QObject(parent), m_observer(observer)
{
}

void AppLifecycle::watch(QWidget* window)
{
    // Watching another window drops the filter on the old one, so only one window drives the
    // state.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        // Recorded so WindowStateChange reacts only to real changes in minimised state.
        m_minimized = m_window->isMinimized();
    }
    // UniqueConnection keeps repeated watch calls from connecting aboutToQuit twice.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::aboutToQuit, Qt::UniqueConnection);
}

void AppLifecycle::launchFinished()
{
    if (m_launched)
        return;
    m_launched = true;
    if (m_window && m_window->isActiveWindow()) {
        // The guard covers destruction before the next turn; activity is checked again because the
        // window may lose it meanwhile.
        QPointer<AppLifecycle> self(this);
        ui::MainLoop::next(
            [self] {
                if (self && self->m_window && self->m_window->isActiveWindow())
                    self->windowActivated();
            },
            this);
    }
}

void AppLifecycle::windowActivated()
{
    switch (m_state) {
    case State::Launching:
        // Before launchFinished activation is ignored; after it, Launching goes to Active with no
        // enter-foreground callback.
        if (!m_launched)
            return;
        break;
    case State::Background:
        // Coming from the background, will enter foreground is supplied before did become active.
        m_state = State::Inactive;
        m_observer.applicationWillEnterForeground();
        break;
    case State::Inactive:
        break;
    case State::Active:
    case State::Terminated:
        return;
    }
    m_state = State::Active;
    m_observer.applicationDidBecomeActive();
}

void AppLifecycle::windowDeactivated()
{
    if (m_state != State::Active)
        return;
    m_state = State::Inactive;
    m_observer.applicationWillResignActive();
}

void AppLifecycle::focusLostWithTheNativeWindow()
{
    // Clearing the pending flag makes the deferred deactivation do nothing when it runs.
    m_nativeWindowRemade = false;
    m_deactivationPending = false;
    qCInfo(lcApp).noquote() << QStringLiteral("focus lost with the native window made anew: no resign");
}

void AppLifecycle::windowDeactivatedLater()
{
    // At most one deferred deactivation is queued at a time.
    if (m_deactivationPending)
        return;
    m_deactivationPending = true;
    QPointer<AppLifecycle> self(this);
    ui::MainLoop::next(
        [self] {
            // Activation or a native-window change in the same turn has cleared the flag,
            // cancelling this deactivation.
            if (!self || !self->m_deactivationPending)
                return;
            self->m_deactivationPending = false;
            self->windowDeactivated();
        },
        this);
}

void AppLifecycle::windowMinimized()
{
    // From Active, resign active comes first; from Launching or Inactive the state goes straight
    // to Background.
    switch (m_state) {
    case State::Active:
        m_state = State::Inactive;
        m_observer.applicationWillResignActive();
        break;
    case State::Launching:
    case State::Inactive:
        break;
    case State::Background:
    case State::Terminated:
        return;
    }
    m_state = State::Background;
    m_observer.applicationDidEnterBackground();
}

void AppLifecycle::windowRestored(bool windowIsActive)
{
    if (m_state != State::Background)
        return;
    m_state = State::Inactive;
    m_observer.applicationWillEnterForeground();
    if (windowIsActive)
        windowActivated();
}

void AppLifecycle::backgroundAndBack()
{
    // From Inactive, no resign is sent; from Active, the full sequence runs. The window's current
    // activity decides whether did become active follows.
    if (m_state == State::Launching || m_state == State::Background || m_state == State::Terminated)
        return;
    windowMinimized();
    windowRestored(m_window && m_window->isActiveWindow());
}

void AppLifecycle::aboutToQuit()
{
    if (m_state == State::Terminated)
        return;
    m_state = State::Terminated;
    m_observer.applicationWillTerminate();
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            m_nativeWindowRemade = false;
            m_deactivationPending = false;
            // Activating a minimised window is ignored; the restore path handles it.
            if (!m_window->isMinimized())
                windowActivated();
            break;
        case QEvent::WindowDeactivate:
            if (m_nativeWindowRemade)
                focusLostWithTheNativeWindow();
            else
                windowDeactivatedLater();
            break;
        case QEvent::WinIdChange:
            // A native-window change while a deactivation is pending cancels it; after launch, one
            // with none pending marks the next deactivation as not counting.
            if (m_deactivationPending) {
                focusLostWithTheNativeWindow();
            } else if (m_launched) {
                m_nativeWindowRemade = true;
            }
            break;
        case QEvent::WindowStateChange: {
            const bool minimized = m_window->isMinimized();
            if (minimized == m_minimized)
                break;
            m_minimized = minimized;
            if (minimized)
                windowMinimized();
            else
                windowRestored(m_window->isActiveWindow());
            break;
        }
        default:
            break;
        }
    }
    // Events are never consumed; each one continues to the base filter.
    return QObject::eventFilter(watched, event);
}

} // namespace hc
