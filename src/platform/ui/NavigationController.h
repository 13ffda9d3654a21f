#pragma once
// A navigation stack: one screen visible at a time, push and pop with an optional slide, no
// visible bar. Appearance calls follow the rules of ViewController; they are only made while the
// stack itself is on screen.
#include "platform/ui/ViewController.h"

#include <QList>

namespace hc::ui {

class NavigationController : public ViewController
{
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // The screen presented over the stack, else the top screen.
    ViewController* visibleViewController() const;

    void pushViewController(ViewController* controller, bool animated);
    // Returns the popped screen (deleted later when the stack owned it), or null at the root.
    ViewController* popViewController(bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden) { m_barHidden = hidden; }

protected:
    QWidget* loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void compact();
    void install(ViewController* controller);
    void transition(ViewController* from, ViewController* to, bool animated, bool pushing,
                    const QList<ViewController*>& removed);
    QList<ViewController*> popTo(int index, bool animated);

    QList<QPointer<ViewController>> m_stack;
    bool m_barHidden = true;
};

} // namespace hc::ui
