#pragma once
// The HTTP client's app-wide side effects, wired to the app: every work-code request restarts the
// idle timer of the installed application delegate (hc::appDelegate()); the network activity
// indicator is a plain flag (the desktop has no status bar to show it in). Install with
// QVTHTTPClient::setActivity(std::make_shared<AppRequestActivity>()). Main thread only.
#include "net/RequestActivity.h"

namespace hc {

class AppRequestActivity : public RequestActivity
{
public:
    void restartIdleTimer() override;
    void setNetworkActivityIndicatorVisible(bool visible) override { m_networkIndicatorVisible = visible; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkIndicatorVisible; }

private:
    bool m_networkIndicatorVisible = false;
};

} // namespace hc
