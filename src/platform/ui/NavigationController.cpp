/*
 * Keeps child controllers in a stack of QPointers, so destroyed children drop out, and shows only
 * the top one's view, filling the container's view. Push and pop change the stack first and then
 * run transition(). That step installs the new top, brackets the change with appearance calls
 * while on screen, and slides or swaps the views. It leaves cleanup to a finish step. Popped
 * controllers are released in that finish step, or at once when the view was never loaded.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Animator.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace hc::ui {

namespace {
// Length of every push or pop slide.
constexpr double kSlideSeconds = 0.3;
}

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent)
{
    // A null root leaves the stack empty, and topViewController() then returns null.
    if (root) {
        root->adoptBy(this);
        m_stack.append(root);
    }
}

NavigationController::~NavigationController() = default;

void NavigationController::compact()
{
    // Drops entries whose controller has been destroyed, so the indexes used by the pop methods
    // count only live controllers.
    m_stack.removeAll(QPointer<ViewController>());
}

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> list;
    for (const auto& p : m_stack) {
        if (p)
            list.append(p);
    }
    return list;
}

ViewController* NavigationController::topViewController() const
{
    // Searches from the end because destroyed entries may still sit at the top until the next
    // compact().
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController* NavigationController::visibleViewController() const
{
    // Follows the chain of presented controllers to its last link; with none, this gives the
    // stack's top.
    ViewController* top = presentedViewController();
    if (!top)
        return topViewController();
    while (top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

QWidget* NavigationController::loadView()
{
    auto* view = new View;
    // Only the top controller's view is built and embedded here; lower ones are placed later by
    // install() when they become visible.
    view->resize(mainScreenBounds().size());
    if (ViewController* top = topViewController()) {
        QWidget* topView = top->view();
        topView->setParent(view);
        setFillsParent(topView);
        topView->show();
    }
    return view;
}

void NavigationController::install(ViewController* controller)
{
    QWidget* shown = controller->view();
    if (shown->parentWidget() != view())
        shown->setParent(view());
    setFillsParent(shown);
    shown->show();
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    compact();
    // Ignored for null, for a controller already on this stack, and for one that has a parent
    // container or a presenting controller.
    if (!controller || m_stack.contains(controller) || controller->parentViewController() ||
        controller->presentingViewController())
        return;
    ViewController* from = topViewController();
    controller->adoptBy(this);
    m_stack.append(controller);
    // Before the view is loaded, a push only updates the stack, and loadView() later shows the new
    // top.
    if (isViewLoaded())
        transition(from, controller, animated, true, {});
}

ViewController* NavigationController::popViewController(bool animated)
{
    compact();
    // At the root, or with an empty stack, nothing is popped.
    if (m_stack.size() <= 1)
        return nullptr;
    // Pops to the index just below the top; e.g. with [A, B, C], popTo(1) removes [C] and C is
    // returned.
    const QList<ViewController*> popped = popTo(m_stack.size() - 2, animated);
    return popped.isEmpty() ? nullptr : popped.last();
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    compact();
    return popTo(0, animated);
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    compact();
    const int index = m_stack.indexOf(controller);
    return index < 0 ? QList<ViewController*>() : popTo(index, animated);
}

QList<ViewController*> NavigationController::popTo(int index, bool animated)
{
    QList<ViewController*> removed;
    // An index outside the stack, or the top's own index, removes nothing.
    if (index < 0 || index >= m_stack.size() - 1)
        return removed;
    ViewController* from = topViewController();
    for (int i = index + 1; i < m_stack.size(); ++i)
        removed.append(m_stack.at(i));
    // The stack is truncated before the transition, so topViewController() already reports the new
    // top.
    m_stack.resize(index + 1);
    ViewController* to = topViewController();
    if (isViewLoaded()) {
        transition(from, to, animated, false, removed);
    } else {
        // With no view loaded there is nothing to animate, so removed controllers are released at
        // once.
        for (ViewController* c : removed)
            c->releaseFromContainer();
    }
    return removed;
}

void NavigationController::transition(ViewController* from, ViewController* to, bool animated, bool pushing,
                                      const QList<ViewController*>& removed)
{
    // Installs the destination first so that its view exists and is a child before either view is
    // moved.
    install(to);
    QWidget* toView = to->view();
    QWidget* fromView = from ? from->view() : nullptr;
    // Captured once so that the finish step ends exactly the appearance transitions begun here,
    // even if the container leaves the screen meanwhile.
    const bool onScreen = isOnScreen();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    // The finish step holds only QPointers, so a controller or container destroyed before it runs
    // is skipped.
    QPointer<NavigationController> self = this;
    QPointer<ViewController> fromP = from;
    QPointer<ViewController> toP = to;
    QList<QPointer<ViewController>> removedP(removed.cbegin(), removed.cend());
    auto finish = [self, fromP, toP, removedP, onScreen] {
        // The old view is hidden only if its controller has not become the top again before
        // finishing.
        if (fromP && self && self->topViewController() != fromP && fromP->m_view)
            fromP->m_view->hide();
        if (onScreen) {
            if (fromP)
                fromP->endAppearanceTransition();
            if (toP)
                toP->endAppearanceTransition();
        }
        // A removed controller is released only when it was not pushed back onto the stack, or
        // when the container itself is gone.
        for (const auto& c : removedP) {
            if (c && (!self || !self->m_stack.contains(c)))
                c->releaseFromContainer();
        }
    };
    const int width = view()->width();
    // Without a from view there is nothing to slide, so the first push falls through to the
    // immediate switch.
    if (animated && fromView) {
        if (pushing) {
            // On a push the new view starts just beyond the right edge and on top, then slides to
            // x 0; e.g. a width of 375 starts it at x 375.
            toView->move(width, 0);
            toView->raise();
            Animation(kSlideSeconds).position(toView, QPoint(0, 0)).start(std::move(finish));
        } else {
            // On a pop the destination waits underneath at x 0 while the old view is raised and
            // slides out to the right edge.
            toView->move(0, 0);
            fromView->raise();
            Animation(kSlideSeconds).position(fromView, QPoint(width, 0)).start(std::move(finish));
        }
    } else {
        toView->move(0, 0);
        toView->raise();
        if (fromView && fromView != toView)
            fromView->hide();
        // Even without animation the finish step runs on a later event-loop turn, so the
        // end-appearance calls and releases stay asynchronous.
        MainLoop::next(std::move(finish));
    }
}

void NavigationController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The container forwards its own appearance calls only to the top controller, installing its
    // view first.
    if (ViewController* top = topViewController()) {
        install(top);
        top->beginAppearanceTransition(true, animated);
    }
}

void NavigationController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (ViewController* top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}

} // namespace hc::ui
