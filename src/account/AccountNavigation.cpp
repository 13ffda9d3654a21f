#include "account/AccountNavigation.h"

#include "platform/ui/NavigationController.h"
#include "ui/AppDelegateInterface.h"

namespace hc {

ui::NavigationController* loginStackFor(const ui::ViewController* screen)
{
    if (AppDelegateInterface* delegate = appDelegate(); delegate && delegate->loginNavigationController())
        return delegate->loginNavigationController();
    return screen ? screen->navigationController() : nullptr;
}

} // namespace hc
