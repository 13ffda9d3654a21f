/*
 * Drives the login screen. viewDidLoad builds the form and viewWillAppear resets it.
 * loginButtonAction then sends the PIN and ID as a "06" request, or a "98" request in master mode,
 * and loginResult branches on the reply header's response code. A "00" reply runs setLoginInfo,
 * then the terms check, agreeAfterProcess and selectUserType, which routes a pending push to its
 * recipient or agency or else falls back to chooseRole and the QVTUserTypeChooser. Shared state is
 * the app-wide user record from loginUser(), Settings values (login count, last ID, master and
 * test passcodes) and the delegate's pending-push fields. Callbacks that reach the controller hold
 * a QPointer and do nothing once the screen is gone.
 */
#include "account/QVTLoginViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTResponse_Login.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "push/QVTPushInfo.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AttributedText.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"
#include "ui/QVTTextField.h"
#include "ui/QVTUserTypeChooser.h"
#include "ui/WebRequestFactory.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace hc {

// ttsTestButtonAction speaks these in order, one per press, starting at index 0. With 24 entries,
// the 25th press speaks an empty string and starts over.
const QStringList QVTLoginViewController::kSpeechTestSentences = {
    QStringLiteral("시작중입니다."),
    QStringLiteral(
        "인증번호요청 버튼을 클릭 후, SMS로 전송된 인증번호 입력, 그리고 인증번호 확인 버튼을 클릭하세요."),
    QStringLiteral("비밀번호는 숫자로만 여섯자리로 입력하세요."),
    QStringLiteral("필수약관은 동의해야 이용 가능합니다."),
    QStringLiteral("비밀번호를 입력 후, 로그인 버튼을 클릭하세요."),
    QStringLiteral("써비스를 시작합니다, 급여종류를 선택하세요."),
    QStringLiteral("업무를 시작합니다, 급여종류를 선택하세요."),
    QStringLiteral("써비스를 종료합니다."),
    QStringLiteral("승인 되었습니다."),
    QStringLiteral("전송 되었습니다."),
    QStringLiteral("재가기관을 선택하세요."),
    QStringLiteral("수급자를 선택하세요."),
    QStringLiteral("차량번호를 선택하세요."),
    QStringLiteral("사용자를 선택하세요."),
    QStringLiteral("써비스 계획보기 입니다."),
    QStringLiteral("써비스 제공 내용보기 입니다."),
    QStringLiteral("써비스 받은 내용보기 입니다."),
    QStringLiteral("공지사항 입니다."),
    QStringLiteral("환경설정 입니다."),
    QStringLiteral("이용약관 입니다."),
    QStringLiteral("음성안내를 시작합니다."),
    QStringLiteral("약관동의에 대한 서명을 입력하세요."),
    QStringLiteral("서명 해 주세요."),
    QStringLiteral("서명 해 주세요, 생략 가능합니다."),
};

namespace {
// Single-button alerts; their callbacks ignore the index.
const QStringList kLoginOk = {QStringLiteral("확인")};
// Index 1 is "확인", which is why the callbacks of these alerts test index == 1.
const QStringList kLoginCancelOk = {QStringLiteral("취소"), QStringLiteral("확인")};

// Gives nullopt only when replyValue finds nothing for the key. A value that QVariant cannot turn
// into text comes back as an empty string instead.
std::optional<QString> loginReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    const std::optional<QVariant> value = replyValue(dictionary, key);
    if (!value)
        return std::nullopt;
    return value->toString();
}

// This helper and the two below do nothing when there is no app delegate.
void speakLoginGuide(const QString& text)
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}

void testUserCheck()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->testUserCheck();
}

void moveToMain()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->moveToMain();
}

// The last of rows whose codeOf() equals code; none for an empty code.
template <class Row, class CodeOf>
std::optional<Row> rowWithCode(const QList<Row>& rows, const QString& code, CodeOf codeOf)
{
    std::optional<Row> found;
    for (const Row& row : rows) {
        // The scan does not stop at the first match, so the last one wins. For example, rows coded
        // "A", "B", "A" searched for "A" give the third row.
        if (!code.isEmpty() && std::invoke(codeOf, row) == code)
            found = row;
    }
    return found;
}

// A reference into the shared app info, so every setter called through it changes the user record
// that other screens read.
QVTUserInfo& loginUser()
{
    return QVTBaseViewController::appInfo().userInfo();
}

// "비밀번호를 5회 틀렸습니다..." with "<count>회" in bold red (the word occurs only for the count 5).
QString fiveFailuresHtml(const QString& count)
{
    return attributedHtml(QVTExtensions::makeAttStringWithRed(QVTLoginViewController::kFiveFailuresText,
                                                              QStringLiteral("%1회").arg(count)));
}

QPushButton* makeLoginBarButton(const QString& name, const QString& title, QWidget* parent)
{
    // The parent widget owns the button, so it is deleted with the bar or the form.
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(ui::systemFont(16));
    return button;
}
} // namespace

QVTLoginViewController::QVTLoginViewController(QObject* parent) : QVTBaseViewController(parent)
{
    // Master mode starts off for each new controller; only onLongClickMasterModeButton turns it
    // on.
    m_isMasterMode = false;
}

QVTLoginViewController::~QVTLoginViewController() = default;

bool QVTLoginViewController::isMasterLoginConfigured()
{
    const Settings::Text passcode = Settings::masterPasscode();
    const Settings::Text marker = Settings::masterMarker();
    // Both settings must exist and be non-empty. If either is missing, the long press cannot
    // enable master mode and loginButtonAction never takes the "98" branch.
    return passcode && !passcode->isEmpty() && marker && !marker->isEmpty();
}

// --- lifecycle -----------------------------------------------------------------------------------

void QVTLoginViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());

    auto* bar = new ui::View(root);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setBackgroundColor(QColor(199, 81, 16));
    // The bar is 44 high, and the scroll view below starts at y 44 so the two do not overlap.
    bar->setGeometry(0, 0, screen.width(), 44);
    auto* title = new QLabel(QStringLiteral("로그인"), bar);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setFont(ui::boldSystemFont(18));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    // The title is inset 50 on both sides to leave the menu button (x 4 to 54) uncovered.
    title->setGeometry(50, 0, screen.width() - 100, 44);
    setLbTitle(title);
    m_btnCallMenu = makeLoginBarButton(QStringLiteral("btnCallMenu"), QStringLiteral("메뉴"), bar);
    m_btnCallMenu->setGeometry(4, 4, 50, 36);
    connect(m_btnCallMenu, &QPushButton::clicked, this, [this] { btnCallMenuAction(); });

    m_scrollView = new ScrollView(root);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setGeometry(0, 44, screen.width(), screen.height() - 44);
    // Created without a parent. setWidget below hands ownership to the scroll area.
    m_scrollContent = new QWidget;
    m_scrollContent->setObjectName(QStringLiteral("scrollContent"));
    m_contentsView = new ui::View(m_scrollContent);
    m_contentsView->setObjectName(QStringLiteral("contentsView"));
    // The form has a fixed height of kFormHeight. layoutForm sizes the content around it and
    // positions it.
    m_contentsView->resize(screen.width(), kFormHeight);
    m_scrollView->setWidget(m_scrollContent);
    setScrollViewForVisible(m_scrollView);

    const int left = 30;
    // A 30-pixel margin on each side, e.g. a 360-wide screen gives fields 300 wide.
    const int width = screen.width() - 2 * left;
    auto* logo = new QLabel(QStringLiteral("로미안"), m_contentsView);
    logo->setObjectName(QStringLiteral("lbLogo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setFont(ui::boldSystemFont(28));
    logo->setGeometry(left, 20, width, 50);

    m_tfID = new QVTTextField(m_contentsView);
    m_tfID->setObjectName(QStringLiteral("tfID"));
    m_tfID->setPadding(10);
    m_tfID->setPlaceholderText(QStringLiteral("아이디(휴대폰번호)"));
    m_tfID->setGeometry(left, 90, width, 44);
    // Lets eventFilter see the ID field gaining focus so it can close the keypad.
    m_tfID->installEventFilter(this);
    observeEditing(m_tfID);

    m_tfPW = new QVTTextField(m_contentsView);
    m_tfPW->setObjectName(QStringLiteral("tfPW"));
    m_tfPW->setPadding(10);
    m_tfPW->setPlaceholderText(QStringLiteral("비밀번호 6자리"));
    m_tfPW->setEchoMode(QLineEdit::Password);
    m_tfPW->setReadOnly(true); // filled from the secure keypad only
    m_tfPW->setGeometry(left, 144, width, 44);
    // Transparent button given tfPW's geometry. Because it is created after tfPW, it stacks above
    // it, so a tap on the read-only field opens the keypad instead.
    m_btnInputPW = new QPushButton(m_contentsView);
    m_btnInputPW->setObjectName(QStringLiteral("btnInputPW"));
    m_btnInputPW->setFlat(true);
    m_btnInputPW->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_btnInputPW->setGeometry(m_tfPW->geometry());
    connect(m_btnInputPW, &QPushButton::clicked, this, [this] { inputPWButtonAction(); });

    m_btnLogin = makeLoginBarButton(QStringLiteral("btnLogin"), QStringLiteral("로그인"), m_contentsView);
    m_btnLogin->setGeometry(left, 204, width, 50);
    connect(m_btnLogin, &QPushButton::clicked, this, [this] { loginButtonAction(); });
    m_btnPWLink =
        makeLoginBarButton(QStringLiteral("btnPWLink"), QStringLiteral("비밀번호 재설정"), m_contentsView);
    // These two buttons share one row, each half the width minus 5, leaving a 10-pixel gap between
    // them.
    m_btnPWLink->setGeometry(left, 264, width / 2 - 5, 36);
    connect(m_btnPWLink, &QPushButton::clicked, this, [this] { resetPWRButtonAction(); });
    m_btnTTSTest =
        makeLoginBarButton(QStringLiteral("btnTTSTest"), QStringLiteral("음성안내 테스트"), m_contentsView);
    m_btnTTSTest->setGeometry(left + width / 2 + 5, 264, width / 2 - 5, 36);
    connect(m_btnTTSTest, &QPushButton::clicked, this, [this] { ttsTestButtonAction(); });

    m_lbVersion = new QLabel(m_contentsView);
    m_lbVersion->setObjectName(QStringLiteral("lbVersion"));
    m_lbVersion->setAlignment(Qt::AlignCenter);
    m_lbVersion->setFont(ui::systemFont(13));
    m_lbVersion->setGeometry(left, 316, width, 20);

    m_btnMasterMode = new QPushButton(m_contentsView);
    m_btnMasterMode->setObjectName(QStringLiteral("btnMasterMode"));
    m_btnMasterMode->setFlat(true);
    // A 60x60 target in the bottom-right corner of the form.
    m_btnMasterMode->setGeometry(screen.width() - 60, kFormHeight - 60, 60, 60);
    // Applies the off look before the first show, since m_isMasterMode is false here.
    setMasterModeLook();
    m_masterModeRecognizer = new ui::LongPressRecognizer(m_btnMasterMode);
    connect(m_masterModeRecognizer, &ui::LongPressRecognizer::ended, this,
            [this] { onLongClickMasterModeButton(); });

    // The chooser is a child of this controller. Its two signals are the only way a chosen row or
    // a cancel comes back.
    m_chooser = new QVTUserTypeChooser(this, QStringLiteral("login_"));
    connect(m_chooser, &QVTUserTypeChooser::rowChosen, this,
            [this](int userType) { chooseUserTypeButtonAction(userType); });
    connect(m_chooser, &QVTUserTypeChooser::cancelled, this, [this] { chooseUserTypeCancelButtonAction(); });

    // Starts with no role and a ten-character all-zero permission, the length that selectUserType
    // requires.
    loginUser().setSelectUserType(QVTUserType_None);
    loginUser().setPermission(QStringLiteral("0000000000"));
    m_lbVersion->setText(QStringLiteral("버전  %1").arg(appInfo().deviceInfo().appVersion));
}

void QVTLoginViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // Resets the shared app info each time the screen appears, before the login ID is restored.
    appInfo().resetting();
    const Settings::Text lastID = Settings::lastLoginID();
    // A stored ID fills the field and locks it. Only toggling master mode makes it editable again.
    if (lastID && !lastID->isEmpty()) {
        m_tfID->setText(*lastID);
        m_tfID->setReadOnly(true);
    }
    // The PIN is never kept across appearances.
    m_tfPW->clear();
    m_ttsTestIndex = 0;
    layoutForm();

    const Settings::Text count = Settings::loginCnt();
    // A string comparison, so only the exact text "5" shows the alert. The single "재설정" button is
    // index 0, so dismissing the alert always leads to phone certification.
    if (count && *count == QLatin1String("5")) {
        showFiveFailuresAlert(*count, {QStringLiteral("재설정")}, 0);
    } else if (appInfo().exitFlag() != QLatin1String("Y")) {
        // The exit flag set to "Y" suppresses the spoken guide for one appearance, because it is
        // reset to "N" just after.
        speakLoginGuide(kLoginGuideText);
    }
    appInfo().setExitFlag(QStringLiteral("N"));
}

void QVTLoginViewController::layoutForm()
{
    const int scrollHeight = m_scrollView->height();
    const int width = m_scrollView->width();
    // The content is never shorter than the form, so a short scroll area scrolls instead of
    // clipping.
    m_scrollContent->resize(width, std::max(kFormHeight, scrollHeight));
    // Places the form a third of the way into any spare height. A 700-high scroll area gives (700
    // - 400) / 3 = 100; a 300-high one gives max(0, -33) = 0.
    m_contentsView->move(0, std::max(0, (scrollHeight - kFormHeight) / 3));
}

bool QVTLoginViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Beginning to edit the ID closes the keypad.
    // The event type first: a field being destroyed sends events while it is only a QWidget,
    // and reading the field's pointer then is a cast to a type the object no longer has.
    if (event->type() == QEvent::FocusIn && watched == m_tfID.get() && getFilter())
        hideNumKeyForViewMode(m_scrollView);
    // Never consumes the event; the base filter still sees every event.
    return QVTBaseViewController::eventFilter(watched, event);
}

// --- keypad --------------------------------------------------------------------------------------

void QVTLoginViewController::inputPWButtonAction()
{
    // Clearing first means each keypad session starts from an empty PIN rather than appending to
    // an old one.
    m_tfPW->clear();
    showNumKeyForViewMode(m_tfPW, m_scrollView);
}

void QVTLoginViewController::onPressKeyveil(const QByteArray& encData, const QString&,
                                            const QString& dummyText, const QString&)
{
    // Only the encrypted data and the dummy text are used; the other two arguments are ignored.
    writeKeypadDigits(m_tfPW, encData, dummyText);
}

void QVTLoginViewController::KeyveilToolbarButtonClick(int type, QPushButton*)
{
    // Toolbar presses are ignored unless getFilter() is set, the same condition eventFilter
    // checks.
    if (!getFilter())
        return;
    switch (type) {
    case kToolbarConfirm:
        hideNumKeyForViewMode(m_scrollView);
        break;
    case kToolbarPrev:
        hideNumKeyForViewMode(m_scrollView);
        // "Prev" closes the keypad and hands focus back to the ID field, the one field above the
        // PIN.
        m_tfID->setFocus();
        break;
    case kToolbarNext:
        qCInfo(lcAccount).noquote() << QStringLiteral("다음 작업 처리를 하세요.");
        break;
    default:
        break;
    }
}

// --- login ---------------------------------------------------------------------------------------

void QVTLoginViewController::loginButtonAction()
{
    // Clears focus only when it sits inside this screen, so other windows keep theirs.
    if (QWidget* focus = QApplication::focusWidget(); focus && view()->isAncestorOf(focus))
        focus->clearFocus();
    hideNumKeyForViewMode(m_scrollView);
    qCInfo(lcAccount).noquote() << QStringLiteral("=======================login NSString *msg = nil");

    const QString pin = m_tfPW->text();
    const QString id = m_tfID->text();
    // The PIN is checked before the ID, so a bad PIN hides any ID error.
    if (!QVTExtensions::validateCheck_PassWord_New(pin)) {
        showAlertWithTitle(kAlertTitle, kPinFormatText, kLoginOk)->open();
        return;
    }
    if (!QVTExtensions::validateCheck_PhoneNumber(id)) {
        showAlertWithTitle(kAlertTitle, kIdFormatText, kLoginOk)->open();
        return;
    }

    // The ID is stored before the network check, so it stays set even when nothing is sent.
    loginUser().setLoginID(id);
    const QString token = appInfo().deviceInfo().deviceToken.value_or(QString());
    QString workCode = QStringLiteral("06");
    // The token fills two fields. PIN "123456" with token "T" gives "123456^T^T^"; without a token
    // it gives "123456^^^".
    QString data = QStringLiteral("%1^%2^%2^").arg(pin, token);
    // Master mode alone is not enough: the typed PIN must equal the stored master passcode.
    // Otherwise the ordinary "06" request is sent, even in master mode.
    if (m_isMasterMode && isMasterLoginConfigured() && pin == *Settings::masterPasscode()) {
        workCode = QStringLiteral("98");
        data = QStringLiteral("%1^%2^").arg(*Settings::masterMarker(), token);
    }

    const int kind = httpClient().reachability();
    // Only reachability kind 2 sends. Kind 1 shows the Wi-Fi text, and any other kind shows the
    // mobile-data text.
    if (kind != 2) {
        showAlertWithTitle(kAlertTitle, kind == 1 ? kWiFiInUseText : kMobileDataText, kLoginOk)->open();
        return;
    }
    QPointer<QVTLoginViewController> self(this);
    sendRequest(workCode, data, std::nullopt,
                [self](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (self)
                        self->loginResult(code, dictionary, error);
                });
}

void QVTLoginViewController::loginResult(const QString& workCode,
                                         const std::optional<QVTOrderedDictionary>& dictionary,
                                         const std::optional<QString>& error)
{
    // The common reply step runs first, even when the dictionary is missing.
    responseAPI(workCode, dictionary, error);
    // Without a dictionary, only an error text produces an alert; no reply and no error ends
    // silently.
    if (!dictionary) {
        if (error)
            showReplyError(*error);
        return;
    }
    const QString headerText = loginReplyText(*dictionary, QStringLiteral("H")).value_or(QString());
    ::QVTResponse_Header header;
    if (headerText.isEmpty() || !header.initWithString(headerText))
        return; // the common step has shown its alert
    const std::optional<QString> data = loginReplyText(*dictionary, QStringLiteral("D"));
    const QString code = header.responseCode();
    if (code == QLatin1String("00")) {
        loginDataParser(data);
        return;
    }
    const bool wrongPin = code == QLatin1String("P3") || code == QLatin1String("P4");
    // Codes other than "00", "P3", "P4" and "P5" end here, leaving whatever the common step
    // showed.
    if (!wrongPin && code != QLatin1String("P5"))
        return;
    ::QVTResponse_Login login;
    if (!login.initWithString(data.value_or(QString()))) {
        // A failure reply without its count: nothing to store or to show as a count.
        showAlertWithTitle(kAlertTitle, kConnectionFailureText, kLoginOk)->open();
        return;
    }
    const QString count = login.loginFailCnt();
    // Stored before any alert, so the next viewWillAppear sees "5" and shows the five-failures
    // alert.
    Settings::setLoginCnt(count);
    QPointer<QVTLoginViewController> self(this);
    if (wrongPin) {
        // toInt() gives 0 for a count that is not a number, so such a count takes the alert
        // branch. Count "3" shows "(실패횟수 3회)" with "3회" in red.
        if (count.toInt() < 5) {
            const QString text = kWrongPinText.arg(count);
            showAlertWithTitleAttMessage(
                kAlertTitle,
                attributedHtml(QVTExtensions::makeAttStringWithRed(text, QStringLiteral("%1회").arg(count))),
                kLoginOk)
                ->open();
        } else {
            pushPhoneCertification();
        }
        return;
    }
    // Here "재설정" is the second button, so resetIndex is 1 and "취소" just closes.
    showFiveFailuresAlert(count, {QStringLiteral("취소"), QStringLiteral("재설정")}, 1);
}

void QVTLoginViewController::showFiveFailuresAlert(const QString& count, const QStringList& buttons,
                                                   int resetIndex)
{
    QPointer<QVTLoginViewController> self(this);
    showAlertWithTitleAttMessage(kAlertTitle, fiveFailuresHtml(count), buttons)
        ->open([self, resetIndex](int index) {
            // Any button other than resetIndex only closes the alert.
            if (self && index == resetIndex)
                self->pushPhoneCertification();
        });
}

void QVTLoginViewController::loginDataParser(const std::optional<QString>& text)
{
    // Missing or empty data, or data that does not parse, ends the "00" flow with no alert.
    if (!text || text->isEmpty())
        return;
    ::QVTResponse_Login login;
    if (!login.initWithString(*text))
        return;
    setLoginInfo(login);
}

void QVTLoginViewController::setLoginInfo(const QVTResponse_Login& login)
{
    // A suspended user is stopped before any field of the user record changes.
    if (login.permissionStatus() == QLatin1String("Y")) {
        showAlertWithTitle(kAlertTitle, kSuspendedText, kLoginOk)->open();
        return;
    }
    loginUser().setSelectUserType(QVTUserType_None);
    loginUser().setPermission(login.permissionCode());
    // The lists of the previous login are not this user's.
    loginUser().setAgencyList(std::nullopt);
    loginUser().setReciverList(std::nullopt);
    qCInfo(lcAccount).noquote()
        << QStringLiteral("svrStatus : %1").arg(Settings::networkStatus().value_or(QStringLiteral("(null)")));

    // With no role, the record goes back to the all-zero permission and the app is marked logged
    // out.
    if (loginUser().isAllPermissionNotAllowed()) {
        loginUser().setSelectUserType(QVTUserType_None);
        loginUser().setPermission(QStringLiteral("0000000000"));
        appInfo().setLogin(false);
        QPointer<QVTLoginViewController> self(this);
        showAlertWithTitle(kAlertTitle, kNoRoleText, {QStringLiteral("닫기"), QStringLiteral("안내")})
            ->open([self](int index) {
                // Only the second button, "안내", opens the notice.
                if (index != 1 || !self)
                    return;
                if (AppDelegateInterface* delegate = appDelegate())
                    delegate->showEmergencyNoticeView(kNoRoleNoticeCode, noticePageURL(), false);
            });
        return;
    }
    if (login.agreeYn() == QLatin1String("Y")) {
        agreeAfterProcess();
        return;
    }
    QPointer<QVTLoginViewController> self(this);
    // Any button opens the terms, since the callback ignores the index.
    showAlertWithTitle(kAlertTitle, kTermsNeededText, kLoginOk)->open([self](int) {
        if (self)
            self->openTermsAgreement();
    });
}

void QVTLoginViewController::openTermsAgreement()
{
    ui::ViewController* terms = nullptr;
    const QVTScreenFactory& factory = QVTScreenFactory::shared();
    // The native screen is used only when both the flag and the factory function are set and the
    // function returns a screen; otherwise the web page is built.
    if (factory.useNativeTermsAgreement && factory.termsAgreeNative)
        terms = factory.termsAgreeNative();
    if (!terms) {
        // The page lives on the current server IP, with the path taken from the hidden config and
        // a "Z1" request body.
        const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
                            HiddenConfig::current()->value(HiddenKey::TermsPagePath);
        const ui::WebRequest request = makeWebRequestWithURL(
            url, httpClient().getURLBodyStringWithWorkCode(QStringLiteral("Z1"), QString()));
        terms = new QVTTermsAgreeWebViewController(request, kTermsTitle);
    }
    auto* stack = new ui::NavigationController(terms);
    // The delegate keeps the agreement stack it will later close.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->setAgreeNavigationController(stack);
    // Presents from the navigation controller when there is one, so the terms cover the whole
    // login stack.
    ui::ViewController* presenter =
        navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    presenter->present(stack, true);
}

void QVTLoginViewController::agreeAfterProcess()
{
    // The ID is saved only after the terms are agreed, so the next appearance locks tfID to it.
    Settings::setLastLoginID(loginUser().loginID());
    selectUserType();
}

// --- role ----------------------------------------------------------------------------------------

void QVTLoginViewController::clearPendingPush()
{
    if (AppDelegateInterface* delegate = appDelegate()) {
        // Emptying the data and message is enough to make selectUserType treat the push as gone.
        delegate->setSPushMsgID(QString(QLatin1String("")));
        delegate->setSPushMessage(QString(QLatin1String("")));
        delegate->setSPushData(QString(QLatin1String("")));
    }
}

void QVTLoginViewController::selectUserType()
{
    const QString permission = loginUser().permission();
    qCInfo(lcAccount).noquote() << QStringLiteral("sPermission : %1").arg(permission);
    // Slot checks need a ten-character permission; any other length stops before a role is chosen.
    if (permission.size() != 10)
        return;

    AppDelegateInterface* delegate = appDelegate();
    if (delegate && !delegate->sPushData().isEmpty() && !delegate->sPushMessage().isEmpty()) {
        QVTPushInfo push;
        push.initWithString(delegate->sPushData());
        const QString program = push.program_id;
        // Recipient pushes need permission slot 1, and agency pushes need slot 2. Without the
        // slot, the push falls through to the checks below.
        if ((program == QLatin1String("002") || program == QLatin1String("004")) &&
            loginUser().isPermissionAllowed(1)) {
            routePushToRecipient(push);
            return;
        }
        if (program == QLatin1String("005") && loginUser().isPermissionAllowed(2)) {
            routePushToAgency(push);
            return;
        }
        // Only programs "006" and "008" stay pending past login. All others, including "002",
        // "004" and "005" without their slot, are cleared.
        if (program != QLatin1String("006") && program != QLatin1String("008"))
            clearPendingPush();
    }
    chooseRole();
}

void QVTLoginViewController::dropPendingPush()
{
    clearPendingPush();
    chooseRole();
}

std::function<void()> QVTLoginViewController::pushDropper()
{
    QPointer<QVTLoginViewController> self(this);
    // The failure callback of both fetches. It drops the push and shows the chooser only while the
    // screen exists.
    return [self] {
        if (self)
            self->dropPendingPush();
    };
}

void QVTLoginViewController::enterPushTarget(bool found, int userType, const QString& noMatchLine,
                                             const std::function<void()>& store)
{
    if (!found) {
        qCInfo(lcAccount).noquote() << noMatchLine;
        dropPendingPush();
        return;
    }
    // The user type is set before store(), so the main screen opened next sees both the role and
    // its record.
    loginUser().setSelectUserType(userType);
    store();
    moveToMain();
    testUserCheck();
}

void QVTLoginViewController::routePushToRecipient(const QVTPushInfo& push)
{
    QPointer<QVTLoginViewController> self(this);
    const QString allowNum = push.reciver_allownum;
    m_chooser->fetchRecipients(
        [self, allowNum](const QList<QVTReciver>& recipients) {
            if (!self)
                return;
            // An empty allowNum never matches, so such a push is dropped.
            const std::optional<QVTReciver> found = rowWithCode(recipients, allowNum, &QVTReciver::allowNum);
            self->enterPushTarget(found.has_value(), QVTUserType_Receiver,
                                  QStringLiteral("push: the recipient is not the user's; dropped"),
                                  [&found] { loginUser().setSelectReciverInfo(found); });
        },
        pushDropper());
}

void QVTLoginViewController::routePushToAgency(const QVTPushInfo& push)
{
    QPointer<QVTLoginViewController> self(this);
    const QString code = push.agency_code;
    m_chooser->fetchAgencies(
        [self, code](const QList<QVTAgency>& agencies) {
            if (!self)
                return;
            const std::optional<QVTAgency> found = rowWithCode(agencies, code, &QVTAgency::code);
            self->enterPushTarget(
                found.has_value(), QVTUserType_AgencyManager,
                QStringLiteral("push: the agency is not the user's; dropped"), [&found, &self] {
                    loginUser().setSelectAgencyInfo(found);
                    // When the main screen does not implement MainScreenRole, the agency is still
                    // stored but no page is set.
                    if (auto* main = dynamic_cast<MainScreenRole*>(self->mainViewController()))
                        main->setSAgencyManager_LoadPage(QStringLiteral("2"));
                });
        },
        pushDropper());
}

void QVTLoginViewController::enterRole(int userType)
{
    // The role before the change is passed on so that "취소" in a pick can restore it.
    const int previous = loginUser().selectUserType();
    loginUser().setSelectUserType(userType);
    loginAfterProcess(previous);
    testUserCheck();
}

void QVTLoginViewController::chooseRole()
{
    QPointer<QVTLoginViewController> self(this);
    const bool placed = m_chooser->placeRows(loginUser(), [self](int slot) {
        // The care worker enters the main screen as soon as its row is placed.
        if (self && slot == 0)
            self->enterRole(QVTUserType_Helper);
    });
    // Nothing more happens if the rows could not be placed or this screen went away during
    // placeRows.
    if (!placed || !self)
        return;
    if (loginUser().countPermission() == 1) {
        // With exactly one allowed slot, the loop enters the first allowed one and stops.
        for (int slot = 0; slot < QVTUserInfo::kSlotCount; ++slot) {
            if (loginUser().isPermissionAllowed(slot)) {
                enterRole(QVTUserInfo::userTypeForSlot(slot));
                break;
            }
        }
        return;
    }
    m_chooser->show();
}

void QVTLoginViewController::loginAfterProcess(int previousUserType)
{
    const int type = loginUser().selectUserType();
    // The agency manager and the recipient pick a row first; the main screen follows only from the
    // pick's completion.
    if (type == QVTUserType_AgencyManager) {
        m_chooser->pickAgency(previousUserType, [] { moveToMain(); });
        return;
    }
    if (type == QVTUserType_Receiver) {
        m_chooser->pickRecipient(previousUserType, [] { moveToMain(); });
        return;
    }
    moveToMain();
}

void QVTLoginViewController::chooseUserTypeButtonAction(int userType)
{
    // The dimmed chooser is closed immediately, before the role work starts.
    QVTUserTypeChooser::closeDimmedViewAtOnce(window());
    enterRole(userType);
}

void QVTLoginViewController::chooseUserTypeCancelButtonAction()
{
    removeDimmedViewFromWindow();
}

// --- other actions -------------------------------------------------------------------------------

void QVTLoginViewController::pushPhoneCertification()
{
    ui::NavigationController* nav = navigationController();
    // Nothing happens without a navigation stack or when the factory returns no screen.
    if (!nav)
        return;
    if (ui::ViewController* certification = QVTScreenFactory::shared().phoneCertification(false))
        nav->pushViewController(certification, true);
}

void QVTLoginViewController::btnCallMenuAction()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->leftMenuToggle(true);
}

void QVTLoginViewController::setMasterModeLook()
{
    m_btnMasterMode->setStyleSheet(
        m_isMasterMode ? QStringLiteral("QPushButton { background: red; border: none; }")
                       : QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // A dynamic property mirrors the state so it can be read without parsing the style sheet.
    m_btnMasterMode->setProperty("hcMasterModeOn", m_isMasterMode);
}

void QVTLoginViewController::onLongClickMasterModeButton()
{
    if (!isMasterLoginConfigured()) {
        qCInfo(lcAccount).noquote() << QStringLiteral("master mode: not configured");
        return;
    }
    m_isMasterMode = !m_isMasterMode;
    setMasterModeLook();
    // Turning master mode off locks tfID even when no last login ID was stored.
    m_tfID->setReadOnly(!m_isMasterMode);
}

void QVTLoginViewController::ttsTestButtonAction()
{
    // An out-of-range index, including the one just past the last sentence, speaks an empty string
    // and restarts at 0.
    if (m_ttsTestIndex < 0 || m_ttsTestIndex >= kSpeechTestSentences.size()) {
        speakLoginGuide(QString());
        m_ttsTestIndex = 0;
        return;
    }
    speakLoginGuide(kSpeechTestSentences.at(m_ttsTestIndex));
    ++m_ttsTestIndex;
}

void QVTLoginViewController::resetPWRButtonAction()
{
    const Settings::Text passcode = Settings::operationTestPasscode();
    QPointer<QVTLoginViewController> self(this);
    // The operation-test branch runs only when the typed PIN equals a non-empty test passcode;
    // otherwise the reset question below shows.
    if (passcode && !passcode->isEmpty() && m_tfPW->text() == *passcode) {
        // Reachability other than kind 2 only warns by voice and toast; the question still shows.
        if (httpClient().reachability() != 2) {
            speakLoginGuide(kOperationTestMobileText);
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->showToastView(kOperationTestMobileText);
        }
        showAlertWithTitle(kAlertTitle, kOperationTestQuestionText, kLoginCancelOk)->open([self](int index) {
            if (!self)
                return;
            // "확인" (index 1) turns test mode on; "취소" or any other index turns it off.
            const bool on = index == 1;
            if (on)
                speakLoginGuide(kOperationTestStartText);
            self->showAlertWithTitle(kAlertTitle, on ? kOperationTestOnText : kOperationTestOffText, kLoginOk)
                ->open([on](int) {
                    // The network status becomes "1" when on and "2" when off. The session id is
                    // emptied before logout, so the next start begins a new session.
                    Settings::setNetworkStatus(on ? QStringLiteral("1") : QStringLiteral("2"));
                    Settings::setE2ESessionID(QString(QLatin1String("")));
                    if (AppDelegateInterface* delegate = appDelegate())
                        delegate->logout();
                });
        });
        return;
    }
    // Only "확인" at index 1 leads to phone certification.
    showAlertWithTitle(kAlertTitle, kResetQuestionText, kLoginCancelOk)->open([self](int index) {
        if (self && index == 1)
            self->pushPhoneCertification();
    });
}

} // namespace hc
