/*
 * Agency support web screen that adds a back button, a hidden scroll view for keyboard handling, a
 * landscape toast on each appearance, and a portrait turn after the pop.
 */
#include "visit/QVTAgencySupportWebViewController.h"

#include "visit/WebScreenCommon.h"

namespace hc {

void QVTAgencySupportWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    WebScreenCommon::addBackButton(this);
    m_popupScrollView = new ScrollView(view());
    m_popupScrollView->setObjectName(QStringLiteral("popupScrollView"));
    m_popupScrollView->hide();
    // The hidden, empty scroll view is registered as the one scrolled when the keyboard shows.
    setScrollViewForVisible(m_popupScrollView);
}

void QVTAgencySupportWebViewController::viewDidAppear(bool animated)
{
    QVTBaseWebViewController::viewDidAppear(animated);
    WebScreenCommon::showToast(WebScreenCommon::kLandscapeToast);
}

void QVTAgencySupportWebViewController::backButtonAction()
{
    // The base action runs first, so the turn to portrait follows the pop.
    QVTBaseWebViewController::backButtonAction();
    WebScreenCommon::forcePortrait();
}

} // namespace hc
