#pragma once
// Sets a new PIN after a successful phone certification, which pushes this screen with its own
// isStartFirst: the first PIN in the first set-up (work code "03", title "비밀번호 설정", title
// view at x 60), a PIN reset otherwise ("33", "비밀번호 재설정", x 52). Both need the birth date
// (eight digits, typed on the ordinary keyboard); the new PIN and its confirmation are typed on the
// secure number keypad.
//
// Confirm (confirmButtonAction): ends editing, closes the keypad, then the first failing check of
// AccountInputChecks::pinSetting() shows in "알림" [확인] and nothing is sent; else the work code
// is sent with "<birth date>^<new PIN>^". On "00" (after the common reply step):
//   first set-up: the terms page (QVTTermsAgreeWebViewController, "이용약관 동의", the terms page
//                 path under "http://<server>/vemona", the web body of "Z1" with empty data) is
//                 pushed onto the login stack; the login count is not touched;
//   reset:        "비밀번호 재설정을 완료했습니다." [확인]; closing it sets the login count to "0" and
//                 then pops the login stack to its root (the login screen), so the login screen
//                 appears with the count already cleared.
// Without a reply but with an error text that text shows in "알림" [확인]; a refusal leaves the
// screen and its fields as they are.
//
// Keypad: pwInputButtonAction / pwReInputButtonAction empty tfPW / tfPWRe, set keypadIndex 0 / 1
// and open a fresh keypad; its digits go to tfPWRe when keypadIndex is 1, else to tfPW. Toolbar
// (only while a keypad was opened here): "확인" (0) closes it; "이전" (5) from tfPW closes it and
// focuses the birth date, from tfPWRe moves to tfPW; "다음" (4) from tfPW moves to tfPWRe, from
// tfPWRe does nothing. Starting to edit the birth date closes the keypad; return in it moves on to
// the new PIN.
//
// Back ("취소" in a reset acts the same): "취소할까요?" [취소, 확인], "확인" pops the login stack to
// its root. In the first set-up the back button is hidden and "종료" asks to end the app.
// Appearing speaks "비밀번호는 숫자로만 6자리로 입력하세요.". Widgets carry their property names as
// object names. Main thread only.
#include "ui/QVTBaseViewController.h"
#include "ui/QVTTextField.h"

#include <QPointer>

class QPushButton;

namespace hc {

namespace ui {
class NavigationController;
class View;
} // namespace ui

class QVTPWSettingViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kSetTitle = QStringLiteral("비밀번호 설정");
    static inline const QString kResetTitle = QStringLiteral("비밀번호 재설정");
    static inline const QString kTermsTitle = QStringLiteral("이용약관 동의");
    static inline const QString kResetDoneText = QStringLiteral("비밀번호 재설정을 완료했습니다.");
    static inline const QString kSpokenGuide = QStringLiteral("비밀번호는 숫자로만 6자리로 입력하세요.");
    static inline const QString kFirstPinWorkCode = QStringLiteral("03");
    static inline const QString kResetPinWorkCode = QStringLiteral("33");
    static inline const QString kTermsWorkCode = QStringLiteral("Z1");
    static constexpr int kSetTitleX = 60;
    static constexpr int kResetTitleX = 52;
    static constexpr int kFormHeight = 330;

    explicit QVTPWSettingViewController(QObject* parent = nullptr);

    bool isStartFirst() const { return m_isStartFirst; }
    // Set by the pusher before the screen is shown.
    void setIsStartFirst(bool value) { m_isStartFirst = value; }
    int keypadIndex() const { return m_keypadIndex; }

    // "<birth date>^<new PIN>^".
    static QString pinData(const QString& birthDay, const QString& pin);
    // The address of the terms page: "http://<serverIP>/vemona" followed by the terms page path.
    static QString termsPageURL();

    ScrollView* scrollView() const { return m_scrollView; }
    ui::View* contentsView() const { return m_contentsView; }
    ui::View* topTitleView() const { return m_topTitleView; }
    QVTTextField* tfBirthDay() const { return m_tfBirthDay; }
    QVTTextField* tfPW() const { return m_tfPW; }
    QVTTextField* tfPWRe() const { return m_tfPWRe; }
    QPushButton* btnBack() const { return m_btnBack; }
    QPushButton* btnExit() const { return m_btnExit; }
    QPushButton* btnConfirm() const { return m_btnConfirm; }

    void confirmButtonAction();
    void pwInputButtonAction();
    void pwReInputButtonAction();
    void exitButtonAction();
    // Replaces the plain pop: "취소할까요?" [취소, 확인]; "확인" pops the login stack to its root.
    void backButtonAction() override;

    void onPressKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                        const QString& tagName) override;
    void KeyveilToolbarButtonClick(int type, QPushButton* button) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pinResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                   const std::optional<QString>& error);
    void pushTermsPage();
    QVTTextField* keypadField() const;

    bool m_isStartFirst = false;
    int m_keypadIndex = 0;
    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_scrollContent;
    QPointer<ui::View> m_contentsView;
    QPointer<ui::View> m_topTitleView;
    QPointer<QVTTextField> m_tfBirthDay;
    QPointer<QVTTextField> m_tfPW;
    QPointer<QVTTextField> m_tfPWRe;
    QPointer<QPushButton> m_btnPWInput;
    QPointer<QPushButton> m_btnPWReInput;
    QPointer<QPushButton> m_btnBack;
    QPointer<QPushButton> m_btnExit;
    QPointer<QPushButton> m_btnConfirm;
};

} // namespace hc
