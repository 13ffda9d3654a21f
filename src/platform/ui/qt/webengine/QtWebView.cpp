#include "platform/ui/qt/webengine/QtWebView.h"

#include "platform/PlatformModule.h"
#include "platform/ui/WebEngineModule.h"

#include <QCoreApplication>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace hc::ui {

namespace {
const QByteArray kAppScheme = "vemo";

// The app's own scheme is only ever a signal to the screen (decided in the navigation rule); a
// request that gets this far is answered with nothing.
class NoopSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

NavigationType toType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationType::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationType::Reload;
    default:
        return NavigationType::Other;
    }
}

// Every request of one page, before it is sent (on the UI thread): a sub-frame's document goes to
// the owner's frame rule and is blocked when refused; a main-frame document request starts a new
// page for the owner. Redirects do not come here (see Page).
class FrameGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit FrameGuard(WebView* owner) : QWebEngineUrlRequestInterceptor(owner), m_owner(owner) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!m_owner)
            return;
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            m_owner->mainFrameRequested();
            break;
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
            if (!m_owner->decideFrame(info.requestUrl()))
                info.block(true);
            break;
        default:
            break;
        }
    }

private:
    QPointer<WebView> m_owner;
};

class Page : public QWebEnginePage
{
public:
    Page(QWebEngineProfile* profile, WebView* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!m_owner)
            return true;
        if (!m_owner->decideNavigation(url, toType(type), isMainFrame))
            return false;
        // A sub-frame sent on to a web address (by the server, or by a script while loading): the
        // request interceptor does not see redirects, so the frame rule is asked here.
        const QString scheme = url.scheme().toLower();
        if (!isMainFrame && type == NavigationTypeRedirect &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            return m_owner->decideFrame(url);
        return true;
    }

private:
    QPointer<WebView> m_owner;
};

// The app's own scheme must be known to the engine before its first profile exists, or page
// navigations to it never reach the navigation rule.
void registerAppScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* privateProfile()
{
    // One off-the-record profile for the process: nothing is written to disk.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        registerAppScheme();
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(kAppScheme, new NoopSchemeHandler(profile));
    }
    return profile;
}
} // namespace

QtWebView::QtWebView(QWidget* parent)
{
    m_view = new QWebEngineView(parent);
    m_view->setObjectName(QStringLiteral("webView"));
    setParent(m_view);
    auto* page = new Page(privateProfile(), this);
    page->setUrlRequestInterceptor(new FrameGuard(this));
    m_view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // A failed load reports loadFailed, and the screen tells the user in its own words; the
    // engine's own error page (in English) stays off.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_scrollSettle.setSingleShot(true);
    m_scrollSettle.setInterval(300);
    connect(&m_scrollSettle, &QTimer::timeout, this, &WebView::scrollEnded);
    connect(page, &QWebEnginePage::scrollPositionChanged, this, [this] { m_scrollSettle.start(); });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            Q_EMIT loadStarted();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            Q_EMIT loadFinished();
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            Q_EMIT loadFailed(kCancelled, info.errorString());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // net::ERR_ABORTED (-3): the load was cancelled, for example by the navigation rule.
            Q_EMIT loadFailed(info.errorCode() == -3 ? kCancelled
                                                     : (info.errorCode() ? info.errorCode() : -1),
                              info.errorString());
            break;
        }
    });
}

QWidget* QtWebView::widget() const
{
    return m_view;
}

void QtWebView::load(const WebRequest& request)
{
    if (!m_view)
        return;
    QWebEngineHttpRequest http(request.url, request.method.toUpper() == "POST" ? QWebEngineHttpRequest::Post
                                                                               : QWebEngineHttpRequest::Get);
    if (!request.body.isEmpty())
        http.setPostData(request.body);
    for (const auto& [name, value] : request.headers)
        http.setHeader(name, value);
    m_view->load(http);
}

void QtWebView::stop()
{
    if (m_view)
        m_view->stop();
}

void QtWebView::runScript(const QString& script, ScriptResult done)
{
    if (!m_view)
        return;
    if (done)
        m_view->page()->runJavaScript(script, [done](const QVariant& result) { done(result); });
    else
        m_view->page()->runJavaScript(script);
}

QUrl QtWebView::url() const
{
    return m_view ? m_view->url() : QUrl();
}

bool QtWebView::canGoBack() const
{
    return m_view && m_view->history()->canGoBack();
}

void QtWebView::goBack()
{
    if (m_view)
        m_view->back();
}

} // namespace hc::ui

HC_DEFINE_MODULE_VERSION()

extern "C" HC_WEB_ENGINE_EXPORT hc::ui::WebView* hc_create_web_view(QWidget* parent)
{
    return new hc::ui::QtWebView(parent);
}
