/*
 * Implements the phone-sized top-level window. A process-wide list of live windows lets main()
 * return the first one. The root screen's view is swapped in at the bottom of the window's
 * children. The root's appearance calls run "will" at once and "did" on the next loop turn, and
 * only after makeKeyAndVisible(). Event handling asks for the focus again when the native window
 * is remade around a deactivation. Escape, whether from the shortcut or a plain key press, goes to
 * the front screen unless a full-window view covers it, and a close goes ahead only after the
 * close guard allows it.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QShortcut>

namespace hc::ui {

namespace {
// Every constructed Window is appended here; an entry turns null once its window is destroyed.
QList<QPointer<Window>>& windows()
{
    static QList<QPointer<Window>> list;
    return list;
}
} // namespace

Window::Window(QSize size, QWidget* parent) : View(parent)
{
    installApplicationFont();
    setBackgroundColor(Qt::white);
    setFont(systemFont(16));
    setPhoneSize(size);
    windows().append(this);
    // A shortcut, so that the key reaches the window also from a widget that takes every key
    // press for itself without giving it back (the web engine's view), unless that widget claims
    // the key first (it accepts the shortcut override).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(false);
    connect(escape, &QShortcut::activated, this, [this] { escapeToFrontScreen(); });
}

Window::~Window()
{
    windows().removeAll(QPointer<Window>(this));
    // Also drops entries of windows already gone, so the list does not keep growing with dead
    // pointers.
    windows().removeAll(QPointer<Window>());
}

Window* Window::main()
{
    // Skips dead entries, so the first live window in construction order wins.
    for (const auto& w : windows()) {
        if (w)
            return w;
    }
    return nullptr;
}

QRect mainScreenBounds()
{
    if (Window* w = Window::main())
        return w->bounds();
    // With no window yet, the bounds are the origin plus kDefaultSize, 375 x 667.
    return QRect(QPoint(0, 0), Window::kDefaultSize);
}

void Window::setPhoneSize(QSize size)
{
    // An invalid or empty size such as 0 x 0 or -1 x 5 falls back to kDefaultSize before the
    // window is fixed to it.
    if (!size.isValid() || size.isEmpty())
        size = kDefaultSize;
    setFixedSize(size);
}

void Window::setRootViewController(ViewController* controller)
{
    // Returns early only when the root is both requested and already shown; a root set during a
    // load but not yet shown still goes through.
    if (m_root == controller && m_shownRoot == controller)
        return;
    m_root = controller;
    // view() may run loadView() and viewDidLoad(), which can call this method again; the check
    // below abandons this call if the root changed meanwhile, leaving the nested call to finish.
    QWidget* shown = controller ? controller->view() : nullptr; // may replace the root again
    if (m_root != controller)
        return;
    ViewController* old = m_shownRoot;
    m_shownRoot = controller;
    // A nested call may already have shown this controller, leaving nothing to swap.
    if (old == controller)
        return;
    if (shown) {
        shown->setParent(this);
        setFillsParent(shown);
        shown->show();
        // lower() keeps the root view beneath the presented screens and overlays already on the
        // window.
        shown->lower();
    }
    // The old root's view is detached only while it is still a direct child here and the old root
    // is not presented by another screen.
    if (old && old->m_view && old->m_view->parentWidget() == this && !old->m_presenting) {
        old->m_view->hide();
        old->m_view->setParent(nullptr);
    }
    // Before makeKeyAndVisible() no appearance calls are made; that method starts the shown root's
    // appearance later.
    if (!m_keyAndVisible)
        return;
    // Disappearing "will" first, then appearing "will", both unanimated; the "did" calls run next
    // turn through guarded pointers, so a controller deleted meanwhile is skipped.
    if (old)
        old->beginAppearanceTransition(false, false);
    if (controller)
        controller->beginAppearanceTransition(true, false);
    QPointer<ViewController> from = old;
    QPointer<ViewController> to = controller;
    MainLoop::next([from, to] {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    });
}

void Window::makeKeyAndVisible()
{
    // show() and activateWindow() run on every call, but the appearance transition runs only on
    // the first.
    show();
    activateWindow();
    if (m_keyAndVisible)
        return;
    m_keyAndVisible = true;
    if (ViewController* root = m_shownRoot) {
        root->beginAppearanceTransition(true, false);
        QPointer<ViewController> to = root;
        MainLoop::next([to] {
            if (to)
                to->endAppearanceTransition();
        });
    }
}

bool Window::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // An activation means any remade native window got the focus, so nothing is left to
        // repair.
        m_nativeWindowRemade = false;
        break;
    case QEvent::WindowDeactivate:
        // The remake was seen first and the loss of focus comes afterwards.
        if (m_nativeWindowRemade && m_keyAndVisible) {
            // The focus went with the native window made anew (the platform may report it a
            // little later): ask for it again.
            m_nativeWindowRemade = false;
            askForFocusOnNextTurn();
        } else if (!m_deactivatedThisTurn) {
            m_deactivatedThisTurn = true;
            QPointer<Window> self(this);
            MainLoop::next(
                [self] {
                    if (self)
                        self->m_deactivatedThisTurn = false;
                },
                this);
        }
        break;
    case QEvent::WinIdChange:
        // Deactivation and remake in the same turn: ask for the focus. Otherwise the remake is
        // remembered until the next activation or deactivation.
        if (m_deactivatedThisTurn && m_keyAndVisible) {
            m_deactivatedThisTurn = false;
            askForFocusOnNextTurn();
        } else if (m_keyAndVisible) {
            m_nativeWindowRemade = true;
        }
        break;
    default:
        break;
    }
    // The event always goes on to View; the cases above only set flags and schedule work.
    return View::event(event);
}

void Window::askForFocusOnNextTurn()
{
    QPointer<Window> self(this);
    MainLoop::next(
        [self] {
            // Checked again on the next turn: a window destroyed, hidden, minimised or already
            // active is left alone.
            if (self && self->isVisible() && !self->isMinimized() && !self->isActiveWindow())
                self->activateWindow();
        },
        this);
}

ViewController* Window::frontScreen() const
{
    // Walks down through presented screens and navigation stack tops until neither applies; a
    // stack whose top presented a modal ends at the modal, or at its own stack top.
    ViewController* screen = m_shownRoot;
    while (screen) {
        if (ViewController* presented = screen->presentedViewController())
            screen = presented;
        else if (auto* stack = qobject_cast<NavigationController*>(screen);
                 stack && stack->topViewController())
            screen = stack->topViewController();
        else
            break;
    }
    return screen;
}

bool Window::isCovered(QWidget* view) const
{
    // Climbs to the ancestor that is a direct child of this window; raise() and lower() reorder
    // children(), so later entries lie above.
    while (view && view->parentWidget() != this)
        view = view->parentWidget();
    if (!view)
        return true; // not shown in this window
    const QObjectList& siblings = children();
    for (qsizetype i = siblings.indexOf(view) + 1; i < siblings.size(); ++i) {
        auto* above = qobject_cast<QWidget*>(siblings.at(i));
        // A sibling counts only when it is a visible child widget whose geometry holds the whole
        // window rect.
        if (above && !above->isWindow() && above->isVisible() && above->geometry().contains(rect()))
            return true;
    }
    return false;
}

QWidget* Window::topCoveringView() const
{
    const QObjectList& views = children();
    // Scans from the topmost child down.
    for (qsizetype i = views.size() - 1; i >= 0; --i) {
        auto* view = qobject_cast<QWidget*>(views.at(i));
        if (view && !view->isWindow() && view->isVisible() && view->geometry().contains(rect()))
            return view;
    }
    return nullptr;
}

bool Window::escapeToFrontScreen()
{
    ViewController* screen = frontScreen();
    // When a full-window view lies above the front screen, the key goes to that view's screen
    // instead, or nowhere when ofView() finds none.
    if (screen && screen->isViewLoaded() && isCovered(screen->view()))
        screen = ViewController::ofView(topCoveringView());
    // False when no screen took the key, so keyPressEvent passes it on.
    return screen && screen->escapePressed();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // Escape from a widget that claimed the shortcut override and then left the key press alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() &&
        escapeToFrontScreen()) {
        event->accept();
        return;
    }
    // Keys the screens did not handle go on to View.
    View::keyPressEvent(event);
}

void Window::closeEvent(QCloseEvent* event)
{
    // The guard is asked on each close attempt; closeNow sets m_closeConfirmed and calls close()
    // again, which then skips the guard.
    if (!m_closeConfirmed && m_closeGuard) {
        QPointer<Window> self(this);
        // The callback holds a QPointer, so a closeNow called after the window is gone does
        // nothing.
        const bool held = m_closeGuard([self] {
            if (!self)
                return;
            self->m_closeConfirmed = true;
            self->close();
        });
        if (held) {
            event->ignore();
            return;
        }
    }
    // Reset so that the next close asks the guard again; this is also reached when the guard
    // answers false.
    m_closeConfirmed = false;
    View::closeEvent(event);
}

void Window::addSubview(QWidget* view)
{
    if (!view || view == this)
        return;
    // As on the phone, adding keeps a view hidden that was hidden on purpose.
    const bool hiddenOnPurpose = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Reparents only when needed, so an existing child keeps its state.
    if (view->parentWidget() != this)
        view->setParent(this);
    // Views marked to fill their parent get the window's rect on every add.
    if (fillsParent(view))
        view->setGeometry(rect());
    // raise() also moves a view already on the window to the top, which bringSubviewToFront relies
    // on.
    view->raise();
    if (!hiddenOnPurpose)
        view->show();
}

void Window::installPresentedView(QWidget* view)
{
    // A presented view always fills the window from the origin and sits above everything added
    // before.
    view->setParent(this);
    setFillsParent(view);
    view->move(0, 0);
    view->raise();
    view->show();
}

} // namespace hc::ui

namespace hc::ui {
ViewController* Window::rootViewController() const
{
    // The requested root, which can differ from the shown one while a new root's view is loading.
    return m_root;
}
} // namespace hc::ui
