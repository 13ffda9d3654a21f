/*
 * Runs the settings screen. viewDidLoad builds the shared frame and four hidden rows, each holding
 * a label and a switch button whose state lives in its "selected" property. setSettingUI places
 * the visible rows on each appearance and asks the server for the push flag. The switch actions
 * confirm through askToChange, then send a request or write Settings. Platform behaviour comes
 * from the static platformHooks, shared by every instance.
 */
#include "account/QVTEnvSettingViewController.h"

#include "account/AccountForm.h"
#include "account/AccountReply.h"
#include "model/QVTDictionaryDescription.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/AccessibilityService.h"
#include "platform/ui/Services.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/ScrollView.h"

#include <QLabel>
#include <QPushButton>

namespace hc {

namespace {
const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");

// A missing key gives no value; a present key gives its text, which may be empty.
std::optional<QString> settingReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    const std::optional<QVariant> value = replyValue(dictionary, key);
    if (!value)
        return std::nullopt;
    return value->toString();
}

void speakSettingGuide(const QString& text)
{
    // Without an app delegate nothing is spoken.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}
} // namespace

QVTEnvSettingViewController::PlatformHooks& QVTEnvSettingViewController::platformHooks()
{
    // A function-local static: one hooks object, created on first use, shared by every instance
    // and replaced member by member in tests.
    static PlatformHooks hooks;
    return hooks;
}

QVTEnvSettingViewController::QVTEnvSettingViewController(QObject* parent) : QVTBaseViewController(parent) {}

QWidget* QVTEnvSettingViewController::makeRow(const char* name, const QString& title, const char* buttonName,
                                              QPushButton** button)
{
    // Rows are children of m_content, so viewDidLoad must set m_content before any makeRow call. A
    // row's width is the content width at creation; setSettingUI resizes it later.
    auto* row = new QWidget(m_content);
    row->setObjectName(QLatin1String(name));
    row->resize(m_content->width(), kRowHeight);
    auto* label = new QLabel(title, row);
    // The label leaves 120 px on the right. The 70-wide button sits at width - 90, leaving a 20 px
    // margin, and is centred vertically at y (80 - 34) / 2 = 23.
    label->setGeometry(20, 0, row->width() - 120, kRowHeight);
    *button = new QPushButton(row);
    (*button)->setObjectName(QLatin1String(buttonName));
    (*button)->setCheckable(false);
    (*button)->setGeometry(row->width() - 90, (kRowHeight - 34) / 2, 70, 34);
    // Every row starts hidden; only setSettingUI shows rows.
    row->hide();
    return row;
}

void QVTEnvSettingViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    // formHeight 0 gives a contents view with no height; the rows go directly into the scroll
    // content instead.
    const AccountForm::ScreenFrame frame = AccountForm::makeScreenFrame(this, kTitle, 60, 0);
    m_scrollView = frame.scroll;
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    // m_content is set here, before the makeRow calls that use it.
    m_content = m_scrollView->widget();

    m_settingView_Push =
        makeRow("settingView_Push", QStringLiteral("서비스 알림"), "btnPushYn", &m_btnPushYn);
    connect(m_btnPushYn, &QPushButton::clicked, this, [this] { pushOptionButtonAction(); });
    m_settingView_PushDeviceNo = makeRow(
        "settingView_PushDeviceNo", QStringLiteral("알림이 꺼져 있습니다. 설정에서 알림을 허용해 주세요."),
        "btnMoveSetting", &m_btnMoveSetting);
    // The permission row is 165 high, the same as kVoiceRowTopWithoutPermission, so the voice row
    // sits right below it.
    m_settingView_PushDeviceNo->resize(m_content->width(), kPermissionRowHeight);
    m_btnMoveSetting->setText(QStringLiteral("설정"));
    connect(m_btnMoveSetting, &QPushButton::clicked, this, [this] { moveSettingButtonAction(); });
    m_settingView_TTS =
        makeRow("settingView_TTS", QStringLiteral("음성 안내"), "btnTTSEnableYn", &m_btnTTSEnableYn);
    connect(m_btnTTSEnableYn, &QPushButton::clicked, this, [this] { ttsOptionButtonAction(); });
    m_settingView_RealTest =
        makeRow("settingView_RealTest", QStringLiteral("운영 테스트"), "btnRealTestYn", &m_btnRealTestYn);
    connect(m_btnRealTestYn, &QPushButton::clicked, this, [this] { realTestButtonAction(); });
    // All three switches start OFF until the stored flag or the server reply sets them.
    setSwitch(m_btnPushYn, kPushLabel, false);
    setSwitch(m_btnTTSEnableYn, kVoiceLabel, false);
    setSwitch(m_btnRealTestYn, kRealTestLabel, false);
}

void QVTEnvSettingViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    speakSettingGuide(kSpokenTitle);
    // The real/test row is hidden again on every appearance, whatever state it was in.
    m_settingView_RealTest->hide();
    setSettingUI();
}

void QVTEnvSettingViewController::setSwitch(QPushButton* button, const QString& labelFormat, bool on)
{
    button->setProperty("selected", on);
    button->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    ui::Services::accessibility().setLabel(
        button, labelFormat.arg(on ? QStringLiteral("on") : QStringLiteral("off")));
}

void QVTEnvSettingViewController::setSettingUI()
{
    // Before viewDidLoad there is no content, so nothing is laid out or sent.
    if (!m_content)
        return;
    // The three rows leave the content before they are placed again.
    for (QWidget* row :
         {m_settingView_Push.data(), m_settingView_PushDeviceNo.data(), m_settingView_TTS.data()})
        row->hide();
    // The viewport can be 0 wide before the screen is shown; the content's width is used then.
    const int width =
        m_scrollView->viewport()->width() > 0 ? m_scrollView->viewport()->width() : m_content->width();
    // An empty hook counts as permission granted.
    const bool permitted =
        !platformHooks().notificationsPermitted || platformHooks().notificationsPermitted();
    if (permitted) {
        m_settingView_Push->setGeometry(0, 0, width, m_settingView_Push->height());
        m_settingView_Push->show();
        // The voice row starts at the push row's height, y 80.
        m_settingView_TTS->setGeometry(0, m_settingView_Push->height(), width, m_settingView_TTS->height());
        m_settingView_TTS->show();
    } else {
        m_settingView_PushDeviceNo->setGeometry(0, 0, width, m_settingView_PushDeviceNo->height());
        m_settingView_PushDeviceNo->show();
        m_settingView_TTS->setGeometry(0, kVoiceRowTopWithoutPermission, width, m_settingView_TTS->height());
        m_settingView_TTS->show();
    }
    // geometry().bottom() is y + height - 1, so adding 1 gives the exact height: 80 + 80 = 160
    // with permission, 165 + 80 = 245 without.
    m_content->resize(width, m_settingView_TTS->geometry().bottom() + 1);
    // An absent stored flag becomes the empty string, so only exactly "Y" turns the voice switch
    // on.
    setSwitch(m_btnTTSEnableYn, kVoiceLabel, Settings::TTSEnableYN().value_or(QString()) == kYes);
    if (permitted)
        sendRequest(kReadPushWorkCode, std::nullopt, std::nullopt,
                    AccountReply::to(this, &QVTEnvSettingViewController::readPushResult));
}

void QVTEnvSettingViewController::readPushResult(const QString& workCode,
                                                 const std::optional<QVTOrderedDictionary>& dictionary,
                                                 const std::optional<QString>& error)
{
    if (!AccountReply::accept(this, workCode, dictionary, error))
        return;
    // A missing D becomes empty and gives off; any text starting with "Y" gives on.
    const bool on = settingReplyText(*dictionary, QStringLiteral("D")).value_or(QString()).startsWith(kYes);
    setSwitch(m_btnPushYn, kPushLabel, on);
    // The server's value becomes the stored one, so push routing filters by what the server holds.
    Settings::setPushStatus(on ? kYes : kNo);
}

void QVTEnvSettingViewController::askToChange(std::function<void()> onConfirm)
{
    QPointer<QVTEnvSettingViewController> self(this);
    showAlertWithTitle(kAlertTitle, kChangeQuestion, {QStringLiteral("취소"), QStringLiteral("확인")})
        ->open([self, onConfirm = std::move(onConfirm)](int index) {
            if (self && index == 1)
                onConfirm();
        });
}

void QVTEnvSettingViewController::pushOptionButtonAction()
{
    askToChange([this] {
        // The switch state is read when "확인" is pressed and inverted: ON sends "N", OFF sends "Y".
        const QString value = m_btnPushYn->property("selected").toBool() ? kNo : kYes;
        qCInfo(lcAccount).noquote() << QStringLiteral("push setting change to %1 sent").arg(value);
        QPointer<QVTEnvSettingViewController> self(this);
        // The request body is the value followed by "^", for example "Y^".
        sendRequest(kWritePushWorkCode, value + QLatin1Char('^'), std::nullopt,
                    [self, value](const QString& workCode,
                                  const std::optional<QVTOrderedDictionary>& dictionary,
                                  const std::optional<QString>& error) {
                        // The screen is checked again because the reply can arrive after the
                        // screen is gone.
                        if (!self || !AccountReply::accept(self, workCode, dictionary, error))
                            return; // the switch and the stored status stay as they were
                        Settings::setPushStatus(value);
                        // The switch moves only after the stored status is written, and only on
                        // success.
                        setSwitch(self->m_btnPushYn, kPushLabel, value == kYes);
                    });
    });
}

void QVTEnvSettingViewController::ttsOptionButtonAction()
{
    askToChange([this] {
        // The state is read at confirmation time, so "확인" turns voice off when it was on.
        if (m_btnTTSEnableYn->property("selected").toBool()) {
            Settings::setTTSEnableYN(kNo);
            setSwitch(m_btnTTSEnableYn, kVoiceLabel, false);
            return;
        }
        Settings::setTTSEnableYN(kYes); // first, so that the guidance below is heard
        setSwitch(m_btnTTSEnableYn, kVoiceLabel, true);
        speakSettingGuide(kVoiceOnSpeech);
    });
}

void QVTEnvSettingViewController::moveSettingButtonAction()
{
    if (platformHooks().openSystemSettings)
        platformHooks().openSystemSettings();
    else
        qCInfo(lcAccount) << "no system settings page to open on this platform";
}

void QVTEnvSettingViewController::realTestButtonAction()
{
    // This switch flips at once, with no confirmation, before the alert opens.
    const bool test = m_btnRealTestYn->property("selected").toBool();
    setSwitch(m_btnRealTestYn, kRealTestLabel, !test);
    if (!test)
        speakSettingGuide(kTestOnSpeech);
    // Turning test mode off stores "2" and turning it on stores "1"; the value is applied only
    // after the alert closes.
    const QString serverSet = test ? QStringLiteral("2") : QStringLiteral("1");
    showAlertWithTitle(kAlertTitle, test ? kTestOffText : kTestOnText, {QStringLiteral("확인")})
        ->open([serverSet](int) {
            Settings::setNetworkStatus(serverSet);
            Settings::setE2ESessionID(QString());
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->logout();
        });
}

} // namespace hc
