#pragma once
// A web view that screens embed: loads GET or POST requests, asks the screen before each
// navigation, reports load start, finish and failure (with an error code; a cancelled load reports
// kCancelled), runs scripts in the loaded page, goes back in its history and tells when the page
// stopped scrolling. It asks the screen before requesting each sub-frame's document, and remembers
// whether it refused one for the current page.
//
// The view's widget is a child of the parent given to the factory, and the WebView object is a
// child of its widget: both live as long as the widget does.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace hc::ui {

struct WebRequest
{
    QUrl url;
    QByteArray method = "GET";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, Typed, Other };

class WebView : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCancelled = -999;
    // The failure code of every load when the web engine could not be loaded.
    static constexpr int kEngineUnavailable = -1000;
    using NavigationPolicy = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;
    using FramePolicy = std::function<bool(const QUrl& url)>;
    using ScriptResult = std::function<void(const QVariant& result)>;

    using QObject::QObject;
    virtual QWidget* widget() const = 0;
    virtual void load(const WebRequest& request) = 0;
    virtual void stop() = 0;
    virtual void runScript(const QString& script, ScriptResult done = {}) = 0;
    virtual QUrl url() const = 0;
    // The page history: whether there is a page to go back to, and going back to it.
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;

    // The screen's rule for each navigation; without one every navigation is allowed.
    void setNavigationPolicy(NavigationPolicy policy) { m_policy = std::move(policy); }
    bool decideNavigation(const QUrl& url, NavigationType type, bool isMainFrame) const
    {
        return !m_policy || m_policy(url, type, isMainFrame);
    }

    // The screen's rule for the document of each sub-frame (a frame, an iframe or an object
    // holding a page, at any depth; each frame navigation and each redirect of one), asked before
    // the request is sent: a refused document is never requested. Without a rule every frame
    // loads.
    void setFramePolicy(FramePolicy policy) { m_framePolicy = std::move(policy); }
    // Called by the engine for each sub-frame document request; a refusal is remembered until the
    // next main-frame document request.
    bool decideFrame(const QUrl& url)
    {
        const bool allowed = !m_framePolicy || m_framePolicy(url);
        if (!allowed)
            m_frameRefused = true;
        return allowed;
    }
    // Called by the engine when a main-frame document request goes out (a new page, a reload, a
    // form sent): the refusals of the page before it are forgotten.
    void mainFrameRequested() { m_frameRefused = false; }
    // Whether a sub-frame was refused since the last main-frame document request went out: on the
    // page showing, or on the page loading in its place. A page that stays after such a request
    // (no new page came) counts as clean again; a page whose frames could never load is harmless.
    bool frameRefused() const { return m_frameRefused; }

Q_SIGNALS:
    void loadStarted();
    void loadFinished();
    void loadFailed(int code, const QString& message);
    void scrollEnded();

private:
    NavigationPolicy m_policy;
    FramePolicy m_framePolicy;
    bool m_frameRefused = false;
};

class WebViewFactory
{
public:
    virtual ~WebViewFactory() = default;
    virtual WebView* create(QWidget* parent) = 0;
};

} // namespace hc::ui
