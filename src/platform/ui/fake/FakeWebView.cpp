/*
 * Records what the fake web view is asked and answers without an engine. load keeps the request
 * and takes its address at once, and runScript hands the test's scriptResult back on a later
 * main-loop turn. simulateNavigation asks the same navigation policy the real view would, and the
 * factory keeps a list of every view it creates.
 */
#include "platform/ui/fake/FakeWebView.h"

#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

#include <QKeyEvent>

namespace hc::ui {

namespace {
// As the engine's view: takes the focus and keeps every key press (none goes on to its parents).
class KeyKeepingView : public View
{
public:
    using View::View;

protected:
    // Accepting the event stops it from propagating to parent widgets, so the window's own key
    // handling never sees keys typed into the page.
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
};
} // namespace

FakeWebView::FakeWebView(QWidget* parent)
{
    auto* view = new KeyKeepingView(parent);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setBackgroundColor(Qt::white);
    view->setObjectName(QStringLiteral("webView"));
    m_widget = view;
    // The fake becomes a child of its widget, so deleting the widget deletes the fake too.
    setParent(view);
}

void FakeWebView::load(const WebRequest& request)
{
    loads.append(request);
    m_url = request.url;
    mainFrameRequested();
}

void FakeWebView::runScript(const QString& script, ScriptResult done)
{
    scripts.append(script);
    if (done) {
        // The result is taken when the script runs, not when done is called, so a test that
        // changes scriptResult afterwards affects only later scripts.
        const QVariant result = scriptResult;
        MainLoop::next([done, result] { done(result); }, this);
    }
}

bool FakeWebView::simulateNavigation(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const bool allowed = decideNavigation(url, type, isMainFrame);
    // Only an allowed main-frame navigation moves url(); sub-frames and refused navigations leave
    // it as it was.
    if (allowed && isMainFrame)
        m_url = url;
    return allowed;
}

WebView* FakeWebViewFactory::create(QWidget* parent)
{
    auto* view = new FakeWebView(parent);
    created.append(view);
    return view;
}

} // namespace hc::ui
