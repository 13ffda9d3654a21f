#pragma once
// Changes the PIN of the logged-in user (work code "04"): current PIN, new PIN and confirmation,
// all three typed on the secure number keypad. The side menu opens it.
//
// Confirm (confirmButtonAction): ends editing, closes the keypad, then the first failing check of
// AccountInputChecks::pinChange() shows in "알림" [확인] and nothing is sent; else "04" is sent
// with "<current PIN>^<new PIN>^". On "00" (after the common reply step) "비밀번호 변경을
// 완료했습니다." [확인], whose closing pops this screen's navigation stack to its root. Without a
// reply but with an error text that text shows in "알림" [확인]; a refusal leaves the screen and
// its fields as they are.
//
// Keypad: prepwInputButtonAction / pwInputButtonAction / pwReInputButtonAction empty tfPrePW /
// tfPW / tfPWRe, set keypadIndex 0 / 1 / 2 and open a fresh keypad; its digits go to the field of
// keypadIndex (any other index changes nothing). Toolbar (only while a keypad was opened here):
// "확인" (0) closes it; "이전" (5) moves tfPWRe -> tfPW -> tfPrePW and does nothing on tfPrePW;
// "다음" (4) moves tfPrePW -> tfPW -> tfPWRe and does nothing on tfPWRe; each move empties the
// target field.
//
// Back is the base class's plain pop. Appearing speaks "비밀번호는 숫자로만 여섯자리로 입력하세요.".
// Widgets carry their property names as object names. Main thread only.
#include "ui/QVTBaseViewController.h"
#include "ui/QVTTextField.h"

#include <QPointer>

class QPushButton;

namespace hc {

namespace ui {
class View;
}

class QVTPWChangeViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("비밀번호 변경");
    static inline const QString kChangeDoneText = QStringLiteral("비밀번호 변경을 완료했습니다.");
    static inline const QString kSpokenGuide = QStringLiteral("비밀번호는 숫자로만 여섯자리로 입력하세요.");
    static inline const QString kChangePinWorkCode = QStringLiteral("04");
    static constexpr int kFormHeight = 330;

    explicit QVTPWChangeViewController(QObject* parent = nullptr);

    int keypadIndex() const { return m_keypadIndex; }
    // For screens and tests that route the keypad themselves; see the header comment.
    void setKeypadIndex(int index) { m_keypadIndex = index; }

    // "<current PIN>^<new PIN>^".
    static QString pinChangeData(const QString& currentPin, const QString& pin);

    ScrollView* scrollView() const { return m_scrollView; }
    ui::View* contentsView() const { return m_contentsView; }
    QVTTextField* tfPrePW() const { return m_tfPrePW; }
    QVTTextField* tfPW() const { return m_tfPW; }
    QVTTextField* tfPWRe() const { return m_tfPWRe; }
    QPushButton* btnBack() const { return m_btnBack; }
    QPushButton* btnConfirm() const { return m_btnConfirm; }

    void confirmButtonAction();
    void prepwInputButtonAction();
    void pwInputButtonAction();
    void pwReInputButtonAction();

    void onPressKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                        const QString& tagName) override;
    void KeyveilToolbarButtonClick(int type, QPushButton* button) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void changeResult(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                      const std::optional<QString>& error);
    QVTTextField* keypadField() const;

    int m_keypadIndex = 0;
    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_scrollContent;
    QPointer<ui::View> m_contentsView;
    QPointer<QVTTextField> m_tfPrePW;
    QPointer<QVTTextField> m_tfPW;
    QPointer<QVTTextField> m_tfPWRe;
    QPointer<QPushButton> m_btnBack;
    QPointer<QPushButton> m_btnConfirm;
};

} // namespace hc
