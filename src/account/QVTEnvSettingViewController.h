#pragma once
// The settings screen the side menu opens: the service-notice push switch (kept by the server:
// "96" reads it, "97" writes it), the voice-guidance switch (kept by the app) and a real/test
// server switch whose row stays hidden.
//
// setSettingUI() (each appearance, and the app delegate on activation while this screen is the
// main stack's top): the push, permission and voice rows leave the scroll content first. With the
// notification permission on: the push row at the top, the voice row right below it, and "96" is
// sent; on "00" the push switch is on exactly when D starts with "Y", and that value ("Y"/"N") is
// stored as the persisted push status. Without the permission: the permission row at the top (its
// button opens the system settings), the voice row at y 165, nothing sent. The voice switch follows
// the stored voice flag.
//
// Push switch: "설정을 변경하시겠습니까?" ("취소", "확인"); on "확인" "97" is sent with the new
// value ("N" when on, else "Y") and "^". Only on "00" do the switch and the persisted push status
// change; a refusal or a transport failure leaves both as they were, so the app and the server
// agree. Voice switch: the same question; on "확인" it toggles and stores "Y"/"N", and turning it on
// speaks "음성안내를 시작합니다." after storing "Y". Replies go through the common reply step;
// without a reply, an error text (e.g. the cellular refusal) shows in "알림" [확인].
//
// The notification permission and the system-settings opener are the screen's platform hooks
// (permitted and only logged by default on the desktop); tests replace them. Widgets carry their
// property names as object names; switches carry their state in accessibility labels. Main thread
// only.
#include "ui/QVTBaseViewController.h"
#include "ui/ScreenRoles.h"

#include <QPointer>

#include <functional>

class QPushButton;
class QWidget;

namespace hc {

class QVTEnvSettingViewController : public QVTBaseViewController, public SettingsScreenRole
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("환경설정");
    static inline const QString kSpokenTitle = QStringLiteral("환경설정 입니다.");
    static inline const QString kChangeQuestion = QStringLiteral("설정을 변경하시겠습니까?");
    static inline const QString kVoiceOnSpeech = QStringLiteral("음성안내를 시작합니다.");
    static inline const QString kReadPushWorkCode = QStringLiteral("96");
    static inline const QString kWritePushWorkCode = QStringLiteral("97");
    static inline const QString kPushLabel = QStringLiteral("서비스알림 on off 버튼 현재 %1");
    static inline const QString kVoiceLabel = QStringLiteral("음성안내 on off 버튼 현재 %1");
    static inline const QString kRealTestLabel = QStringLiteral("운영테스트 on off 버튼 현재 %1");
    static inline const QString kTestOffText =
        QStringLiteral("테스트모드가 설정 해제되어 앱을 종료합니다. 다시 시작해주세요.");
    static inline const QString kTestOnText =
        QStringLiteral("테스트모드가 설정되어 앱을 종료합니다. 다시 시작해주세요.");
    static inline const QString kTestOnSpeech = QStringLiteral("운영테스트를 시작합니다.");
    static constexpr int kRowHeight = 80;
    static constexpr int kPermissionRowHeight = 165;
    static constexpr int kVoiceRowTopWithoutPermission = 165;

    struct PlatformHooks
    {
        std::function<bool()> notificationsPermitted; // empty: permitted
        std::function<void()> openSystemSettings;     // empty: logged only
    };
    static PlatformHooks& platformHooks();

    explicit QVTEnvSettingViewController(QObject* parent = nullptr);

    void setSettingUI() override;
    void pushOptionButtonAction();
    void ttsOptionButtonAction();
    void moveSettingButtonAction();
    void realTestButtonAction();

    QWidget* scrollContent() const { return m_content; }
    QWidget* settingViewPush() const { return m_settingView_Push; }
    QWidget* settingViewPushDeviceNo() const { return m_settingView_PushDeviceNo; }
    QWidget* settingViewTTS() const { return m_settingView_TTS; }
    QWidget* settingViewRealTest() const { return m_settingView_RealTest; }
    QPushButton* btnPushYn() const { return m_btnPushYn; }
    QPushButton* btnTTSEnableYn() const { return m_btnTTSEnableYn; }
    QPushButton* btnRealTestYn() const { return m_btnRealTestYn; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void readPushResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                        const std::optional<QString>& error);
    void askToChange(std::function<void()> onConfirm);
    static void setSwitch(QPushButton* button, const QString& labelFormat, bool on);
    QWidget* makeRow(const char* name, const QString& title, const char* buttonName, QPushButton** button);

    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_settingView_Push;
    QPointer<QWidget> m_settingView_PushDeviceNo;
    QPointer<QWidget> m_settingView_TTS;
    QPointer<QWidget> m_settingView_RealTest;
    QPushButton* m_btnPushYn = nullptr;
    QPushButton* m_btnTTSEnableYn = nullptr;
    QPushButton* m_btnRealTestYn = nullptr;
    QPushButton* m_btnMoveSetting = nullptr;
};

} // namespace hc
