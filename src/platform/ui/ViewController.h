#pragma once
// A screen: a controller with a lazily built view and the appearance calls that screens rely on.
//
// - view() builds the view on first use (loadView(), then viewDidLoad()).
// - Appearance calls come from the containers (Window, NavigationController, presentation) in this
//   order: the disappearing screen's viewWillDisappear, the appearing screen's viewWillAppear, then
//   after the transition viewDidDisappear and viewDidAppear. The "will" calls are made at once; the
//   "did" calls and the completions always run on a later turn of the event loop, also without
//   animation.
// - Subclasses that override a lifecycle step call the base class's version first.
//
// Ownership: a container (navigation stack, presenter) takes a controller that has no QObject parent
// as its own and deletes it later when it pops or dismisses it. A controller with a parent of its
// own is never deleted by a container.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace hc::ui {

class NavigationController;
class Window;

class ViewController : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void()>;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // The screen whose view is view, or null.
    static ViewController* ofView(QWidget* view);

    // The class name, for logs and the name comparisons of the screens.
    QString className() const;
    // The class itself, not a subclass.
    template <class T> bool isExactly() const { return metaObject() == &T::staticMetaObject; }

    ViewController* parentViewController() const { return m_parent; }
    NavigationController* navigationController() const;
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }
    // The window this screen is shown in, else the window of its container or presenter, else the
    // app's main window.
    Window* window() const;

    // Shows controller over the whole window, above everything added to the window before. The
    // presenter is the outermost container of this screen, or the screen already presented on
    // top of it (so a guard screen covers modals too).
    void present(ViewController* controller, bool animated, Completion done = {});
    // Dismisses the screen this one presents (with everything above it) or, when it presents none,
    // this screen (or its container) from its presenter. done runs once it is gone.
    void dismiss(bool animated, Completion done = {});

    Appearance appearance() const { return m_appearance; }
    bool isOnScreen() const
    {
        return m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing;
    }

    // The Escape key while this screen is the front screen of its window with nothing covering it
    // (see Window): true when the screen acted on it. The default does nothing.
    virtual bool escapePressed() { return false; }

    // For containers: start and end an appearance transition of this screen.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

protected:
    // Builds the view; the default is a white view.
    virtual QWidget* loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }

private:
    friend class NavigationController;
    friend class Window;
    ViewController* outermost();
    void adoptBy(ViewController* container);
    void releaseFromContainer(); // deletes later when owned

    QPointer<QWidget> m_view;
    QPointer<ViewController> m_parent;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_ownedByContainer = false;
    bool m_loading = false;
    bool m_transitionAnimated = false;
    Appearance m_appearance = Appearance::Disappeared;
};

template <class T> bool isExactly(const QObject* object)
{
    return object && object->metaObject() == &T::staticMetaObject;
}

} // namespace hc::ui
