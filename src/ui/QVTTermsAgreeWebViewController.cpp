/*
 * Runs the first set-up's terms page: it adds a two-button bar at the bottom of the screen, speaks
 * a guide when the page appears, and filters every navigation the page attempts. shouldStartLoad
 * first defers to the web base and lets about:blank through. A terms-link click on the service's
 * server becomes a pushed detail screen. An app URL from the service's page goes to handleResult,
 * which parses it with parseResult and then pushes the signature screen or opens an alert. The
 * confirm button only runs the page's set_param(), so the page's answer comes back along this same
 * navigation path.
 */
#include "ui/QVTTermsAgreeWebViewController.h"

#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/WebRequestFactory.h"

namespace hc {

QPair<QString, QString> QVTTermsAgreeWebViewController::parseResult(const QString& urlText)
{
    QString text = QUrl::fromPercentEncoding(urlText.toUtf8());
    text.remove(kResultPrefix);
    const QStringList fields = text.split(QLatin1Char('^'));
    return {fields.value(0), fields.value(1)};
}

void QVTTermsAgreeWebViewController::viewDidLoad()
{
    // The base set-up runs first; the bar and its buttons are then added to the root view it
    // returns.
    QVTBaseWebViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    auto* bar = new ui::View(root);
    bar->setObjectName(QStringLiteral("buttonBar"));
    bar->setBackgroundColor(QColor(207, 207, 207));
    // The bar is placed against the main screen's bounds, not the view's, and is kBottomBarHeight
    // high. On an 844-high screen it spans y 784..844.
    bar->setGeometry(0, screen.height() - kBottomBarHeight, screen.width(), kBottomBarHeight);
    // Two equal buttons with 10 px gaps at each end and between them. A 390-wide screen gives (390
    // - 30) / 2 = 180 each, with exit at x 10 and confirm at x 200, both 40 high.
    const int width = (screen.width() - 30) / 2;
    m_exitButton = new QPushButton(QStringLiteral("종료"), bar);
    m_exitButton->setObjectName(QStringLiteral("exitButton"));
    m_exitButton->setGeometry(10, 10, width, kBottomBarHeight - 20);
    m_confirmButton = new QPushButton(QStringLiteral("확인"), bar);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setGeometry(20 + width, 10, width, kBottomBarHeight - 20);
    for (QPushButton* button : {m_exitButton.data(), m_confirmButton.data()}) {
        button->setFont(ui::boldSystemFont(17));
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border-radius: 5px; background: %1 }")
                .arg(button == m_exitButton ? QStringLiteral("#5a5a5a") : QStringLiteral("#8e120e")));
    }
    connect(m_exitButton, &QPushButton::clicked, this, [this] { exitButtonAction(); });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { confirmButtonAction(); });
}

void QVTTermsAgreeWebViewController::viewWillAppear(bool animated)
{
    QVTBaseWebViewController::viewWillAppear(animated);
    // Speaks only when an app delegate exists; without one the page appears silently.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSpokenGuide);
}

void QVTTermsAgreeWebViewController::exitButtonAction()
{
    exitApp(true);
}

void QVTTermsAgreeWebViewController::confirmButtonAction()
{
    // Does nothing until the web view exists. Any answer from the page arrives later as an app URL
    // in shouldStartLoad.
    if (webView())
        webView()->runScript(QStringLiteral("set_param()"));
}

bool QVTTermsAgreeWebViewController::shouldStartLoad(const QUrl& url, ui::NavigationType type)
{
    // Anything the base refuses stays refused, before any of the checks below run.
    if (!QVTBaseWebViewController::shouldStartLoad(url, type))
        return false;
    const QString text = urlText(url);
    if (text == QLatin1String("about:blank"))
        return true;

    const QString linkText = HiddenConfig::current()->value(HiddenKey::TermsLinkText);
    // With no terms link text configured, this branch is skipped and such links load as ordinary
    // pages.
    if (!linkText.isEmpty() && text.contains(linkText) && isServiceURL(url)) {
        // The web body for work code Z1 is built here with an empty second argument and travels
        // with the request to the detail screen. The click itself never loads in this page.
        const QByteArray body = httpClient().getURLBodyStringWithWorkCode(kDetailWorkCode, QString());
        ui::ViewController* detail =
            QVTScreenFactory::shared().subWeb(makeWebRequestWithURL(text, body), kDetailTitle);
        // If the maker returns null, or the page is not inside a navigation stack, nothing is
        // shown; an unpushed screen has no parent, so it is deleted.
        if (detail && navigationController())
            navigationController()->pushViewController(detail, true);
        else
            delete detail;
        return false;
    }

    if (isAppURL(url)) {
        // The app URL is never loaded; its answer counts only from the service's own page.
        const QUrl showing = webView() ? webView()->url() : QUrl();
        // The host is checked on the URL the web view is currently showing, because the app URL
        // itself has no host of the service.
        if (text.contains(kResultPrefix) && isOnServiceHost(showing))
            handleResult(text);
        else
            qCWarning(lcUi).noquote() << QStringLiteral("terms answer ignored: not from the service's page");
        return false;
    }
    return true;
}

void QVTTermsAgreeWebViewController::handleResult(const QString& text)
{
    // Codes are compared exactly. "00" with any value pushes the signature screen with the value
    // upper-cased, so "y" becomes "Y". A code other than 00, 99 or 98 is ignored.
    const auto [code, value] = parseResult(text);
    if (code == QLatin1String("00")) {
        const QVariantMap paramDic{{QStringLiteral("agree"), value.toUpper()}};
        ui::ViewController* signature =
            QVTScreenFactory::shared().signature(kSignTypeTerms, kServiceTypeNone, paramDic);
        if (signature && navigationController())
            navigationController()->pushViewController(signature, true);
        else
            delete signature;
    } else if (code == QLatin1String("99")) {
        // The alert is opened without a result block, so pressing its single button only closes
        // it.
        showAlertWithTitle(kAlertTitle, kRequiredTermsText, {QStringLiteral("확인")})->open();
    } else if (code == QLatin1String("98")) {
        showAlertWithTitle(kAlertTitle, kReadTermsText, {QStringLiteral("확인")})->open();
    }
}

} // namespace hc
