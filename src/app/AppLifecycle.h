#pragma once
// The app's five lifecycle callbacks, synthesised from what a desktop window does:
//
//   window loses activation        -> will resign active
//   window minimised               -> (will resign active, when still active) did enter background
//   window restored from minimised -> will enter foreground (then did become active once the
//                                     window is active)
//   window gains activation        -> (will enter foreground, when in the background) did become
//                                     active
//   application about to quit      -> will terminate
//
// The callbacks always come in the order resign active, enter background, enter foreground, become
// active; a step the window skipped is supplied, and a repeated event gives no second callback.
//
// Losing the activation because the window's native window was made anew (Qt does so when the
// first web view joins the window, see ui::Window) is no resign: the window asks for the focus
// again. So the window's deactivation counts on the next turn of the event loop, unless its native
// window was made anew in that turn, and a deactivation while the native window made anew has not
// been activated yet (X11 reports the loss of the old one a little later) does not count either.
// Without this the guard screen would come up in the middle of a login and take the role chooser
// with it.
// The first "did become active" comes with the window's first activation after launchFinished().
//
// Where the app sends itself to the background but its window stays (nothing could give a
// minimised window back, see ui::AppControl::suspend), backgroundAndBack() passes through the
// background and returns at once, as a phone app whose user comes back to it: resign active, did
// enter background, will enter foreground, then did become active while the window is active (else
// at its next activation).
//
// Tests drive the driver through its inputs (or the observer directly) instead of a real window.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace hc {

class AppLifecycleObserver
{
public:
    virtual ~AppLifecycleObserver() = default;
    virtual void applicationWillResignActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationWillTerminate() = 0;
};

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Launching, Active, Inactive, Background, Terminated };

    explicit AppLifecycle(AppLifecycleObserver& observer, QObject* parent = nullptr);

    // Follows the window's activation and minimised state (an event filter on it) and the
    // application's aboutToQuit.
    void watch(QWidget* window);

    // Launch has finished: the window's activation from now on makes the app active; when the
    // window is already active, the app becomes active on the next turn of the event loop.
    void launchFinished();

    // Inputs (the window's events; tests call them directly).
    void windowActivated();
    void windowDeactivated();
    void windowMinimized();
    void windowRestored(bool windowIsActive);
    void aboutToQuit();
    // The app went to the background in place and is back (see above); nothing before the launch
    // has finished, after termination or while the window is minimised.
    void backgroundAndBack();

    State state() const { return m_state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppLifecycleObserver& m_observer;
    QPointer<QWidget> m_window;
    State m_state = State::Launching;
    void windowDeactivatedLater();
    void focusLostWithTheNativeWindow();

    bool m_launched = false;
    bool m_minimized = false;
    bool m_nativeWindowRemade = false; // made anew, no activation since
    bool m_deactivationPending = false;
};

} // namespace hc
