/*
 * Controls one screen. It builds its view lazily on the first view() call and tracks containment
 * through m_parent and modal stacking through the m_presenting/m_presented links. The viewWill/Did
 * appear and disappear hooks run through a four-state appearance machine, so each hook fires only
 * once per transition. present() stacks a screen above the topmost presented screen of the
 * outermost container. dismiss() unlinks everything above the host at once, then ends the
 * transitions, releases the screens it owns and calls done, either when the slide animation
 * finishes or on the next main-loop turn.
 */
#include "platform/ui/ViewController.h"

#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace hc::ui {

namespace {
constexpr double kModalSeconds = 0.3;
// The screen of a view; a view never outlives its screen (the screen deletes it).
constexpr char kScreenProperty[] = "hcViewController";
} // namespace

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // Unlinks this screen from the screen it presents and from the one presenting it, so neither
    // is left pointing at a destroyed controller.
    if (m_presenting && m_presenting->m_presented == this)
        m_presenting->m_presented = nullptr;
    if (m_presented && m_presented->m_presenting == this)
        m_presented->m_presenting = nullptr;
    // The view is not a QObject child of the controller, so it is deleted here explicitly.
    delete m_view.data();
}

QWidget* ViewController::view()
{
    // While loadView() runs, m_loading makes any nested view() call return null instead of
    // recursing.
    if (!m_view && !m_loading) {
        m_loading = true;
        QWidget* built = loadView();
        // An override that returns null falls back to the default white View.
        if (!built)
            built = ViewController::loadView();
        m_view = built;
        // Records this screen on its view, which is what ofView() reads.
        built->setProperty(kScreenProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        m_loading = false;
        // viewDidLoad runs after m_view is set and m_loading is cleared, so it may call view()
        // itself.
        viewDidLoad();
    }
    return m_view;
}

ViewController* ViewController::ofView(QWidget* view)
{
    return view ? qobject_cast<ViewController*>(view->property(kScreenProperty).value<QObject*>()) : nullptr;
}

QWidget* ViewController::loadView()
{
    auto* view = new View;
    view->setBackgroundColor(Qt::white);
    view->resize(mainScreenBounds().size());
    return view;
}

QString ViewController::className() const
{
    // Drops the namespace. For example, "a::b::Screen" gives "Screen".
    return QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1);
}

NavigationController* ViewController::navigationController() const
{
    // Walks containers only, not the presenting chain.
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

Window* ViewController::window() const
{
    // The lookup order is: the view's own top-level Window, then the container's window, then the
    // presenting screen's window, and finally Window::main().
    if (m_view) {
        if (auto* win = qobject_cast<Window*>(m_view->window()))
            return win;
    }
    if (m_parent)
        return m_parent->window();
    if (m_presenting)
        return m_presenting->window();
    return Window::main();
}

ViewController* ViewController::outermost()
{
    ViewController* host = this;
    while (host->m_parent)
        host = host->m_parent;
    return host;
}

void ViewController::adoptBy(ViewController* container)
{
    m_parent = container;
    // Takes QObject ownership only of an unowned screen. m_ownedByContainer records this, so
    // releaseFromContainer() deletes only screens taken over this way.
    if (!parent()) {
        setParent(container);
        m_ownedByContainer = true;
    }
}

void ViewController::releaseFromContainer()
{
    m_parent = nullptr;
    // The view is hidden and detached here but not deleted. The controller's destructor deletes it
    // later, if the controller is deleted.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
    if (m_ownedByContainer) {
        m_ownedByContainer = false;
        setParent(nullptr);
        deleteLater();
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    m_transitionAnimated = animated;
    if (appearing) {
        // A repeated begin in the same direction is ignored, while a begin in the opposite
        // direction is accepted even in the middle of a transition.
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        m_appearance = Appearance::Appearing;
        // Loads the view before viewWillAppear runs.
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
}

// An end without a pending begin does nothing. The animated flag passed on is the one from the
// last begin.
void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
}

void ViewController::present(ViewController* controller, bool animated, Completion done)
{
    // Refuses null, this screen itself, a screen that is already presented, and a screen inside a
    // container.
    if (!controller || controller == this || controller->m_presenting || controller->m_parent) {
        qCWarning(lcUi) << "present: the screen is already shown elsewhere";
        return;
    }
    // Example: container A presents B, and B presents C. A present() call on any child of A lands
    // on C, which becomes the presenter.
    ViewController* host = outermost();
    while (host->m_presented)
        host = host->m_presented;
    Window* win = host->window();
    if (!win) {
        qCWarning(lcUi) << "present: no window";
        return;
    }
    // Takes ownership only if the screen has no QObject parent, so releaseFromContainer() can
    // later delete it.
    if (!controller->parent()) {
        controller->setParent(host);
        controller->m_ownedByContainer = true;
    }
    host->m_presented = controller;
    controller->m_presenting = host;

    QWidget* shown = controller->view();
    win->installPresentedView(shown);
    // When the host is not on screen, neither side gets appearance callbacks.
    const bool onScreen = host->isOnScreen();
    if (onScreen) {
        host->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // QPointers let finish skip screens that were deleted during the slide.
    QPointer<ViewController> from = host;
    QPointer<ViewController> to = controller;
    auto finish = [from, to, onScreen, done = std::move(done)] {
        if (onScreen) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        if (done)
            done();
    };
    if (animated) {
        // The animated case starts the view just below the window and slides it up to the top.
        shown->move(0, win->height());
        Animation(kModalSeconds).position(shown, QPoint(0, 0)).start(std::move(finish));
    } else {
        MainLoop::next(std::move(finish));
    }
}

void ViewController::dismiss(bool animated, Completion done)
{
    ViewController* self = this;
    // Climbs through containers to the nearest screen that presents something or is itself
    // presented.
    while (!self->m_presented && !self->m_presenting && self->m_parent)
        self = self->m_parent;
    // A presenting screen dismisses what it presents; otherwise the screen's presenter becomes the
    // host. Example: A presents B, and B presents C. Calling dismiss on B presents nothing new, so
    // the host is A, the chain is [B, C] and the top is C.
    ViewController* host = self->m_presented ? self : self->m_presenting.data();
    if (!host) {
        if (done)
            MainLoop::next(std::move(done));
        return;
    }
    QList<QPointer<ViewController>> chain;
    for (ViewController* p = host->m_presented; p; p = p->m_presented)
        chain.append(p);
    ViewController* top = chain.last();
    // Only the topmost screen and the host get appearance transitions; screens in between get no
    // callbacks.
    const bool onScreen = top->isOnScreen();
    if (onScreen) {
        top->beginAppearanceTransition(false, animated);
        host->beginAppearanceTransition(true, animated);
    }
    // All links are cut at once, so a screen in the chain can be presented again before finish
    // runs. finish then skips that screen.
    host->m_presented = nullptr;
    for (const auto& p : chain) {
        p->m_presenting = nullptr;
        p->m_presented = nullptr;
    }
    QPointer<ViewController> to = host;
    QPointer<ViewController> from = top;
    auto finish = [chain, from, to, onScreen, done = std::move(done)] {
        if (onScreen) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        for (const auto& p : chain) {
            if (!p || p->m_presenting)
                continue; // gone, or presented again meanwhile
            p->releaseFromContainer();
        }
        if (done)
            done();
    };
    // The animation is used only if the top view exists and sits in a Window.
    QWidget* topView = top->m_view;
    Window* win = topView ? qobject_cast<Window*>(topView->window()) : nullptr;
    if (animated && topView && win) {
        Animation(kModalSeconds).position(topView, QPoint(0, win->height())).start(std::move(finish));
    } else {
        // Without animation, the top view is hidden at once, and the release waits for the next
        // main-loop turn.
        if (topView)
            topView->hide();
        MainLoop::next(std::move(finish));
    }
}

} // namespace hc::ui
