#pragma once
// The app's web-view factory: loads the web engine module (WebEngineModule.h, PlatformModule.h)
// from the app's folders the first time a web view is asked for, and makes every web view with it.
// When the module cannot be loaded, the reason is logged once and every web view is an unavailable one: a
// blank widget whose every load fails (WebView::kEngineUnavailable, with the reason as its message), so that
// web screens take their load-failure path instead of showing an empty page. It keeps nothing of what it is
// asked to load. Main thread only.
#include "platform/ui/WebEngineModule.h"
#include "platform/ui/WebView.h"

#include <QString>

namespace hc::ui {

class LazyWebViewFactory : public WebViewFactory
{
public:
    // moduleFolder empty: the app's folders (moduleFolders()).
    explicit LazyWebViewFactory(QString moduleFolder = QString());
    ~LazyWebViewFactory() override;
    WebView* create(QWidget* parent) override;

private:
    CreateWebViewFunction load();

    QString m_moduleFolder;
    bool m_tried = false;
    CreateWebViewFunction m_create = nullptr;
    QString m_failure; // why the module could not be loaded
};

} // namespace hc::ui
