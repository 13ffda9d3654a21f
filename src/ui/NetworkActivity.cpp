/*
 * Holds the indicator state in one file-level flag that each call overwrites.
 */
#include "ui/NetworkActivity.h"

namespace hc::NetworkActivity {

namespace {
bool g_visible = false;
}

void setIndicatorVisible(bool visible)
{
    g_visible = visible;
}

bool isIndicatorVisible()
{
    return g_visible;
}

} // namespace hc::NetworkActivity
