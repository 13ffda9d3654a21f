/*
 * Phone certification screen: viewDidLoad builds the form once and wires both fields and buttons
 * to two flows, the SMS request and the certification check. Each flow reads the fields, stops at
 * the first failed input check through AccountReply::refuse, stores the login ID, then calls
 * sendRequest with a reply handler wrapped by AccountReply::to. Each handler returns early unless
 * AccountReply::accept passes. The countdown is owned by the app delegate; this screen only reads
 * it in showCountdown, on appearing, after each reply and at each tick notification.
 * setIsStartFirst must be called before the view loads, because viewDidLoad reads m_isStartFirst
 * once for the exit label and the back button.
 */
#include "account/QVTPhoneCertificationViewController.h"

#include "account/AccountForm.h"
#include "account/AccountInputChecks.h"
#include "account/AccountNavigation.h"
#include "account/AccountReply.h"
#include "account/QVTPWSettingViewController.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTTextField.h"
#include "ui/ScrollView.h"

#include <QLabel>
#include <QPushButton>

namespace hc {

namespace {
// Guidance text placed below the form inside the scroll content, not inside the form view.
const QString kSmsInfoText =
    QStringLiteral("휴대폰 번호를 입력하고 인증번호요청 버튼을 누르면 인증번호가 SMS로 발송됩니다.\n"
                   "인증번호를 받지 못했으면 잠시 후 다시 요청하세요.");
} // namespace

QVTPhoneCertificationViewController::QVTPhoneCertificationViewController(QObject* parent)
    : QVTBaseViewController(parent)
{
}

QString QVTPhoneCertificationViewController::certificationData(const QString& certificationNumber,
                                                               bool isStartFirst)
{
    // No separator escaping: a '^' typed into the number lands in the data as is. Example:
    // ("123456", true) gives "123456^Y^", and ("123456", false) gives "123456^N^".
    return certificationNumber + QLatin1Char('^') + (isStartFirst ? QLatin1Char('Y') : QLatin1Char('N')) +
           QLatin1Char('^');
}

void QVTPhoneCertificationViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    const AccountForm::ScreenFrame frame = AccountForm::makeScreenFrame(this, kTitle, 60, kFormHeight);
    m_btnBack = frame.bar.back;
    m_scrollView = frame.scroll;
    m_scrollContent = frame.content;
    m_contentsView = frame.contents;

    const int width = m_contentsView->width();
    const int left = 20;
    const int buttonWidth = 110;
    // The field and its button share one row with an 8-pixel gap. For a width of 360: 360 - 40 -
    // 110 - 8 = 202, so the field ends at 222 and the button starts at 360 - 20 - 110 = 230.
    const int fieldWidth = width - 2 * left - buttonWidth - 8;

    AccountForm::makeLabel(m_contentsView, QStringLiteral("lbPhoneNum"), QStringLiteral("휴대폰 번호"),
                           QRect(left, 16, width - 2 * left, 22));
    m_tfPhoneNum = AccountForm::makeTextField(m_contentsView, QStringLiteral("tfPhoneNum"),
                                              QStringLiteral("휴대폰 번호 (아이디)"),
                                              QRect(left, 42, fieldWidth, AccountForm::kFieldHeight));
    m_btnSendPhoneNum = AccountForm::makeButton(
        m_contentsView, QStringLiteral("btnSendPhoneNum"), QStringLiteral("인증번호요청"),
        QRect(width - left - buttonWidth, 42, buttonWidth, AccountForm::kFieldHeight),
        AccountForm::kPlainColor);

    AccountForm::makeLabel(m_contentsView, QStringLiteral("lbCertificationNum"), QStringLiteral("인증번호"),
                           QRect(left, 94, width - 2 * left, 22));
    m_tfCertificationNum = AccountForm::makeTextField(
        m_contentsView, QStringLiteral("tfCertificationNum"), QStringLiteral("SMS로 받은 인증번호"),
        QRect(left, 120, fieldWidth, AccountForm::kFieldHeight));
    m_btnSendCertificationNum = AccountForm::makeButton(
        m_contentsView, QStringLiteral("btnSendCertificationNum"), QStringLiteral("인증번호 확인"),
        QRect(width - left - buttonWidth, 120, buttonWidth, AccountForm::kFieldHeight),
        AccountForm::kConfirmColor);

    // Starts empty and hidden; showCountdown sets its text and visibility.
    m_lbCertificationTime = AccountForm::makeLabel(m_contentsView, QStringLiteral("lbCertificationTime"),
                                                   QString(), QRect(left, 161, width - 2 * left, 16));
    m_lbCertificationTime->setFont(ui::systemFont(12));
    m_lbCertificationTime->setStyleSheet(QStringLiteral("color: rgb(199, 81, 16)"));
    m_lbCertificationTime->hide();

    // The title is fixed here from m_isStartFirst; changing the role after the view has loaded
    // does not relabel it.
    m_btnExitApp = AccountForm::makeButton(m_contentsView, QStringLiteral("btnExitApp"),
                                           m_isStartFirst ? QStringLiteral("종료") : QStringLiteral("취소"),
                                           QRect(left, 178, width - 2 * left, 44), AccountForm::kPlainColor);

    // Its y, kSmsInfoY (240), sits just under the form height kFormHeight (230) on the same scroll
    // content.
    auto* info = AccountForm::makeLabel(m_scrollContent, QStringLiteral("smsInfoMessage"), kSmsInfoText,
                                        QRect(left, kSmsInfoY, width - 2 * left, 90));
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setFont(ui::systemFont(13));
    m_smsInfoMessage = info;

    // In the first set-up this screen is the stack's root, so there is nowhere to go back to.
    m_btnBack->setHidden(m_isStartFirst);
    // Prefills the phone field only when a non-empty last login ID is stored; otherwise the field
    // stays as made.
    const Settings::Text last = Settings::lastLoginID();
    if (last && !last->isEmpty())
        m_tfPhoneNum->setText(*last);

    observeEditing(m_tfPhoneNum.data());
    observeEditing(m_tfCertificationNum.data());
    // Return in a field runs the same action as the button beside it.
    connect(m_tfPhoneNum, &QLineEdit::returnPressed, this, [this] { sendPhoneNumButtonAction(); });
    connect(m_tfCertificationNum, &QLineEdit::returnPressed, this,
            [this] { sendCertificationNumButtonAction(); });
    connect(m_btnSendPhoneNum, &QPushButton::clicked, this, [this] { sendPhoneNumButtonAction(); });
    connect(m_btnSendCertificationNum, &QPushButton::clicked, this,
            [this] { sendCertificationNumButtonAction(); });
    connect(m_btnExitApp, &QPushButton::clicked, this, [this] { exitButtonAction(); });
    // Each tick refreshes the label; the observer is registered with this object as its owner.
    ui::Services::notifications().addObserver(AppTimers::kCertificationTimeTic, this,
                                              [this](const QVariantMap&) { showCountdown(); });
}

void QVTPhoneCertificationViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // A certification number left from an earlier visit is cleared on each appearance; the phone
    // number is kept.
    m_tfCertificationNum->clear();
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSpokenGuide);
    // Content height = 230 + 130 = 360, room for the form plus the guidance text below it.
    m_scrollContent->resize(m_scrollView->width(), kFormHeight + kContentExtra);
    showCountdown();
}

QString QVTPhoneCertificationViewController::countdownText(int secondsLeft)
{
    // Negative input is clamped to 0. Seconds are zero-padded to two digits: 299 gives "4:59", 65
    // gives "1:05", -3 gives "0:00".
    const int seconds = qMax(0, secondsLeft);
    return QStringLiteral("인증번호 재요청은 %1:%2 후에 할 수 있습니다.")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void QVTPhoneCertificationViewController::showCountdown()
{
    // Returns when the label has not been made yet or was destroyed; the QPointer is null in both
    // cases.
    if (!m_lbCertificationTime)
        return;
    AppDelegateInterface* delegate = appDelegate();
    // A new request is refused while the count is above 1 (see sendPhoneNumButtonAction).
    const int left =
        delegate && delegate->isCertificationTimerRunning() ? delegate->certificationButtonTimerCnt() - 1 : 0;
    // Example: a count of 300 shows 299, "4:59"; a count of 1 gives 0, and the label hides exactly
    // when a new request becomes allowed.
    m_lbCertificationTime->setText(countdownText(left));
    m_lbCertificationTime->setVisible(left > 0);
}

void QVTPhoneCertificationViewController::storeLoginID(const QString& phone)
{
    // Writes both the in-memory user record and the persisted last login ID.
    appInfo().userInfo().setLoginID(phone);
    Settings::setLastLoginID(phone);
}

// --- SMS request ---------------------------------------------------------------------------------

void QVTPhoneCertificationViewController::sendPhoneNumButtonAction()
{
    // Ends editing first so both fields' text is final before it is read.
    AccountForm::endEditing(view());
    const QString phone = m_tfPhoneNum->text();
    AppDelegateInterface* delegate = appDelegate();
    const bool running = delegate && delegate->isCertificationTimerRunning();
    const int secondsLeft = delegate ? delegate->certificationButtonTimerCnt() : 0;
    // refuse shows the first failed check and returns true; the screen is then left as it is.
    if (AccountReply::refuse(this, AccountInputChecks::smsRequest(phone, running, secondsLeft)))
        return;
    // Stored before sending, so the ID stays stored even when the request later fails.
    storeLoginID(phone);
    // Only the masked number reaches the log.
    qCInfo(lcAccount).noquote() << QStringLiteral("SMS request for %1").arg(maskLoginID(phone));
    sendRequest(kSmsRequestWorkCode, std::nullopt, std::nullopt,
                AccountReply::to(this, &QVTPhoneCertificationViewController::smsRequestResult));
}

void QVTPhoneCertificationViewController::smsRequestResult(
    const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
    const std::optional<QString>& error)
{
    // On a refused or failed reply the countdown is not started, so a new request stays possible
    // at once.
    if (!AccountReply::accept(this, workCode, dictionary, error))
        return;
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->startCertificationTimer();
    // Shown at once so the label appears without waiting for the first tick.
    showCountdown();
    AccountReply::showNotice(this, kSmsSentText);
}

// --- certification check -------------------------------------------------------------------------

void QVTPhoneCertificationViewController::sendCertificationNumButtonAction()
{
    AccountForm::endEditing(view());
    const QString number = m_tfCertificationNum->text();
    const QString phone = m_tfPhoneNum->text();
    // Only emptiness of the two fields is checked here; the phone number's form is not.
    if (AccountReply::refuse(this, AccountInputChecks::certification(number, phone)))
        return;
    storeLoginID(phone);
    qCInfo(lcAccount).noquote() << QStringLiteral("certification check for %1 (%2)")
                                       .arg(maskLoginID(phone), m_isStartFirst
                                                                    ? QStringLiteral("first set-up")
                                                                    : QStringLiteral("PIN reset"));
    // Reply goes to certificationResult; the data carries the role as Y or N.
    sendRequest(kCertificationWorkCode, certificationData(number, m_isStartFirst), std::nullopt,
                AccountReply::to(this, &QVTPhoneCertificationViewController::certificationResult));
}

void QVTPhoneCertificationViewController::certificationResult(
    const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
    const std::optional<QString>& error)
{
    if (!AccountReply::accept(this, workCode, dictionary, error))
        return;
    // Reads the phone field as it is now, when the reply arrives.
    storeLoginID(m_tfPhoneNum->text());
    // The next screen takes over the same role as this one.
    auto* next = new QVTPWSettingViewController;
    next->setIsStartFirst(m_isStartFirst);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->stopCertificationTimer();
    showCountdown();
    // Without a login stack, the unpushed screen is deleted so it is not leaked.
    if (ui::NavigationController* stack = loginStackFor(this))
        stack->pushViewController(next, true);
    else
        delete next;
}

// --- leaving -------------------------------------------------------------------------------------

void QVTPhoneCertificationViewController::exitButtonAction()
{
    AccountForm::endEditing(view());
    // Ends the app in the first set-up, otherwise behaves as back (see the header).
    exitOrGoBack(this, m_isStartFirst);
}

void QVTPhoneCertificationViewController::backButtonAction()
{
    // Asks before leaving instead of popping straight away.
    askCancelToLoginRoot(this);
}

} // namespace hc
