#pragma once
// The app's one phone-sized window: 375 x 667 logical pixels by default (configurable), holding the
// root screen at the bottom, presented screens above it and window-level overlays, which are found
// again by their view tag. A view added later lies above the ones added before.
//
// Qt makes the native window anew when the first texture-based view (the web engine's) joins it;
// the old native window loses the focus with it, and without a window manager nothing gives the
// new one the focus back. So when the window loses the focus and its native window is made anew
// in the same turn of the event loop, or loses it later while the native window made anew has not
// had the focus yet (X11 reports the loss a little later), the window asks for the focus again on
// the next turn. The app's lifecycle does not count that loss as the app resigning (AppLifecycle).
//
// The Escape key (a shortcut of the window: unless the widget with the focus claims the key by
// accepting the shortcut override, the key goes to the window also from a widget that keeps every
// key press, such as a web page's view) goes to the front screen: the root
// screen, or the screen presented on top, and within a navigation stack its top screen
// (ViewController::escapePressed()), but only while no view added to the window above that screen
// covers the whole window (an alert's or the indicator's backdrop, the dimmed view, the side menu).
// While such views cover it, the key goes to the topmost of them when that view is a screen's view
// (the side menu's), else nowhere.
//
// Closing the window (its close button, or close()) first asks the close guard, when one is set:
// a guard that answers true holds the close (the window stays) and calls closeNow() later to
// close after all, for example once the user confirmed.
#include "platform/ui/View.h"

#include <QPointer>
#include <QSize>

#include <functional>

namespace hc::ui {

class ViewController;

class Window : public View
{
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{375, 667};

    explicit Window(QSize size = kDefaultSize, QWidget* parent = nullptr);
    ~Window() override;

    // The first window still alive (the app's "key window").
    static Window* main();

    ViewController* rootViewController() const;
    // The root pointer is set before the new root's view loads, so code run while it loads sees
    // the new root (and may replace it again). The window does not own its root screen.
    void setRootViewController(ViewController* controller);

    void makeKeyAndVisible();
    bool isKeyAndVisible() const { return m_keyAndVisible; }

    using CloseNow = std::function<void()>;
    using CloseGuard = std::function<bool(CloseNow closeNow)>;
    void setCloseGuard(CloseGuard guard) { m_closeGuard = std::move(guard); }

    // The screen that the Escape key goes to (see above), or null.
    ViewController* frontScreen() const;

    void setPhoneSize(QSize size);
    QRect bounds() const { return rect(); }

    // Adds a view on top of everything on the window (or moves it there when it is already here).
    void addSubview(QWidget* view);
    void bringSubviewToFront(QWidget* view) { addSubview(view); }
    // Depth-first search over the window and everything on it, the window itself first.
    QWidget* viewWithTag(int tag) { return hc::ui::viewWithTag(this, tag); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ViewController;
    void installPresentedView(QWidget* view);
    void askForFocusOnNextTurn();
    // Whether a visible view lying above view's window-level view covers the whole window.
    bool isCovered(QWidget* view) const;
    // The topmost visible view added to the window that covers the whole window, or null.
    QWidget* topCoveringView() const;
    // The Escape key: gives it to the screen it goes to (see above); true when that screen acted.
    bool escapeToFrontScreen();

    QPointer<ViewController> m_root;
    QPointer<ViewController> m_shownRoot;
    CloseGuard m_closeGuard;
    bool m_closeConfirmed = false;
    bool m_keyAndVisible = false;
    bool m_deactivatedThisTurn = false;
    bool m_nativeWindowRemade = false; // made anew while shown, no activation since
};

// The bounds of the main screen: the main window's, else the default phone size.
QRect mainScreenBounds();

} // namespace hc::ui
