#include "platform/ui/Window.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/ViewController.h"

#include <QEvent>
#include <QList>

namespace hc::ui {

namespace {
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
}

Window::~Window()
{
    windows().removeAll(QPointer<Window>(this));
    windows().removeAll(QPointer<Window>());
}

Window* Window::main()
{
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
    return QRect(QPoint(0, 0), Window::kDefaultSize);
}

void Window::setPhoneSize(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        size = kDefaultSize;
    setFixedSize(size);
}

void Window::setRootViewController(ViewController* controller)
{
    if (m_root == controller && m_shownRoot == controller)
        return;
    m_root = controller;
    QWidget* shown = controller ? controller->view() : nullptr; // may replace the root again
    if (m_root != controller)
        return;
    ViewController* old = m_shownRoot;
    m_shownRoot = controller;
    if (old == controller)
        return;
    if (shown) {
        shown->setParent(this);
        setFillsParent(shown);
        shown->show();
        shown->lower();
    }
    if (old && old->m_view && old->m_view->parentWidget() == this && !old->m_presenting) {
        old->m_view->hide();
        old->m_view->setParent(nullptr);
    }
    if (!m_keyAndVisible)
        return;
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
    case QEvent::WindowDeactivate:
        if (!m_deactivatedThisTurn) {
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
        if (m_deactivatedThisTurn && m_keyAndVisible) {
            m_deactivatedThisTurn = false;
            QPointer<Window> self(this);
            MainLoop::next(
                [self] {
                    if (self && self->isVisible() && !self->isMinimized() && !self->isActiveWindow())
                        self->activateWindow();
                },
                this);
        }
        break;
    default:
        break;
    }
    return View::event(event);
}

void Window::addSubview(QWidget* view)
{
    if (!view || view == this)
        return;
    // As on the phone, adding keeps a view hidden that was hidden on purpose.
    const bool hiddenOnPurpose = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (view->parentWidget() != this)
        view->setParent(this);
    if (fillsParent(view))
        view->setGeometry(rect());
    view->raise();
    if (!hiddenOnPurpose)
        view->show();
}

void Window::installPresentedView(QWidget* view)
{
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
    return m_root;
}
} // namespace hc::ui
