#pragma once
// The login screen, root of the login stack once the first set-up is complete. The login ID is
// the mobile number; the PIN (six digits) is typed on the secure number keypad.
//
// Login (loginButtonAction): the PIN must be six digits ("비밀번호는 숫자로만 6자리로 입력하세요."),
// then the ID a mobile number ("아이디를 정확히 입력하세요."); only the first failing check is shown.
// The ID as typed becomes the user record's login ID; off the cellular network the Wi-Fi or
// mobile-data alert shows and nothing is sent. Sent: "06" with "PIN^token^token^", or in master
// mode with the master passcode as the PIN, "98" with "<marker>^token^" (token: the device's push
// token, "" without one).
//
// Reply (loginResult, after the common reply step):
//   "00"        the data read as a login record: suspended ("자격정지 상태입니다. \n기관에 문의하세요."),
//               else the permission stored and the user's own agency and recipient lists dropped;
//               no role ("등록된 자격이 없습니다.\n기관에 문의하세요." [닫기, 안내], "안내" the notice
//               "A010"), terms not agreed ("필수약관 동의가 필요합니다." then the terms page presented
//               over the login stack as the delegate's agreement stack), else agreeAfterProcess();
//               data that is empty or not a login record ends the flow silently
//   "P3", "P4"  the count stored as the login count; below 5 the failure alert with the count in
//               red, at 5 or more phone certification is pushed without an alert
//   "P5"        the count stored; "비밀번호를 5회 틀렸습니다.\n비밀번호를 재설정해주세요." [취소, 재설정],
//               "재설정" pushes phone certification
//   P3/P4/P5 whose data is not a login record: the connection alert [확인], nothing stored
//   no reply, an error text: that text in an alert "알림" [확인] after the common one.
//
// Role (selectUserType, also reached from agreeAfterProcess): a permission string of another
// length than 10 ends it. A pending push (its data and alert text both non-empty) of program
// "002"/"004" (recipient slot allowed) or "005" (agency-manager slot allowed) leads straight to
// that role, but only when its recipient or agency is in the user's own "86" or "81" list (the
// record of that list becomes the chosen one; "005" also makes the main screen's next agency page
// the page "2"); a push whose recipient or agency is not in the list is dropped. Other programs
// but "006" and "008" are dropped. Then the chooser rows (QVTUserTypeChooser); the care worker
// enters the main screen as soon as its row is placed; a single role enters at once; several show
// the chooser. A row sets the role and goes on (loginAfterProcess); "취소" only closes it.
// loginAfterProcess: the agency manager picks an agency ("81"), the recipient a recipient ("86"),
// both then move to the main screen; "취소" in a pick sets the role back to the one before.
//
// Master mode: a long press on btnMasterMode toggles it, only when the settings hold a master
// passcode and a marker word (no built-in values: without them there is no master mode). While
// on, btnMasterMode is red and tfID editable; off, tfID is not editable.
//
// The PIN-reset link (resetPWRButtonAction): with the operation-test passcode (a setting, no
// built-in value; off while empty) as the PIN, the operation-test question switches the server
// set ("1" on "확인", "2" on "취소"), clears the session id and logs out; otherwise
// "비밀번호를 재설정할까요?" [취소, 확인] pushes phone certification.
//
// Appearing: the server is chosen anew; a stored last login ID fills tfID and locks it; tfPW is
// emptied; with the login count "5" the five-failures alert [재설정] shows, else (unless the exit
// flag is "Y") the spoken guidance; the exit flag becomes "N".
//
// Widgets carry their property names as object names (tfID, tfPW, btnLogin, ...). Main thread only.
#include "platform/ui/LongPressRecognizer.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTTextField.h"
#include "ui/ScreenRoles.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QPushButton;
class QVTResponse_Login;

namespace hc {

class QVTPushInfo;
class QVTUserTypeChooser;

namespace ui {
class View;
} // namespace ui

class QVTLoginViewController : public QVTBaseViewController, public LoginScreenRole
{
    Q_OBJECT
public:
    static inline const QString kPinFormatText = QStringLiteral("비밀번호는 숫자로만 6자리로 입력하세요.");
    static inline const QString kIdFormatText = QStringLiteral("아이디를 정확히 입력하세요.");
    static inline const QString kSuspendedText = QStringLiteral("자격정지 상태입니다. \n기관에 문의하세요.");
    static inline const QString kNoRoleText = QStringLiteral("등록된 자격이 없습니다.\n기관에 문의하세요.");
    static inline const QString kTermsNeededText = QStringLiteral("필수약관 동의가 필요합니다.");
    static inline const QString kWrongPinText = QStringLiteral(
        "비밀번호가 일치하지 않습니다.\n 5회 실패시 비밀번호를 재설정 하셔야 합니다.\n(실패횟수 %1회)");
    static inline const QString kFiveFailuresText =
        QStringLiteral("비밀번호를 5회 틀렸습니다.\n비밀번호를 재설정해주세요.");
    static inline const QString kLoginGuideText =
        QStringLiteral("비밀번호를 입력 후, 로그인 버튼을 클릭하세요.");
    static inline const QString kResetQuestionText = QStringLiteral("비밀번호를 재설정할까요?");
    static inline const QString kOperationTestMobileText =
        QStringLiteral("운영테스트는 모바일로 접속합니다.");
    static inline const QString kOperationTestQuestionText =
        QStringLiteral("운영테스트모드를 사용하시겠습니까?");
    static inline const QString kOperationTestStartText = QStringLiteral("운영테스트를 시작합니다.");
    static inline const QString kOperationTestOnText =
        QStringLiteral("운영테스트모드가 설정되어 앱을 종료합니다. 다시 시작해주세요.");
    static inline const QString kOperationTestOffText =
        QStringLiteral("운영테스트모드가 설정 해제되어 앱을 종료합니다. 다시 시작해주세요.");
    static inline const QString kTermsTitle = QStringLiteral("이용약관 동의");
    static inline const QString kNoRoleNoticeCode = QStringLiteral("A010");
    static const QStringList kSpeechTestSentences;
    static constexpr int kFormHeight = 400;

    explicit QVTLoginViewController(QObject* parent = nullptr);
    ~QVTLoginViewController() override;

    // --- widgets ---------------------------------------------------------------------------------
    ScrollView* scrollView() const { return m_scrollView; }
    ui::View* contentsView() const { return m_contentsView; }
    QLabel* lbVersion() const { return m_lbVersion; }
    QVTTextField* tfID() const { return m_tfID; }
    QVTTextField* tfPW() const { return m_tfPW; }
    QPushButton* btnInputPW() const { return m_btnInputPW; }
    QPushButton* btnLogin() const { return m_btnLogin; }
    QPushButton* btnPWLink() const { return m_btnPWLink; }
    QPushButton* btnCallMenu() const { return m_btnCallMenu; }
    QPushButton* btnMasterMode() const { return m_btnMasterMode; }
    QPushButton* btnTTSTest() const { return m_btnTTSTest; }
    ui::LongPressRecognizer* masterModeRecognizer() const { return m_masterModeRecognizer; }
    QVTUserTypeChooser* chooser() const { return m_chooser; }

    bool isMasterMode() const { return m_isMasterMode; }
    int mTTSTestIndex() const { return m_ttsTestIndex; }
    // Master login is possible: the settings hold a master passcode and a marker word.
    static bool isMasterLoginConfigured();

    // --- actions ---------------------------------------------------------------------------------
    void inputPWButtonAction();
    void loginButtonAction();
    void resetPWRButtonAction();
    void btnCallMenuAction();
    void ttsTestButtonAction();
    void onLongClickMasterModeButton();
    void chooseUserTypeButtonAction(int userType);
    void chooseUserTypeCancelButtonAction();

    // --- login flow ------------------------------------------------------------------------------
    // The result block of "06" and "98".
    void loginResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                     const std::optional<QString>& error);
    void loginDataParser(const std::optional<QString>& text);
    void setLoginInfo(const QVTResponse_Login& login);
    void agreeAfterProcess() override;
    void selectUserType();
    // previousUserType: the role before this one was set (restored by "취소" in a pick).
    void loginAfterProcess(int previousUserType);

    // --- keypad ----------------------------------------------------------------------------------
    void onPressKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                        const QString& tagName) override;
    void KeyveilToolbarButtonClick(int type, QPushButton* button) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutForm();
    void pushPhoneCertification();
    void openTermsAgreement();
    void showFiveFailuresAlert(const QString& count, const QStringList& buttons, int resetIndex);
    void chooseRole();
    void routePushToRecipient(const QVTPushInfo& push);
    void routePushToAgency(const QVTPushInfo& push);
    void clearPendingPush();
    // clearPendingPush(), then chooseRole().
    void dropPendingPush();
    // dropPendingPush() while this screen still exists: the failure step of the push routes.
    std::function<void()> pushDropper();
    // A push route's rows are in: with the push's row found, the user type is set, store() keeps the
    // row and the main screen follows (with the test-user check); without it noMatchLine is logged
    // and the push dropped.
    void enterPushTarget(bool found, int userType, const QString& noMatchLine,
                         const std::function<void()>& store);
    void enterRole(int userType);
    void setMasterModeLook();

    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_scrollContent;
    QPointer<ui::View> m_contentsView;
    QPointer<QLabel> m_lbVersion;
    QPointer<QVTTextField> m_tfID;
    QPointer<QVTTextField> m_tfPW;
    QPointer<QPushButton> m_btnInputPW;
    QPointer<QPushButton> m_btnLogin;
    QPointer<QPushButton> m_btnPWLink;
    QPointer<QPushButton> m_btnCallMenu;
    QPointer<QPushButton> m_btnMasterMode;
    QPointer<QPushButton> m_btnTTSTest;
    QPointer<ui::LongPressRecognizer> m_masterModeRecognizer;
    QVTUserTypeChooser* m_chooser = nullptr;
    bool m_isMasterMode = false;
    int m_ttsTestIndex = 0;
};

} // namespace hc
