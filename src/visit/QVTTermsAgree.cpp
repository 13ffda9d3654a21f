/*
 * Builds the terms screen. Each of the three terms gets a title, an agreement check box, a detail
 * button, a read mark and a label, stacked in a scroll area above a bottom bar with the confirm
 * button. Button state lives in a "selected" dynamic property, written only by setSelected, which
 * also sets the button's text. Check boxes toggle on click. Read marks are set only when the
 * term's detail page is pushed. The per-tag accessors return null until viewDidLoad has made the
 * widgets.
 */
#include "visit/QVTTermsAgree.h"

#include "account/AccountForm.h"
#include "model/QVTAppInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/ScrollView.h"
#include "ui/WebRequestFactory.h"

#include <QLabel>
#include <QPushButton>

namespace hc {

namespace {
const QStringList kTermsOk = {QStringLiteral("확인")};
constexpr int kBottomBarHeight = 60;
constexpr int kTermTop = 20;
constexpr int kTermHeight = 140;

// Titles are in tag order, in an array sized by kTermCount.
const char* const kTermTitles[QVTTermsAgree::kTermCount] = {
    "서비스 이용약관 (필수)",
    "개인정보 수집 및 이용 동의 (필수)",
    "개인정보 제3자 제공 동의 (필수)",
};

// This bounds check guards every per-tag accessor and action, so an out-of-range tag does nothing.
bool validTag(int tag)
{
    return tag >= 0 && tag < QVTTermsAgree::kTermCount;
}
} // namespace

QVTTermsAgree::QVTTermsAgree(QObject* parent) : QVTBaseViewController(parent) {}

QString QVTTermsAgree::termPagePath(int tag)
{
    if (!validTag(tag))
        return QString();
    // The page number is tag + 1, zero-padded to two digits, so tag 0 gives "vezarud_view01.jsp".
    return QStringLiteral("/hyWeb/vezarud_view%1.jsp").arg(tag + 1, 2, 10, QLatin1Char('0'));
}

bool QVTTermsAgree::isSelected(const QPushButton* button)
{
    // A null button reads as not selected, so confirmBtnAction treats a missing button as not
    // agreed.
    return button && button->property("selected").toBool();
}

void QVTTermsAgree::setSelected(QPushButton* button, bool selected)
{
    if (!button)
        return;
    button->setProperty("selected", selected);
    // Read marks are recognised by the "agreeBtn" name prefix and show only a tick. Check boxes
    // show a box glyph followed by "동의합니다".
    const bool isMark = button->objectName().startsWith(QLatin1String("agreeBtn"));
    if (isMark)
        button->setText(selected ? QStringLiteral("✓") : QString());
    else
        button->setText((selected ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) +
                        QStringLiteral("동의합니다"));
    // The accessible name follows the text, so the state change is announced too.
    button->setAccessibleName(button->text());
}

QPushButton* QVTTermsAgree::checkBox(int tag) const
{
    return validTag(tag) ? m_checkBoxes[tag].data() : nullptr;
}

QPushButton* QVTTermsAgree::agreeBtn(int tag) const
{
    return validTag(tag) ? m_agreeBtns[tag].data() : nullptr;
}

QPushButton* QVTTermsAgree::detailButton(int tag) const
{
    return validTag(tag) ? m_detailButtons[tag].data() : nullptr;
}

QLabel* QVTTermsAgree::agreeLabel(int tag) const
{
    return validTag(tag) ? m_agreeLabels[tag].data() : nullptr;
}

QWidget* QVTTermsAgree::checkScrollView() const
{
    return m_checkScrollView;
}

void QVTTermsAgree::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    qCInfo(lcVisit).noquote() << QStringLiteral("view didload ");
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    // The root is sized from the main screen's bounds, and every geometry below uses those bounds.
    root->resize(screen.size());

    const AccountForm::TitleBar bar = AccountForm::makeTitleBar(root, kTitle, 60);
    setLbTitle(bar.title);
    m_exitButton = bar.back;
    m_exitButton->setObjectName(QStringLiteral("exitButton"));
    connect(m_exitButton, &QPushButton::clicked, this, [this] { exitBtnAction(); });

    auto* scroll = new ScrollView(root);
    scroll->setObjectName(QStringLiteral("checkScrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area fills the space between the title bar and the bottom bar. Its height is
    // clamped at 0 when the screen is shorter than both bars.
    scroll->setGeometry(0, AccountForm::kTitleBarHeight, screen.width(),
                        qMax(0, screen.height() - AccountForm::kTitleBarHeight - kBottomBarHeight));
    m_checkScrollView = scroll;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkContentView"));
    // The content height is 20 + 3 × 140 = 440.
    content->resize(screen.width(), kTermTop + kTermCount * kTermHeight);
    m_checkContentView = content;
    for (int tag = 0; tag < kTermCount; ++tag) {
        // Rows are 140 apart. For tag 1, the top is 160: the title sits at 160, the check box and
        // detail button at 194, and the read mark and label at 240.
        const int top = kTermTop + tag * kTermHeight;
        const QString n = QString::number(tag + 1);
        AccountForm::makeLabel(content, QStringLiteral("termTitle") + n, QString::fromUtf8(kTermTitles[tag]),
                               QRect(20, top, screen.width() - 40, 24));
        m_checkBoxes[tag] = AccountForm::makeButton(content, QStringLiteral("checkBox_no") + n, QString(),
                                                    QRect(20, top + 34, 160, 36), AccountForm::kPlainColor);
        m_detailButtons[tag] =
            AccountForm::makeButton(content, QStringLiteral("detailButton") + n, QStringLiteral("약관 보기"),
                                    QRect(screen.width() - 130, top + 34, 110, 36), AccountForm::kPlainColor);
        m_agreeBtns[tag] = AccountForm::makeButton(content, QStringLiteral("agreeBtn") + n, QString(),
                                                   QRect(20, top + 80, 30, 30), AccountForm::kPlainColor);
        // The read mark takes no focus and has no click handler, so only detailAgreeButton can
        // select it.
        m_agreeBtns[tag]->setFocusPolicy(Qt::NoFocus);
        m_agreeLabels[tag] = AccountForm::makeLabel(content, QStringLiteral("agreeLabel") + n, QString(),
                                                    QRect(60, top + 80, screen.width() - 80, 30));
        // Initialising through setSelected also gives both buttons their unselected text.
        setSelected(m_checkBoxes[tag], false);
        setSelected(m_agreeBtns[tag], false);
        connect(m_checkBoxes[tag], &QPushButton::clicked, this, [this, tag] { checkButtonAction(tag); });
        connect(m_detailButtons[tag], &QPushButton::clicked, this, [this, tag] { detailAgreeButton(tag); });
    }
    // The content at the scroll view's top left with its own size; the scroll content is the
    // scroll view's width by the content's height.
    scroll->setWidgetResizable(false);
    scroll->setWidget(content);
    content->move(0, 0);
    content->resize(scroll->width(), content->height());

    auto* bottom = new ui::View(root);
    bottom->setObjectName(QStringLiteral("buttonBar"));
    bottom->setBackgroundColor(QColor(207, 207, 207));
    // The bar sits at the screen's bottom edge, with the confirm button inset 10 on every side.
    bottom->setGeometry(0, screen.height() - kBottomBarHeight, screen.width(), kBottomBarHeight);
    m_finishButton = AccountForm::makeButton(bottom, QStringLiteral("finishButton"), QStringLiteral("확인"),
                                             QRect(10, 10, screen.width() - 20, kBottomBarHeight - 20),
                                             AccountForm::kConfirmColor);
    connect(m_finishButton, &QPushButton::clicked, this, [this] { confirmBtnAction(); });
}

void QVTTermsAgree::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    qCInfo(lcVisit).noquote() << QStringLiteral("viewWillAppear ");
    // The spoken guide is skipped when there is no app delegate.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSpokenGuide);
}

void QVTTermsAgree::checkButtonAction(int tag)
{
    if (QPushButton* box = checkBox(tag))
        setSelected(box, !isSelected(box));
}

void QVTTermsAgree::detailAgreeButton(int tag)
{
    if (!validTag(tag))
        return;
    const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) + termPagePath(tag);
    const QByteArray body = httpClient().getURLBodyStringWithWorkCode(kTermWorkCode, QString());
    const auto& make = QVTScreenFactory::shared().subWeb;
    // When the factory has no sub web maker, detail stays null and nothing is pushed.
    ui::ViewController* detail = make ? make(makeWebRequestWithURL(url, body), kDetailTitle) : nullptr;
    ui::NavigationController* stack = navigationController();
    // A screen that cannot be pushed has no owner, so it is deleted here. Deleting a null pointer
    // is harmless.
    if (!detail || !stack) {
        delete detail;
        return;
    }
    stack->pushViewController(detail, true);
    // The label and read mark change only after a successful push, so a term whose page never
    // opened stays unread.
    if (QLabel* label = agreeLabel(tag)) {
        label->setText(kReadLabelText);
        label->setStyleSheet(QStringLiteral("color: red; background: transparent"));
    }
    setSelected(agreeBtn(tag), true);
}

void QVTTermsAgree::confirmBtnAction()
{
    // All check boxes are tested before any read mark, so the required-terms alert wins when both
    // conditions fail.
    for (int tag = 0; tag < kTermCount; ++tag) {
        if (!isSelected(checkBox(tag))) {
            showAlertWithTitle(kAlertTitle, kRequiredText, kTermsOk)->open();
            return;
        }
    }
    for (int tag = 0; tag < kTermCount; ++tag) {
        if (!isSelected(agreeBtn(tag))) {
            showAlertWithTitle(kAlertTitle, kReadText, kTermsOk)->open();
            return;
        }
    }
    const auto& make = QVTScreenFactory::shared().signature;
    ui::ViewController* signature =
        make ? make(kSignTypeTerms, kServiceTypeNone, {{QStringLiteral("agree"), kAgreeText}}) : nullptr;
    ui::NavigationController* stack = navigationController();
    // As with the detail page, a signature screen with no stack to go on is deleted.
    if (signature && stack)
        stack->pushViewController(signature, true);
    else
        delete signature;
}

void QVTTermsAgree::exitBtnAction()
{
    // Without a navigation stack, the exit button does nothing.
    if (ui::NavigationController* stack = navigationController())
        stack->popViewController(true);
}

} // namespace hc
