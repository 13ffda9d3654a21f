#include "account/QVTPWSettingViewController.h"

#include "account/AccountForm.h"
#include "account/AccountInputChecks.h"
#include "account/AccountNavigation.h"
#include "account/AccountReply.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "platform/HiddenConfig.h"
#include "net/QVTHTTPClient.h"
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

namespace {
const QStringList kOk = {QStringLiteral("확인")};
}

QVTPWSettingViewController::QVTPWSettingViewController(QObject* parent) : QVTBaseViewController(parent) {}

QString QVTPWSettingViewController::pinData(const QString& birthDay, const QString& pin)
{
    return birthDay + QLatin1Char('^') + pin + QLatin1Char('^');
}

QString QVTPWSettingViewController::termsPageURL()
{
    return QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
           HiddenConfig::current()->value(HiddenKey::TermsPagePath);
}

void QVTPWSettingViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());

    const AccountForm::TitleBar bar = AccountForm::makeTitleBar(
        root, m_isStartFirst ? kSetTitle : kResetTitle, m_isStartFirst ? kSetTitleX : kResetTitleX);
    setLbTitle(bar.title);
    m_topTitleView = bar.titleView;
    m_btnBack = bar.back;
    connect(m_btnBack, &QPushButton::clicked, this, [this] { backButtonAction(); });

    m_scrollView = AccountForm::makeScrollView(root, AccountForm::kTitleBarHeight);
    m_scrollContent = m_scrollView->widget();
    setScrollViewForVisible(m_scrollView);

    const int width = screen.width();
    const int left = 20;
    const int inner = width - 2 * left;
    m_contentsView = new ui::View(m_scrollContent);
    m_contentsView->setObjectName(QStringLiteral("contentsView"));
    m_contentsView->setGeometry(0, 0, width, kFormHeight);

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

    const int half = (inner - 10) / 2;
    m_btnExit = AccountForm::makeButton(m_contentsView, QStringLiteral("btnExit"),
                                        m_isStartFirst ? QStringLiteral("종료") : QStringLiteral("취소"),
                                        QRect(left, 262, half, 44), AccountForm::kPlainColor);
    m_btnConfirm =
        AccountForm::makeButton(m_contentsView, QStringLiteral("btnConfirm"), QStringLiteral("확인"),
                                QRect(left + half + 10, 262, half, 44), AccountForm::kConfirmColor);
    m_btnBack->setHidden(m_isStartFirst);

    observeEditing(m_tfBirthDay.data());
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

void QVTPWSettingViewController::showNotice(const QString& message)
{
    showAlertWithTitle(kAlertTitle, message, kOk)->open();
}

// --- keypad --------------------------------------------------------------------------------------

QVTTextField* QVTPWSettingViewController::keypadField() const
{
    return m_keypadIndex == 1 ? m_tfPWRe : m_tfPW;
}

void QVTPWSettingViewController::pwInputButtonAction()
{
    m_tfPW->clear();
    m_keypadIndex = 0;
    showNumKeyForViewMode(m_tfPW, m_scrollView);
}

void QVTPWSettingViewController::pwReInputButtonAction()
{
    m_tfPWRe->clear();
    m_keypadIndex = 1;
    showNumKeyForViewMode(m_tfPWRe, m_scrollView);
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
    if (!getFilter())
        return;
    const bool onConfirmation = m_keypadIndex == 1;
    switch (type) {
    case kToolbarConfirm:
        hideNumKeyForViewMode(m_scrollView);
        break;
    case kToolbarPrev:
        if (onConfirmation) {
            pwInputButtonAction();
        } else {
            hideNumKeyForViewMode(m_scrollView);
            m_tfBirthDay->setFocus();
        }
        break;
    case kToolbarNext:
        if (!onConfirmation)
            pwReInputButtonAction();
        break;
    default:
        break;
    }
}

// --- confirm -------------------------------------------------------------------------------------

void QVTPWSettingViewController::confirmButtonAction()
{
    AccountForm::endEditing(view());
    hideNumKeyForViewMode(m_scrollView);
    const QString birthDay = m_tfBirthDay->text();
    const QString pin = m_tfPW->text();
    if (const std::optional<QString> refusal =
            AccountInputChecks::pinSetting(birthDay, pin, m_tfPWRe->text())) {
        showNotice(*refusal);
        return;
    }
    const QString workCode = m_isStartFirst ? kFirstPinWorkCode : kResetPinWorkCode;
    qCInfo(lcAccount).noquote() << QStringLiteral("%1 sent for %2")
                                       .arg(m_isStartFirst ? QStringLiteral("first PIN")
                                                           : QStringLiteral("PIN reset"),
                                            maskLoginID(appInfo().userInfo().loginID()));
    QPointer<QVTPWSettingViewController> self(this);
    sendRequest(workCode, pinData(birthDay, pin), std::nullopt,
                [self](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (self)
                        self->pinResult(code, dictionary, error);
                });
}

void QVTPWSettingViewController::pinResult(const QString& workCode,
                                           const std::optional<QVTOrderedDictionary>& dictionary,
                                           const std::optional<QString>& error)
{
    responseAPI(workCode, dictionary, error);
    if (dictionary) {
        if (!isSuccessReply(dictionary))
            return;
        if (m_isStartFirst) {
            pushTermsPage();
            return;
        }
        QPointer<QVTPWSettingViewController> self(this);
        showAlertWithTitle(kAlertTitle, kResetDoneText, kOk)->open([self](int) {
            // The count first: the login screen reads it as it appears during the pop.
            Settings::setLoginCnt(QStringLiteral("0"));
            if (!self)
                return;
            if (ui::NavigationController* stack = loginStackFor(self))
                stack->popToRootViewController(true);
        });
        return;
    }
    if (error)
        showNotice(*error);
}

void QVTPWSettingViewController::pushTermsPage()
{
    const QByteArray body = httpClient().getURLBodyStringWithWorkCode(kTermsWorkCode, QString());
    auto* terms =
        new QVTTermsAgreeWebViewController(makeWebRequestWithURL(termsPageURL(), body), kTermsTitle);
    if (ui::NavigationController* stack = loginStackFor(this))
        stack->pushViewController(terms, true);
    else
        delete terms;
}

// --- leaving -------------------------------------------------------------------------------------

void QVTPWSettingViewController::exitButtonAction()
{
    AccountForm::endEditing(view());
    hideNumKeyForViewMode(m_scrollView);
    if (m_isStartFirst)
        exitApp(true);
    else
        backButtonAction();
}

void QVTPWSettingViewController::backButtonAction()
{
    QPointer<QVTPWSettingViewController> self(this);
    showAlertWithTitle(kAlertTitle, kCancelQuestionText, {QStringLiteral("취소"), QStringLiteral("확인")})
        ->open([self](int index) {
            if (index != 1 || !self)
                return;
            if (ui::NavigationController* stack = loginStackFor(self))
                stack->popToRootViewController(true);
        });
}

} // namespace hc
