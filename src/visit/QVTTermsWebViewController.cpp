/*
 * Gives the plain base web screen a fallback title, a back button and a spoken guide. Its
 * navigation check hands terms-detail links on the server to a pushed sub screen instead of
 * loading them.
 */
#include "visit/QVTTermsWebViewController.h"

#include "platform/HiddenConfig.h"
#include "visit/WebScreenCommon.h"

#include <QLabel>

namespace hc {

void QVTTermsWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    // The layout title is used only when the screen has a title label and was made without a title
    // of its own.
    if (lbTitle() && sViewTitle().isEmpty())
        lbTitle()->setText(kLayoutTitle);
    WebScreenCommon::addBackButton(this);
}

void QVTTermsWebViewController::viewWillAppear(bool animated)
{
    QVTBaseWebViewController::viewWillAppear(animated);
    WebScreenCommon::speak(kSpokenGuide);
}

bool QVTTermsWebViewController::shouldStartLoad(const QUrl& url, ui::NavigationType type)
{
    if (!QVTBaseWebViewController::shouldStartLoad(url, type))
        return false;
    if (urlText(url) == QLatin1String("about:blank"))
        return true;
    const QString fragment = HiddenConfig::current()->value(HiddenKey::TermsLinkText);
    // takeOverDetailLink answers true when it has handled the link itself, so the result is
    // negated and that load is refused here.
    return !WebScreenCommon::takeOverDetailLink(*this, url, fragment, kDetailWorkCode, kDetailTitle);
}

} // namespace hc
