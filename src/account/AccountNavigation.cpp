/*
 * Chooses the stack to pop and the exit action for the account screens, with confirmation alerts
 * that check the screen still exists before acting.
 */
#include "account/AccountNavigation.h"

#include "platform/ui/NavigationController.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

#include <QPointer>

namespace hc {

ui::NavigationController* loginStackFor(const ui::ViewController* screen)
{
    // The delegate's login stack wins over the screen's own stack whenever both exist.
    if (AppDelegateInterface* delegate = appDelegate(); delegate && delegate->loginNavigationController())
        return delegate->loginNavigationController();
    return screen ? screen->navigationController() : nullptr;
}

void askCancelToLoginRoot(QVTBaseViewController* screen)
{
    // The guarded pointer lets the alert's callback detect a screen destroyed while the alert was
    // open.
    QPointer<QVTBaseViewController> self(screen);
    screen
        ->showAlertWithTitle(QVTBaseViewController::kAlertTitle, kCancelQuestionText,
                             {QStringLiteral("취소"), QStringLiteral("확인")})
        ->open([self](int index) {
            // Index 1 is the second button, "확인"; "취소" (0) and a vanished screen both do nothing.
            if (index != 1 || !self)
                return;
            if (ui::NavigationController* stack = loginStackFor(self))
                stack->popToRootViewController(true);
        });
}

void exitOrGoBack(QVTBaseViewController* screen, bool isStartFirst)
{
    if (isStartFirst)
        screen->exitApp(true);
    else
        screen->backButtonAction();
}

} // namespace hc
