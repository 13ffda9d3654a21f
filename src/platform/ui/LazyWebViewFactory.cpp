#include "platform/ui/LazyWebViewFactory.h"

#include "platform/Log.h"
#include "platform/PlatformModule.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

#include <QPointer>

namespace hc::ui {

namespace {

// The web view of an app whose web engine could not be loaded: every load fails on the next turn
// of the event loop with the reason; scripts answer nothing.
class UnavailableWebView : public WebView
{
public:
    UnavailableWebView(QWidget* parent, QString reason) : m_reason(std::move(reason))
    {
        auto* view = new View(parent);
        view->setBackgroundColor(Qt::white);
        view->setObjectName(QStringLiteral("webView"));
        m_widget = view;
        setParent(view);
    }

    QWidget* widget() const override { return m_widget; }
    void load(const WebRequest& request) override
    {
        m_url = request.url;
        const QString reason = m_reason;
        MainLoop::next([this, reason] { Q_EMIT loadFailed(kEngineUnavailable, reason); }, this);
    }
    void stop() override {}
    void runScript(const QString&, ScriptResult done) override
    {
        if (done)
            MainLoop::next([done] { done(QVariant()); }, this);
    }
    QUrl url() const override { return m_url; }
    bool canGoBack() const override { return false; }
    void goBack() override {}

private:
    QPointer<QWidget> m_widget;
    QUrl m_url;
    QString m_reason;
};

} // namespace

LazyWebViewFactory::LazyWebViewFactory(QString moduleFolder) : m_moduleFolder(std::move(moduleFolder)) {}

// The module stays loaded to the end of the process (PlatformModule.h): web views and the
// engine's own objects outlive this factory (the services are dropped with the application
// object).
LazyWebViewFactory::~LazyWebViewFactory() = default;

WebView* LazyWebViewFactory::create(QWidget* parent)
{
    if (CreateWebViewFunction make = load())
        return make(parent);
    return new UnavailableWebView(parent, m_failure);
}

CreateWebViewFunction LazyWebViewFactory::load()
{
    if (m_tried)
        return m_create;
    m_tried = true;
    const LoadedModule module = loadModule(m_moduleFolder, kWebEngineModuleFile, kWebEngineEntry);
    if (!module.entry) {
        m_failure = QStringLiteral("web engine unavailable: ") + module.error;
        qCCritical(lcPlatform).noquote()
            << QStringLiteral("web engine: %1; web pages fail to load").arg(module.error);
        return nullptr;
    }
    qCInfo(lcPlatform).noquote() << "web engine: loaded" << module.path;
    m_create = reinterpret_cast<CreateWebViewFunction>(module.entry);
    return m_create;
}

} // namespace hc::ui
