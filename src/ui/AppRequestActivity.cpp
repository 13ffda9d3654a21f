/*
 * Restarts the delegate's idle timer per request; without an installed delegate nothing happens.
 */
#include "ui/AppRequestActivity.h"

#include "ui/AppDelegateInterface.h"

namespace hc {

void AppRequestActivity::restartIdleTimer()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->reStartCheckAppEnableTimer();
}

} // namespace hc
