/*
 * Implements the shared helpers as free functions over a screen and the app delegate; the speech
 * and toast helpers do nothing when there is no delegate. takeOverDetailLink carries the one rule:
 * it matches the fragment in the URL text, checks the origin with isOnServerBase, builds the POST
 * body through the HTTP client, and pushes the screen factory's sub web screen.
 */
#include "visit/WebScreenCommon.h"

#include "model/QVTAppInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTBaseWebViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/WebRequestFactory.h"

#include <QPushButton>

namespace hc::WebScreenCommon {

bool isOnServerBase(const QUrl& url)
{
    // Ports are compared with 80 as the default on both sides: if serverIP names port 8080, a link
    // to the same host with no port compares 80 with 8080 and is refused.
    const QUrl server(QStringLiteral("http://") + QVTBaseViewController::appInfo().serverIP());
    // An empty or unparsable serverIP gives no host, so no URL counts as on the server.
    if (!url.isValid() || !server.isValid() || server.host().isEmpty())
        return false;
    return url.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(server.host(), Qt::CaseInsensitive) == 0 && url.port(80) == server.port(80);
}

QPushButton* addBackButton(QVTBaseWebViewController* screen)
{
    QWidget* bar =
        screen && screen->view() ? screen->view()->findChild<QWidget*>(QStringLiteral("titleBar")) : nullptr;
    return bar ? screen->addBackButton(bar) : nullptr;
}

void forcePortrait()
{
    ui::Services::appControl().setDeviceOrientation(Qt::PortraitOrientation);
}

void speak(const QString& text)
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}

void showToast(const QString& text)
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->showToastView(text);
}

bool takeOverDetailLink(QVTBaseWebViewController& screen, const QUrl& url, const QString& fragment,
                        const QString& workCode, const QString& title)
{
    const QString text = QVTBaseWebViewController::urlText(url);
    // An empty fragment is refused outright, because every text contains the empty string and
    // would otherwise take over every link.
    if (fragment.isEmpty() || !text.contains(fragment))
        return false;
    if (!isOnServerBase(url)) {
        qCInfo(lcVisit).noquote() << QStringLiteral("detail link off the server: an ordinary link");
        return false;
    }
    const QByteArray body =
        QVTBaseViewController::httpClient().getURLBodyStringWithWorkCode(workCode, QString());
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    ui::ViewController* detail =
        factory.subWeb ? factory.subWeb(makeWebRequestWithURL(text, body), title) : nullptr;
    // When either the sub screen or the navigation stack is missing, the sub screen is deleted,
    // yet true is still returned, so the page does not load the link.
    if (ui::NavigationController* nav = screen.navigationController(); detail && nav)
        nav->pushViewController(detail, true);
    else
        delete detail;
    return true;
}

} // namespace hc::WebScreenCommon
