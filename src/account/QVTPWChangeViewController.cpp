/*
 * Builds a three-row PIN change form and sends the current and new PIN once
 * AccountInputChecks::pinChange accepts them. viewDidLoad builds the rows from a table, so each
 * field, its keypad button and its handler stay paired. Each handler records m_keypadIndex before
 * it opens the keypad. onPressKeyveil and the toolbar steps read that index to choose which field
 * receives digits and where to move. confirmButtonAction joins the PINs with pinChangeData and
 * sends them. The reply goes to changeResult, which on acceptance shows an alert whose closing
 * pops the navigation stack to its root.
 */
#include "account/QVTPWChangeViewController.h"

#include "account/AccountForm.h"
#include "account/AccountInputChecks.h"
#include "account/AccountReply.h"
#include "model/QVTAppInfo.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTTextField.h"
#include "ui/ScrollView.h"

#include <QPushButton>

namespace hc {

QVTPWChangeViewController::QVTPWChangeViewController(QObject* parent) : QVTBaseViewController(parent) {}

QString QVTPWChangeViewController::pinChangeData(const QString& currentPin, const QString& pin)
{
    // Each value is followed by a caret, so "123456" and "654321" give "123456^654321^".
    return currentPin + QLatin1Char('^') + pin + QLatin1Char('^');
}

void QVTPWChangeViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    const AccountForm::ScreenFrame frame = AccountForm::makeScreenFrame(this, kTitle, 60, kFormHeight);
    m_btnBack = frame.bar.back;
    m_scrollView = frame.scroll;
    m_scrollContent = frame.content;
    m_contentsView = frame.contents;

    const int left = 20;
    // Leaves a 20-wide margin on each side, so a 375-wide contents view gives 335.
    const int inner = m_contentsView->width() - 2 * left;
    struct Row
    {
        const char* field;
        const char* button;
        QString label;
        // Points at the member QPointer itself, so the loop can store each created field into
        // m_tfPrePW, m_tfPW or m_tfPWRe.
        QPointer<QVTTextField>* target;
        void (QVTPWChangeViewController::*action)();
    };
    const Row rows[] = {
        {"tfPrePW", "btnPrePWInput", QStringLiteral("현재 비밀번호"), &m_tfPrePW,
         &QVTPWChangeViewController::prepwInputButtonAction},
        {"tfPW", "btnPWInput", QStringLiteral("새 비밀번호"), &m_tfPW,
         &QVTPWChangeViewController::pwInputButtonAction},
        {"tfPWRe", "btnPWReInput", QStringLiteral("새 비밀번호 확인"), &m_tfPWRe,
         &QVTPWChangeViewController::pwReInputButtonAction},
    };
    int y = 16;
    for (const Row& row : rows) {
        // The label name is the field name with its two-letter "tf" prefix replaced, so "tfPrePW"
        // gives "lbPrePW".
        AccountForm::makeLabel(m_contentsView, QStringLiteral("lb") + QLatin1String(row.field).mid(2),
                               row.label, QRect(left, y, inner, 22));
        const AccountForm::PinRow pin = AccountForm::makePinRow(
            m_contentsView, QLatin1String(row.field), QLatin1String(row.button), QStringLiteral("숫자 6자리"),
            QRect(left, y + 26, inner, AccountForm::kFieldHeight));
        *row.target = pin.field;
        // Copied into a local so the lambda captures the member-function pointer by value; row
        // refers into rows, which ends when viewDidLoad returns.
        const auto action = row.action;
        connect(pin.button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        // Rows start at 16, 94 and 172, each with its label at y and its field at y + 26. After
        // the loop y is 250, so the confirm button sits at 266.
        y += 78;
    }
    m_btnConfirm =
        AccountForm::makeButton(m_contentsView, QStringLiteral("btnConfirm"), QStringLiteral("확인"),
                                QRect(left, y + 16, inner, 44), AccountForm::kConfirmColor);
    connect(m_btnConfirm, &QPushButton::clicked, this, [this] { confirmButtonAction(); });
}

void QVTPWChangeViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // With no app delegate, nothing is spoken and the rest still runs.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSpokenGuide);
    // The content is at least kFormHeight tall and grows to fill a taller viewport. A 600-high
    // scroll view gives 600, while a 250-high one keeps 330 and scrolls.
    m_scrollContent->resize(m_scrollView->width(), qMax(kFormHeight, m_scrollView->height()));
}

// --- keypad --------------------------------------------------------------------------------------

QVTTextField* QVTPWChangeViewController::keypadField() const
{
    // Any index other than 0 to 2, for example one set through setKeypadIndex, yields null, and
    // onPressKeyveil then drops the digits.
    switch (m_keypadIndex) {
    case 0:
        return m_tfPrePW;
    case 1:
        return m_tfPW;
    case 2:
        return m_tfPWRe;
    default:
        return nullptr;
    }
}

void QVTPWChangeViewController::prepwInputButtonAction()
{
    // Set before the keypad opens, so key presses that follow are routed to this field.
    m_keypadIndex = 0;
    AccountForm::openPinKeypad(this, m_tfPrePW, m_scrollView);
}

void QVTPWChangeViewController::pwInputButtonAction()
{
    m_keypadIndex = 1;
    AccountForm::openPinKeypad(this, m_tfPW, m_scrollView);
}

void QVTPWChangeViewController::pwReInputButtonAction()
{
    m_keypadIndex = 2;
    AccountForm::openPinKeypad(this, m_tfPWRe, m_scrollView);
}

void QVTPWChangeViewController::onPressKeyveil(const QByteArray& encData, const QString& encText,
                                               const QString& dummyText, const QString& tagName)
{
    QVTBaseViewController::onPressKeyveil(encData, encText, dummyText, tagName);
    // Null means no field is selected, and the key press is ignored after the base class handled
    // it.
    if (QVTTextField* field = keypadField())
        writeKeypadDigits(field, encData, dummyText);
}

void QVTPWChangeViewController::KeyveilToolbarButtonClick(int type, QPushButton* button)
{
    QVTBaseViewController::KeyveilToolbarButtonClick(type, button);
    AccountForm::keypadToolbarStep(
        this, m_scrollView, type,
        [this] {
            // Steps back one field: from index 1 to the current PIN, from 2 to the new PIN; at
            // index 0 nothing happens.
            if (m_keypadIndex == 1)
                prepwInputButtonAction();
            else if (m_keypadIndex == 2)
                pwInputButtonAction();
        },
        [this] {
            // Steps forward one field: from index 0 to the new PIN, from 1 to the confirmation; at
            // index 2 nothing happens.
            if (m_keypadIndex == 0)
                pwInputButtonAction();
            else if (m_keypadIndex == 1)
                pwReInputButtonAction();
        });
}

// --- confirm -------------------------------------------------------------------------------------

void QVTPWChangeViewController::confirmButtonAction()
{
    // Runs before the checks, so editing ends and the keypad closes even when the input is
    // refused.
    AccountForm::endEditingAndKeypad(this, m_scrollView);
    const QString currentPin = m_tfPrePW->text();
    const QString pin = m_tfPW->text();
    // A failing check makes refuse return true, and nothing is sent.
    if (AccountReply::refuse(this, AccountInputChecks::pinChange(currentPin, pin, m_tfPWRe->text())))
        return;
    // Only the masked login ID is logged, never the PINs.
    qCInfo(lcAccount).noquote()
        << QStringLiteral("PIN change sent for %1").arg(maskLoginID(appInfo().userInfo().loginID()));
    // AccountReply::to routes the reply to changeResult on this controller.
    sendRequest(kChangePinWorkCode, pinChangeData(currentPin, pin), std::nullopt,
                AccountReply::to(this, &QVTPWChangeViewController::changeResult));
}

void QVTPWChangeViewController::changeResult(const QString& workCode,
                                             const std::optional<QVTOrderedDictionary>& dictionary,
                                             const std::optional<QString>& error)
{
    // When accept returns false, nothing more happens here.
    if (!AccountReply::accept(this, workCode, dictionary, error))
        return;
    // The alert may close after this controller is destroyed; the QPointer turns null then and the
    // pop is skipped.
    QPointer<QVTPWChangeViewController> self(this);
    showAlertWithTitle(kAlertTitle, kChangeDoneText, {QStringLiteral("확인")})->open([self](int) {
        if (self && self->navigationController())
            self->navigationController()->popToRootViewController(true);
    });
}

} // namespace hc
