#pragma once
// WebView on QWebEngineView: an off-the-record profile (no cookies or cache kept), POST loads with
// their body and headers, the navigation rule asked for every navigation request, the frame rule
// asked before each sub-frame document is requested (a refused one is blocked unsent), load start /
// finish / failure (a stopped load reports WebView::kCancelled; the engine shows no error page of
// its own) and a debounced scroll end.
// Never put a view holding one under an alpha effect: effects do not draw over web content.
//
// Built as a module of its own (libhc_webengine.so beside the app), loaded on the first web view
// so that the engine stays out of the process until a web screen needs it; see
// WebEngineModule.h. The module takes the WebView base class from the app itself.
#include "platform/ui/WebView.h"

#include <QTimer>

class QWebEngineView;
class QWebEngineProfile;

namespace hc::ui {

class QtWebView : public WebView
{
    Q_OBJECT
public:
    explicit QtWebView(QWidget* parent);
    QWidget* widget() const override;
    void load(const WebRequest& request) override;
    void stop() override;
    void runScript(const QString& script, ScriptResult done = {}) override;
    QUrl url() const override;
    bool canGoBack() const override;
    void goBack() override;

private:
    QPointer<QWebEngineView> m_view;
    QTimer m_scrollSettle;
};

} // namespace hc::ui
