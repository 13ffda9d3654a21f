/*
 * Web screen for one electronic form: it adds a flat white "이전" button to the title bar, and the
 * button runs the base back action.
 */
#include "visit/QVTEdsWebController.h"

#include "platform/ui/Fonts.h"

#include <QPushButton>

namespace hc {

void QVTEdsWebController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    QWidget* titleBar = view()->findChild<QWidget*>(QStringLiteral("titleBar"));
    // If the view has no child named "titleBar", the button is placed on the view itself.
    m_btnBack = new QPushButton(QStringLiteral("이전"), titleBar ? titleBar : view());
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnBack->setFont(ui::systemFont(15));
    m_btnBack->setFlat(true);
    m_btnBack->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: none }"));
    // The button is 44 wide and inset 4 points from the top-left, 8 points shorter than the title
    // bar.
    m_btnBack->setGeometry(4, 4, 44, kTitleBarHeight - 8);
    m_btnBack->show();
    connect(m_btnBack, &QPushButton::clicked, this, [this] { backButtonAction(); });
}

} // namespace hc
