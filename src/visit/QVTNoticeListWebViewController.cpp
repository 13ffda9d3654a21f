/*
 * Adds a back button once the page loads and speaks the guide line each time it appears. The base
 * class can refuse a URL first; after that, WebScreenCommon decides whether the URL is a
 * notice-detail link to take over.
 */
#include "visit/QVTNoticeListWebViewController.h"

#include "platform/HiddenConfig.h"
#include "visit/WebScreenCommon.h"

namespace hc {

void QVTNoticeListWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    WebScreenCommon::addBackButton(this);
}

void QVTNoticeListWebViewController::viewWillAppear(bool animated)
{
    QVTBaseWebViewController::viewWillAppear(animated);
    WebScreenCommon::speak(kSpokenGuide);
}

bool QVTNoticeListWebViewController::shouldStartLoad(const QUrl& url, ui::NavigationType type)
{
    if (!QVTBaseWebViewController::shouldStartLoad(url, type))
        return false;
    const QString fragment = HiddenConfig::current()->value(HiddenKey::NoticeLinkPath);
    // A true result means the detail link was taken over, so the negation stops the list page from
    // loading that URL itself.
    return !WebScreenCommon::takeOverDetailLink(*this, url, fragment, kDetailWorkCode, kDetailTitle);
}

} // namespace hc
