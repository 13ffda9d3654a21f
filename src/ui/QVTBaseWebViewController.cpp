/*
 * Builds the web screen's layout, creates the web view and hands every navigation to
 * navigationAllowed, which sends sub-frame requests to subFrameMayLoad and main-frame ones to
 * shouldStartLoad, while frame documents are vetted separately by frameMayLoad. All host checks
 * rest on sameServer, which compares a URL with the host and port of the server chosen in appInfo.
 * The web view's load signals drive the network mark and the activity indicator, and the first
 * request is loaded only when the HTTP client reports reachability kind 2.
 */
#include "ui/QVTBaseWebViewController.h"

#include "model/QVTAppInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/NetworkActivity.h"
#include "ui/QVTPopupView.h"
#include "ui/TitleLabel.h"

#include <QLabel>

namespace hc {

namespace {
const QString kServiceBasePath = QStringLiteral("/vemona/");

bool sameServer(const QUrl& url, QString* hostOut = nullptr, int* portOut = nullptr)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QUrl server(QStringLiteral("http://") + QVTBaseViewController::appInfo().serverIP());
    // An invalid or hostless serverIP makes every URL foreign, so no sub-frame document passes
    // frameMayLoad.
    if (!server.isValid() || server.host().isEmpty())
        return false;
    if (hostOut)
        *hostOut = server.host();
    if (portOut)
        *portOut = server.port(80);
    return url.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           url.port(scheme == QLatin1String("https") ? 443 : 80) == server.port(80);
}
} // namespace

QVTBaseWebViewController::QVTBaseWebViewController(const std::optional<ui::WebRequest>& request,
                                                   const QString& title, QObject* parent)
    : QVTBaseViewController(parent), m_request(request), m_sViewTitle(title)
{
}

QString QVTBaseWebViewController::urlText(const QUrl& url)
{
    // The encoded form keeps percent escapes, so the index test in isPhoneLink counts encoded
    // characters and dialableNumber must decode the number itself.
    return QString::fromUtf8(url.toEncoded());
}

std::optional<QString> QVTBaseWebViewController::dialableNumber(const QString& afterEquals)
{
    // Example: "010-1234%205678" decodes to "010-1234 5678" and is returned; "12a" stops at 'a'
    // with none; "+-" and an empty text hold no digit and give none.
    const QString number = QUrl::fromPercentEncoding(afterEquals.toUtf8());
    bool hasDigit = false;
    for (const QChar c : number) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            hasDigit = true;
        else if (u != '+' && u != '-' && u != ' ')
            return std::nullopt;
    }
    if (!hasDigit)
        return std::nullopt;
    return number;
}

bool QVTBaseWebViewController::isOnServiceHost(const QUrl& url)
{
    return sameServer(url);
}

bool QVTBaseWebViewController::isServiceURL(const QUrl& url)
{
    // The decoded path, normalised, so that "/vemona/../x" does not pass as under the base path.
    const QString path = QUrl(url).adjusted(QUrl::NormalizePathSegments).path();
    return sameServer(url) && path.startsWith(kServiceBasePath);
}

bool QVTBaseWebViewController::isAppURL(const QUrl& url)
{
    return url.scheme().compare(kAppScheme, Qt::CaseInsensitive) == 0;
}

bool QVTBaseWebViewController::isPhoneLink(const QString& text)
{
    // Only the first "=" counts: a text with no "=" (index -1), or whose first "=" lies elsewhere,
    // is not a phone link even when a later "=" sits at 19.
    return text.indexOf(QLatin1Char('=')) == kPhoneLinkEqualsIndex;
}

void QVTBaseWebViewController::viewDidLoad()
{
    // The base step runs first, as every subclass of the base screen must.
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());

    auto* titleBar = new ui::View(root);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setBackgroundColor(QColor(199, 81, 16));
    titleBar->setGeometry(0, 0, screen.width(), kTitleBarHeight);
    auto* title = new TitleLabel(titleBar);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setFont(ui::boldSystemFont(18));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    // The 50-point inset on each side keeps the centred title clear of a back button at the left
    // end of the bar.
    title->setGeometry(50, 0, screen.width() - 100, kTitleBarHeight);
    setLbTitle(title);
    if (!m_sViewTitle.isEmpty())
        title->setText(m_sViewTitle);

    m_content = new QWidget(root);
    m_content->setObjectName(QStringLiteral("webContent"));
    // bottomBarHeight() is virtual, and the object is fully built by now, so a subclass's bar
    // height is subtracted here.
    m_content->setGeometry(0, kTitleBarHeight, screen.width(),
                           screen.height() - kTitleBarHeight - bottomBarHeight());

    // The web view; the desktop engine has no automatic detection of phone numbers, links or
    // addresses to switch off.
    m_webView = ui::Services::webViews().create(m_content);
    // Without a web engine the screen keeps its title bar and an empty content area; no policies
    // are set and the request is never loaded.
    if (!m_webView)
        return;
    m_webView->widget()->setGeometry(m_content->rect());
    m_webView->widget()->show();
    // The navigation policy may be called after the screen is gone; the guarded pointer then
    // refuses every navigation.
    QPointer<QVTBaseWebViewController> self(this);
    m_webView->setNavigationPolicy([self](const QUrl& url, ui::NavigationType type, bool isMainFrame) {
        return self && self->navigationAllowed(url, type, isMainFrame);
    });
    m_webView->setFramePolicy([](const QUrl& url) { return frameMayLoad(url); });
    connect(m_webView, &ui::WebView::loadStarted, this, [this] { webViewDidStartLoad(); });
    connect(m_webView, &ui::WebView::loadFinished, this, [this] { webViewDidFinishLoad(); });
    connect(m_webView, &ui::WebView::loadFailed, this,
            [this](int code, const QString& message) { webViewDidFailLoad(code, message); });
    connect(m_webView, &ui::WebView::scrollEnded, this, [this] { scrollViewDidEndDecelerating(); });

    if (!m_request)
        return;
    // Kind 2 loads the page; kind 1 shows the Wi-Fi text; any other value shows the mobile-data
    // text. Nothing loads the request again later.
    const int kind = httpClient().reachability();
    if (kind == 2) {
        m_webView->load(*m_request);
        return;
    }
    showAlertWithTitle(kAlertTitle, kind == 1 ? kWiFiInUseText : kMobileDataText, {QStringLiteral("확인")})
        ->open();
}

bool QVTBaseWebViewController::navigationAllowed(const QUrl& url, ui::NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return subFrameMayLoad(url);
    // frameRefused() is consulted only for app URLs; every other main-frame URL goes straight to
    // the overridable rule.
    if (isAppURL(url) && m_webView && m_webView->frameRefused()) {
        qCWarning(lcUi).noquote() << QStringLiteral("app URL refused: the page holds a refused frame");
        return false;
    }
    return shouldStartLoad(url, type);
}

bool QVTBaseWebViewController::frameMayLoad(const QUrl& url)
{
    if (isOnServiceHost(url))
        return true;
    // The frame's origin only: its path or query may carry what is not the log's.
    const QString origin =
        url.isValid() && !url.host().isEmpty()
            ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                  .toString()
            : url.scheme() + QLatin1Char(':');
    qCWarning(lcUi).noquote() << QStringLiteral("frame from another host refused: %1").arg(origin);
    return false;
}

bool QVTBaseWebViewController::subFrameMayLoad(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    if (isAppURL(url)) {
        qCWarning(lcUi).noquote() << QStringLiteral("app URL from a sub-frame refused");
        return false;
    }
    if (isPhoneLink(urlText(url))) {
        qCInfo(lcUi).noquote() << QStringLiteral("phone link from a sub-frame refused");
        return false;
    }
    // Without an installed app delegate the idle timer is not restarted, but the frame still
    // loads.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->reStartCheckAppEnableTimer();
    return true;
}

bool QVTBaseWebViewController::shouldStartLoad(const QUrl& url, ui::NavigationType type)
{
    Q_UNUSED(type);
    if (url.isEmpty() || !url.isValid())
        return false;
    const QString text = urlText(url);
    if (text.isEmpty())
        return false;
    if (isPhoneLink(text)) {
        const std::optional<QString> number = dialableNumber(text.mid(kPhoneLinkEqualsIndex + 1));
        if (!number) {
            qCInfo(lcUi).noquote() << QStringLiteral("phone link refused: not a phone number");
            return false;
        }
        // The navigation is always refused here; the web view never follows a phone link itself,
        // and dialling happens only on button index 1 ("확인").
        QVTPopupView* popup = showAlertWithTitle(kAlertTitle, kPhoneQuestionText,
                                                 {QStringLiteral("취소"), QStringLiteral("확인")});
        // The number is copied out of the optional so the callback owns its own text after this
        // call returns.
        const QString dial = *number;
        popup->open([dial](int index) {
            if (index != 1)
                return;
            // canOpenAddress is checked first, so on a platform that cannot open the dial address
            // the confirmed tap does nothing.
            const QString tel = ui::dialAddress(dial);
            ui::AppControl& app = ui::Services::appControl();
            if (app.canOpenAddress(tel))
                app.openAddress(tel);
        });
        return false;
    }
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->reStartCheckAppEnableTimer();
    return true;
}

void QVTBaseWebViewController::webViewDidStartLoad()
{
    NetworkActivity::setIndicatorVisible(true);
    // The indicator is not counted, so when loads overlap the first finish or failure hides it
    // while another load still runs.
    setShowActivityIndicator(true);
}

void QVTBaseWebViewController::webViewDidFinishLoad()
{
    NetworkActivity::setIndicatorVisible(false);
    setShowActivityIndicator(false);
}

void QVTBaseWebViewController::webViewDidFailLoad(int code, const QString& message)
{
    qCInfo(lcUi).noquote() << QStringLiteral("error.debugDescription : %1 (%2)").arg(message).arg(code);
    NetworkActivity::setIndicatorVisible(false);
    setShowActivityIndicator(false);
    // The indicator is already hidden by this point, so a cancelled load leaves no alert and no
    // spinner behind.
    if (code == ui::WebView::kCancelled)
        return;
    // The alert may outlive the screen; the guarded pointer keeps "안내" from reaching a destroyed
    // screen.
    QPointer<QVTBaseWebViewController> self(this);
    showAlertWithTitle(kAlertTitle, kConnectionFailureText, {QStringLiteral("닫기"), QStringLiteral("안내")})
        ->open([self](int index) {
            if (index == 1 && self)
                self->openEmergencyNotice(kDefaultNoticeCode);
        });
}

void QVTBaseWebViewController::scrollViewDidEndDecelerating()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->reStartCheckAppEnableTimer();
}

} // namespace hc
