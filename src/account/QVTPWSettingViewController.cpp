/*
 * Builds a birth-date and new-PIN form used both for the first PIN and for a PIN reset.
 * m_isStartFirst chooses the title, the exit label, whether back is shown, the work code and the
 * step after success. The birth date uses an ordinary text field; both PIN fields use the secure
 * keypad, and m_keypadIndex decides which one onPressKeyveil fills and where toolbar steps lead.
 * confirmButtonAction checks the input with AccountInputChecks::pinSetting, joins it with pinData
 * and routes the reply to pinResult. pinResult either pushes the terms page or shows an alert that
 * clears the login count and pops the login stack. m_isStartFirst must be set before viewDidLoad,
 * which reads it once.
 */
#include "account/QVTPWSettingViewController.h"
#include "ui/QVTScreenFactory.h"

#include "account/AccountForm.h"
#include "account/AccountInputChecks.h"
#include "account/AccountNavigation.h"
#include "account/AccountReply.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTTermsAgreeWebViewController.h"
#include "ui/QVTTextField.h"
#include "ui/ScrollView.h"
#include "ui/WebRequestFactory.h"

#include <QEvent>
#include <QPushButton>

namespace hc {

QVTPWSettingViewController::QVTPWSettingViewController(QObject* parent) : QVTBaseViewController(parent) {}

QString QVTPWSettingViewController::pinData(const QString& birthDay, const QString& pin)
{
    // For "19450101" and "123456" this gives "19450101^123456^".
    return birthDay + QLatin1Char('^') + pin + QLatin1Char('^');
}

QString QVTPWSettingViewController::termsPageURL()
{
    // The hidden-config path is appended directly after "/vemona" with no separator added.
    return QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
           HiddenConfig::current()->value(HiddenKey::TermsPagePath);
}

void QVTPWSettingViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    // m_isStartFirst is read only here, in the exit label and in back visibility while the view
    // loads; changing it afterwards changes the work code and the success path but not the layout.
    const AccountForm::ScreenFrame frame =
        AccountForm::makeScreenFrame(this, m_isStartFirst ? kSetTitle : kResetTitle,
                                     m_isStartFirst ? kSetTitleX : kResetTitleX, kFormHeight);
    m_topTitleView = frame.bar.titleView;
    m_btnBack = frame.bar.back;
    m_scrollView = frame.scroll;
    m_scrollContent = frame.content;
    m_contentsView = frame.contents;

    const int left = 20;
    const int inner = m_contentsView->width() - 2 * left;
    AccountForm::makeLabel(m_contentsView, QStringLiteral("lbBirthDay"), QStringLiteral("생년월일"),
                           QRect(left, 16, inner, 22));
    m_tfBirthDay = AccountForm::makeTextField(m_contentsView, QStringLiteral("tfBirthDay"),
                                              QStringLiteral("예) 19450101"),
                                              QRect(left, 42, inner, AccountForm::kFieldHeight));
    AccountForm::makeLabel(m_contentsView, QStringLiteral("lbPW"), QStringLiteral("새 비밀번호"),
                           QRect(left, 94, inner, 22));
    const AccountForm::PinRow pw = AccountForm::makePinRow(
        m_contentsView, QStringLiteral("tfPW"), QStringLiteral("btnPWInput"), QStringLiteral("숫자 6자리"),
        QRect(left, 120, inner, AccountForm::kFieldHeight));
    AccountForm::makeLabel(m_contentsView, QStringLiteral("lbPWRe"), QStringLiteral("새 비밀번호 확인"),
                           QRect(left, 172, inner, 22));
    const AccountForm::PinRow pwRe = AccountForm::makePinRow(
        m_contentsView, QStringLiteral("tfPWRe"), QStringLiteral("btnPWReInput"),
        QStringLiteral("숫자 6자리"), QRect(left, 198, inner, AccountForm::kFieldHeight));
    m_tfPW = pw.field;
    m_btnPWInput = pw.button;
    m_tfPWRe = pwRe.field;
    m_btnPWReInput = pwRe.button;

    // Exit and confirm share one row with a 10 gap. For an inner width of 335, half is 162 and
    // confirm starts at left + 172; an odd remainder is dropped by the integer division.
    const int half = (inner - 10) / 2;
    m_btnExit = AccountForm::makeButton(m_contentsView, QStringLiteral("btnExit"),
                                        m_isStartFirst ? QStringLiteral("종료") : QStringLiteral("취소"),
                                        QRect(left, 262, half, 44), AccountForm::kPlainColor);
    m_btnConfirm =
        AccountForm::makeButton(m_contentsView, QStringLiteral("btnConfirm"), QStringLiteral("확인"),
                                QRect(left + half + 10, 262, half, 44), AccountForm::kConfirmColor);
    // In the first set-up back is hidden, leaving "종료" as the only way out.
    m_btnBack->setHidden(m_isStartFirst);

    observeEditing(m_tfBirthDay.data());
    // Pressing return in the birth date moves straight to the new-PIN keypad.
    connect(m_tfBirthDay, &QLineEdit::returnPressed, this, [this] { pwInputButtonAction(); });
    connect(m_btnPWInput, &QPushButton::clicked, this, [this] { pwInputButtonAction(); });
    connect(m_btnPWReInput, &QPushButton::clicked, this, [this] { pwReInputButtonAction(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { exitButtonAction(); });
    connect(m_btnConfirm, &QPushButton::clicked, this, [this] { confirmButtonAction(); });
}

void QVTPWSettingViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSpokenGuide);
    m_scrollContent->resize(m_scrollView->width(), qMax(kFormHeight, m_scrollView->height()));
}

bool QVTPWSettingViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Beginning to edit the birth date closes the keypad.
    // The event type first: a field being destroyed sends events while it is only a QWidget,
    // and reading the field's pointer then is a cast to a type the object no longer has.
    if (event->type() == QEvent::FocusIn && watched == m_tfBirthDay.get() && getFilter())
        hideNumKeyForViewMode(m_scrollView);
    return QVTBaseViewController::eventFilter(watched, event);
}

// --- keypad --------------------------------------------------------------------------------------

QVTTextField* QVTPWSettingViewController::keypadField() const
{
    // Unlike the change screen there is no null case: every index except 1 writes to tfPW.
    return m_keypadIndex == 1 ? m_tfPWRe : m_tfPW;
}

void QVTPWSettingViewController::pwInputButtonAction()
{
    // Set before the keypad opens, so the digits that follow reach tfPW.
    m_keypadIndex = 0;
    AccountForm::openPinKeypad(this, m_tfPW, m_scrollView);
}

void QVTPWSettingViewController::pwReInputButtonAction()
{
    m_keypadIndex = 1;
    AccountForm::openPinKeypad(this, m_tfPWRe, m_scrollView);
}

void QVTPWSettingViewController::onPressKeyveil(const QByteArray& encData, const QString& encText,
                                                const QString& dummyText, const QString& tagName)
{
    QVTBaseViewController::onPressKeyveil(encData, encText, dummyText, tagName);
    writeKeypadDigits(keypadField(), encData, dummyText);
}

void QVTPWSettingViewController::KeyveilToolbarButtonClick(int type, QPushButton* button)
{
    QVTBaseViewController::KeyveilToolbarButtonClick(type, button);
    // Captured before the step because the step's callbacks call input actions that overwrite
    // m_keypadIndex; the captured value keeps the position at the moment of the click.
    const bool onConfirmation = m_keypadIndex == 1;
    AccountForm::keypadToolbarStep(
        this, m_scrollView, type,
        [this, onConfirmation] {
            // Back from the confirmation returns to the new PIN. Back from the new PIN closes the
            // keypad and hands focus to the ordinary birth-date field.
            if (onConfirmation) {
                pwInputButtonAction();
            } else {
                hideNumKeyForViewMode(m_scrollView);
                m_tfBirthDay->setFocus();
            }
        },
        [this, onConfirmation] {
            // Forward moves from the new PIN to the confirmation only; from the confirmation
            // nothing happens.
            if (!onConfirmation)
                pwReInputButtonAction();
        });
}

// --- confirm -------------------------------------------------------------------------------------

void QVTPWSettingViewController::confirmButtonAction()
{
    // Runs before the fields are read, so the keypad also closes when a check refuses the input.
    AccountForm::endEditingAndKeypad(this, m_scrollView);
    const QString birthDay = m_tfBirthDay->text();
    const QString pin = m_tfPW->text();
    // A failing check makes refuse return true, and nothing is sent.
    if (AccountReply::refuse(this, AccountInputChecks::pinSetting(birthDay, pin, m_tfPWRe->text())))
        return;
    // The same payload goes out under "03" or "33", depending only on m_isStartFirst.
    const QString workCode = m_isStartFirst ? kFirstPinWorkCode : kResetPinWorkCode;
    qCInfo(lcAccount).noquote() << QStringLiteral("%1 sent for %2")
                                       .arg(m_isStartFirst ? QStringLiteral("first PIN")
                                                           : QStringLiteral("PIN reset"),
                                            maskLoginID(appInfo().userInfo().loginID()));
    sendRequest(workCode, pinData(birthDay, pin), std::nullopt,
                AccountReply::to(this, &QVTPWSettingViewController::pinResult));
}

void QVTPWSettingViewController::pinResult(const QString& workCode,
                                           const std::optional<QVTOrderedDictionary>& dictionary,
                                           const std::optional<QString>& error)
{
    // When accept returns false, nothing more happens here.
    if (!AccountReply::accept(this, workCode, dictionary, error))
        return;
    // The first set-up skips the alert and the login count and goes directly to the terms page.
    if (m_isStartFirst) {
        pushTermsPage();
        return;
    }
    QPointer<QVTPWSettingViewController> self(this);
    // The QPointer lets the closing handler detect that the controller was destroyed while the
    // alert was open.
    showAlertWithTitle(kAlertTitle, kResetDoneText, {QStringLiteral("확인")})->open([self](int) {
        // The count first: the login screen reads it as it appears during the pop.
        Settings::setLoginCnt(QStringLiteral("0"));
        if (!self)
            return;
        // Without a login stack the count is still cleared but nothing is popped.
        if (ui::NavigationController* stack = loginStackFor(self))
            stack->popToRootViewController(true);
    });
}

void QVTPWSettingViewController::pushTermsPage()
{
    ui::ViewController* terms = nullptr;
    const QVTScreenFactory& factory = QVTScreenFactory::shared();
    // The native page is used only when enabled and provided. If it returns null, the web page is
    // built instead.
    if (factory.useNativeTermsAgreement && factory.termsAgreeNative)
        terms = factory.termsAgreeNative();
    if (!terms) {
        // The body is built from the terms work code with empty data and sent with the request for
        // the terms page address.
        const QByteArray body = httpClient().getURLBodyStringWithWorkCode(kTermsWorkCode, QString());
        terms = new QVTTermsAgreeWebViewController(makeWebRequestWithURL(termsPageURL(), body), kTermsTitle);
    }
    // Without a login stack nothing takes over the new page, so it is deleted here.
    if (ui::NavigationController* stack = loginStackFor(this))
        stack->pushViewController(terms, true);
    else
        delete terms;
}

// --- leaving -------------------------------------------------------------------------------------

void QVTPWSettingViewController::exitButtonAction()
{
    AccountForm::endEditingAndKeypad(this, m_scrollView);
    // m_isStartFirst decides between asking to end the app and going back.
    exitOrGoBack(this, m_isStartFirst);
}

void QVTPWSettingViewController::backButtonAction()
{
    // Asks for confirmation instead of the base class's plain pop.
    askCancelToLoginRoot(this);
}

} // namespace hc
