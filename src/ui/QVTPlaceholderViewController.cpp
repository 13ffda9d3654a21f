/*
 * Builds the screen's labels and buttons and records each role call in m_calls through count().
 * viewDidLoad() adds two centred labels and hidden back and cancel buttons. viewWillAppear() shows
 * the back button only when the screen sits above the first controller of its navigation stack,
 * and refreshMenu() switches it permanently to closing the menu.
 */
#include "ui/QVTPlaceholderViewController.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"

namespace hc {

namespace {
constexpr int kMargin = 20;
}

QVTPlaceholderViewController::QVTPlaceholderViewController(const QString& screenName, const QString& title,
                                                           const QVariantMap& parameters, QObject* parent)
    : QVTBaseViewController(parent), m_screenName(screenName), m_title(title), m_parameters(parameters)
{
}

QVTPlaceholderViewController* QVTPlaceholderViewController::as(QObject* screen, const QString& name)
{
    // Both the cast and the name must match; any other object, null included, gives null.
    auto* placeholder = qobject_cast<QVTPlaceholderViewController*>(screen);
    return placeholder && placeholder->screenName() == name ? placeholder : nullptr;
}

void QVTPlaceholderViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect bounds = ui::mainScreenBounds();

    auto* label = new QLabel(root);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setFont(ui::boldSystemFont(20));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(m_title);
    // The title sits 80 above the screen's vertical middle and the note 10 above it, both 60 high
    // and inset by 20 on each side; on an 800-high screen they land at y 320 and 390.
    label->setGeometry(kMargin, bounds.height() / 2 - 80, bounds.width() - 2 * kMargin, 60);

    auto* note = new QLabel(root);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setFont(ui::systemFont(14));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #666666"));
    note->setText(QStringLiteral("%1\n(placeholder: this screen is not built yet)").arg(m_screenName));
    note->setGeometry(kMargin, bounds.height() / 2 - 10, bounds.width() - 2 * kMargin, 60);

    m_btnBack = new QPushButton(QStringLiteral("뒤로"), root);
    m_btnBack->setObjectName(QStringLiteral("placeholderBack"));
    m_btnBack->setFont(ui::systemFont(15));
    m_btnBack->setGeometry(kMargin / 2, kMargin / 2, 60, 32);
    m_btnBack->hide();
    // The job is chosen at click time: pop through backButtonAction() normally, or call
    // leftMenuToggle(true) once refreshMenu() has run; with no app delegate, a click in menu mode
    // does nothing.
    connect(m_btnBack, &QPushButton::clicked, this, [this] {
        if (!m_isMenu)
            backButtonAction();
        else if (AppDelegateInterface* delegate = appDelegate())
            delegate->leftMenuToggle(true);
    });

    // The side menu's dimmed area; harmless on the other placeholders.
    m_btnCancel = new QPushButton(root);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setFlat(true);
    m_btnCancel->setStyleSheet(QStringLiteral("background: transparent; border: none"));
    // Kept 1 by 1 and hidden, so btnCancel() has a widget to return.
    m_btnCancel->setGeometry(0, 0, 1, 1);
    m_btnCancel->hide();
}

void QVTPlaceholderViewController::refreshMenu()
{
    count(QStringLiteral("refreshMenu"));
    m_isMenu = true;
    // Before the view is loaded there is no button yet, so only the flag is set.
    if (view() && m_btnBack) {
        m_btnBack->setText(QStringLiteral("닫기"));
        m_btnBack->show();
    }
}

void QVTPlaceholderViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    const ui::NavigationController* nav = navigationController();
    // The screen counts as above when the stack holds more than one controller and this one is not
    // the first.
    const bool above = nav && nav->viewControllers().size() > 1 && nav->viewControllers().first() != this;
    // In menu mode the button's visibility is left to refreshMenu().
    if (m_btnBack && !m_isMenu)
        m_btnBack->setVisible(above);
}

} // namespace hc
