#pragma once
// The app's one phone-sized window: 375 x 667 logical pixels by default (configurable), holding the
// root screen at the bottom, presented screens above it and window-level overlays, which are found
// again by their view tag. A view added later lies above the ones added before.
//
// Qt makes the native window anew when the first texture-based view (the web engine's) joins it;
// the old native window loses the focus with it, and without a window manager nothing gives the
// new one the focus back. So when the window loses the focus and its native window is made anew
// in the same turn of the event loop, the window asks for the focus again on the next turn.
#include "platform/ui/View.h"

#include <QPointer>
#include <QSize>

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

    void setPhoneSize(QSize size);
    QRect bounds() const { return rect(); }

    // Adds a view on top of everything on the window (or moves it there when it is already here).
    void addSubview(QWidget* view);
    void bringSubviewToFront(QWidget* view) { addSubview(view); }
    // Depth-first search over the window and everything on it, the window itself first.
    QWidget* viewWithTag(int tag) { return hc::ui::viewWithTag(this, tag); }

protected:
    bool event(QEvent* event) override;

private:
    friend class ViewController;
    void installPresentedView(QWidget* view);

    QPointer<ViewController> m_root;
    QPointer<ViewController> m_shownRoot;
    bool m_keyAndVisible = false;
    bool m_deactivatedThisTurn = false;
};

// The bounds of the main screen: the main window's, else the default phone size.
QRect mainScreenBounds();

} // namespace hc::ui
