#pragma once
// What the HTTP client tells the rest of the app while it works. The client calls these on the
// main thread only, also when a request starts on a background thread.
//
// RequestScreen: the screen that sends a work-code request (the screen base class implements it).
// The client shows its activity indicator when the request starts; hiding it is the screen's own
// reply handling.
//
// RequestActivity: the app-wide side effects of requests. restartIdleTimer() restarts the app's
// idle timer (every work-code request counts as activity); setNetworkActivityIndicatorVisible()
// shows or hides the platform's network activity indicator, a plain flag (not counted: the first
// reply to arrive hides it). The defaults do nothing.
namespace hc {

class RequestScreen
{
public:
    virtual ~RequestScreen() = default;
    virtual void setShowActivityIndicator(bool show) = 0;
};

class RequestActivity
{
public:
    virtual ~RequestActivity() = default;
    virtual void restartIdleTimer() {}
    virtual void setNetworkActivityIndicatorVisible(bool visible) { (void)visible; }
};

} // namespace hc
