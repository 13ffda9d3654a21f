/*
 * Holds one process-wide delegate pointer, null until setAppDelegate, which only stores the
 * pointer.
 */
#include "ui/AppDelegateInterface.h"

namespace hc {

namespace {
AppDelegateInterface* g_delegate = nullptr;
}

AppDelegateInterface* appDelegate()
{
    return g_delegate;
}

void setAppDelegate(AppDelegateInterface* delegate)
{
    g_delegate = delegate;
}

} // namespace hc
