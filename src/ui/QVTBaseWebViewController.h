#pragma once
// The base of every screen that shows one of the service's web pages: a title bar (lbTitle, a
// TitleLabel: a long title shrinks, then is elided) over a web view that is made when the screen's
// view is first built (the web engine starts with the first web screen, not before).
//
// Loading: in viewDidLoad the screen's request (a POST with a web page body) is loaded, but only
// over the cellular network (network kind 2); otherwise the alert "알림" with the Wi-Fi text (kind
// 1) or the mobile-data text [확인] and an empty page. Only this first load is gated.
//
// Navigation rule (shouldStartLoad; subclasses call it first and stop when it answers no):
//   no URL                              no
//   phone link (the first "=" of the URL text at index 19)
//                                       no; when the number after the "=", percent-decoded,
//                                       holds only digits, "+", "-" and blanks (and a digit),
//                                       "전화연결할까요?" [취소, 확인]: "확인" opens
//                                       "telprompt://" followed by the number (ui::dialAddress)
//                                       when the platform can open it; any other such link is
//                                       refused silently
//   anything else                       the idle timer restarts; yes
//
// Only the page's main frame drives the app. A sub-frame's navigation (navigationAllowed with
// isMainFrame false) never reaches shouldStartLoad, so no screen's rule acts on it: an app URL
// ("vemo:") is refused and logged, a phone link is refused without asking, anything else loads in
// its frame as an ordinary link (the idle timer restarts).
//
// Frames: only the service's own pages load in the page's frames. The document of a sub-frame (a
// frame, an iframe or an object holding a page, at any depth, also where a redirect leads) is
// requested only when it is on the service's own host (frameMayLoad: http or https to the host
// and port of the chosen server, the origin the screens' pages come from); any other is refused
// before it is requested, with the log line "frame from another host refused: <scheme, host and
// port>". While the page showing holds such a refused frame (since the last main-frame
// document request), an app URL reaching the main frame is refused without reaching
// shouldStartLoad, logged as "app URL refused: the page holds a refused frame".
//
// Loads: start shows the network activity mark and the activity indicator, finish hides both; a
// failure logs "error.debugDescription : <text>" and hides both; a cancelled load (a new navigation
// replaced it, or the rule refused it) ends there; any other failure shows "서버 연결이 원활하지
// 못합니다. 잠시후 다시 이용하십시오." [닫기, 안내], where "안내" opens the notice "A001". The page
// stopping its scroll restarts the idle timer.
#include "platform/ui/WebView.h"
#include "ui/QVTBaseViewController.h"

#include <QPointer>
#include <QUrl>

#include <optional>

namespace hc {

class QVTBaseWebViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kPhoneQuestionText = QStringLiteral("전화연결할까요?");
    static constexpr int kPhoneLinkEqualsIndex = 19;
    static constexpr int kTitleBarHeight = 44;
    // The app's own URL scheme, which pages answer the app with.
    static inline const QString kAppScheme = QStringLiteral("vemo");

    // request: the page to load (none: nothing is loaded); title: the screen title (empty keeps
    // the layout's title).
    explicit QVTBaseWebViewController(const std::optional<ui::WebRequest>& request = std::nullopt,
                                      const QString& title = QString(), QObject* parent = nullptr);

    ui::WebView* webView() const { return m_webView; }
    std::optional<ui::WebRequest> request() const { return m_request; }
    QString sViewTitle() const { return m_sViewTitle; }

    // Every navigation of the web view: the main frame's go to shouldStartLoad, a sub-frame's to
    // the sub-frame rule (see above).
    bool navigationAllowed(const QUrl& url, ui::NavigationType type, bool isMainFrame);
    // The main frame's navigation rule; see above.
    virtual bool shouldStartLoad(const QUrl& url, ui::NavigationType type);
    virtual void webViewDidStartLoad();
    virtual void webViewDidFinishLoad();
    virtual void webViewDidFailLoad(int code, const QString& message);
    virtual void scrollViewDidEndDecelerating();

    // The text the navigation rules read: the URL's absolute (encoded) form.
    static QString urlText(const QUrl& url);
    // The number of a phone link that may be dialled: the text after the "=", percent-decoded,
    // when it holds only digits, "+", "-" and blanks and at least one digit; else none.
    static std::optional<QString> dialableNumber(const QString& afterEquals);
    // The page is on the service's own server: http(s) to the host and port of the chosen server.
    static bool isOnServiceHost(const QUrl& url);
    // ... and under its base path "/vemona/".
    static bool isServiceURL(const QUrl& url);
    // A URL of the app's own scheme.
    static bool isAppURL(const QUrl& url);
    // The frame rule (see above): a sub-frame's document may be requested; a refusal is logged.
    static bool frameMayLoad(const QUrl& url);

protected:
    void viewDidLoad() override;
    // The height of a bar below the web view that a subclass lays out (0: none).
    virtual int bottomBarHeight() const { return 0; }
    QWidget* contentArea() const { return m_content; }

private:
    bool subFrameMayLoad(const QUrl& url);
    // A phone link: the first "=" of the URL text at kPhoneLinkEqualsIndex.
    static bool isPhoneLink(const QString& text);

    std::optional<ui::WebRequest> m_request;
    QString m_sViewTitle;
    QPointer<ui::WebView> m_webView;
    QPointer<QWidget> m_content;
};

} // namespace hc
