/*
 * Builds the screen's two buttons near the bottom of the main screen, rounds their corners, then
 * hands straight over to the delegate's moveToLogin(). The next button asks for the same
 * hand-over, and the agency-search button presents the web screen for kAgencySearchAddress.
 */
#include "app/QVTMainMenuViewController.h"

#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTScreenFactory.h"
#include "ui/ViewExtensions.h"

namespace hc {

void QVTMainMenuViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    m_button1 = new QPushButton(QStringLiteral("시작하기"), root);
    m_button1->setObjectName(QStringLiteral("button1"));
    // Each button spans the screen less 30 on each side and is 50 high. On a 375x667 screen,
    // button1 sits at y 497 and button5 at y 557, both 315 wide, with a 10 gap between them.
    m_button1->setGeometry(30, screen.height() - 170, screen.width() - 60, 50);
    m_button5 = new QPushButton(QStringLiteral("기관 찾기"), root);
    m_button5->setObjectName(QStringLiteral("button5"));
    m_button5->setGeometry(30, screen.height() - 110, screen.width() - 60, 50);
    connect(m_button1, &QPushButton::clicked, this, [this] { NextClicked(); });
    connect(m_button5, &QPushButton::clicked, this, [this] { QVTAgencySearchAction(); });

    m_buttonArr = {m_button1, m_button5};
    RoundButtonCorner::roundTheCorner(kCornerRadius, m_buttonArr);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->moveToLogin(); // replaces the window's root at once
}

void QVTMainMenuViewController::NextClicked()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->moveToLogin();
}

void QVTMainMenuViewController::moveToWebView(const QString& urlString)
{
    // When the factory returns no screen, nothing is presented.
    if (ui::ViewController* screen = QVTScreenFactory::shared().secondWeb(urlString))
        present(screen, false);
}

void QVTMainMenuViewController::QVTAgencySearchAction()
{
    moveToWebView(kAgencySearchAddress);
}

} // namespace hc
