#pragma once
// Phone certification: proves that the user holds the mobile number that is the login ID. The
// server sends a certification number by SMS (work code "34"), the user types it back ("01"), and
// on success the PIN setting screen follows on the login stack with the same isStartFirst.
//
// Two roles (isStartFirst, NO when made): YES in the first set-up, where this screen is the root
// of the login stack, the back button is hidden and the exit button "종료" asks to end the app
// (exitApp); NO for a PIN reset pushed from the login screen, where the exit button "취소" acts as
// the back button: "취소할까요?" [취소, 확인], "확인" pops the login stack to its root.
//
// SMS request (sendPhoneNumButtonAction), first failing check shown in "알림" [확인]:
//   the phone number empty, not a mobile number, the certification countdown running with more
//   than 1 second left ("SMS 요청중입니다.\n잠시만 기다려 주세요.": 299 of its 300 seconds).
//   Then the number (as typed) becomes the user record's login ID and the last login ID, and "34"
//   is sent without data. On "00" the app delegate's certification countdown starts (300) and
//   "인증번호가 SMS로 발송되었습니다." shows.
// Certification check (sendCertificationNumButtonAction): the certification number empty, then
//   the phone number empty; no form check, so any phone number text is sent. The number becomes
//   the login ID and the last login ID, "01" is sent with "<certification number>^<Y|N>^" (Y in
//   the first set-up). On "00" the login ID and last login ID are stored again, the countdown
//   stops and the PIN setting screen is pushed.
// Either reply goes through the common reply step first; without a reply but with an error text
// (a transport failure, or the refusal off the cellular network) that text shows in "알림" [확인].
// A refusal leaves the screen as it is.
//
// While the certification countdown runs, the label under the certification number
// (lbCertificationTime) shows the time left until a new SMS may be requested
// (countdownText(), updated at each "certificationTimeTic"); it is hidden otherwise.
//
// Appearing empties the certification number, speaks the guidance, shows the countdown and sizes
// the scroll content to the form height plus 130. The countdown belongs to the app delegate: leaving the
// screen does not reset it. Return in a field runs its button. The desktop keyboard has no "Go" key, so the
// return key keeps its look. Widgets carry their property names as object names. Main thread only.
#include "ui/QVTBaseViewController.h"
#include "ui/QVTTextField.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace hc {

namespace ui {
class NavigationController;
class View;
} // namespace ui

class QVTPhoneCertificationViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("휴대폰 인증");
    static inline const QString kSmsSentText = QStringLiteral("인증번호가 SMS로 발송되었습니다.");
    static inline const QString kSpokenGuide = QStringLiteral(
        "인증번호요청 버튼을 클릭 후, SMS로 전송된 인증번호 입력, 그리고 인증번호 확인 버튼을 클릭하세요.");
    static inline const QString kSmsRequestWorkCode = QStringLiteral("34");
    static inline const QString kCertificationWorkCode = QStringLiteral("01");
    static constexpr int kFormHeight = 230;
    static constexpr int kSmsInfoY = 240;
    static constexpr int kContentExtra = 130;

    explicit QVTPhoneCertificationViewController(QObject* parent = nullptr);

    bool isStartFirst() const { return m_isStartFirst; }
    // Set by the maker before the screen is shown.
    void setIsStartFirst(bool value) { m_isStartFirst = value; }

    // The data of "01": the certification number as typed, then "Y" or "N", each followed by "^".
    static QString certificationData(const QString& certificationNumber, bool isStartFirst);
    // The countdown's text for the seconds left ("인증번호 재요청은 4:59 후에 할 수 있습니다.").
    static QString countdownText(int secondsLeft);

    ScrollView* scrollView() const { return m_scrollView; }
    ui::View* contentsView() const { return m_contentsView; }
    QWidget* smsInfoMessage() const { return m_smsInfoMessage; }
    QVTTextField* tfPhoneNum() const { return m_tfPhoneNum; }
    QVTTextField* tfCertificationNum() const { return m_tfCertificationNum; }
    QPushButton* btnSendPhoneNum() const { return m_btnSendPhoneNum; }
    QPushButton* btnSendCertificationNum() const { return m_btnSendCertificationNum; }
    QPushButton* btnBack() const { return m_btnBack; }
    QPushButton* btnExitApp() const { return m_btnExitApp; }
    QLabel* lbCertificationTime() const { return m_lbCertificationTime; }

    void sendPhoneNumButtonAction();
    void sendCertificationNumButtonAction();
    void exitButtonAction();
    // Replaces the plain pop: "취소할까요?" [취소, 확인]; "확인" pops the login stack to its root.
    void backButtonAction() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void smsRequestResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                          const std::optional<QString>& error);
    void certificationResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                             const std::optional<QString>& error);
    void storeLoginID(const QString& phone);
    void showCountdown();

    bool m_isStartFirst = false;
    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_scrollContent;
    QPointer<ui::View> m_contentsView;
    QPointer<QWidget> m_smsInfoMessage;
    QPointer<QVTTextField> m_tfPhoneNum;
    QPointer<QVTTextField> m_tfCertificationNum;
    QPointer<QPushButton> m_btnSendPhoneNum;
    QPointer<QPushButton> m_btnSendCertificationNum;
    QPointer<QPushButton> m_btnBack;
    QPointer<QPushButton> m_btnExitApp;
    QPointer<QLabel> m_lbCertificationTime;
};

} // namespace hc
