#pragma once
// The native terms-agreement screen: three required terms, each with an agreement check box
// (checkBox_no1..3, selected means agreed), a button that opens the term's text, a read mark
// (agreeBtn1..3) and a label (agreeLabel1..3); a confirm button (finishButton) and an exit button.
//
// - viewDidLoad logs "view didload " and puts checkContentView into checkScrollView (content size:
//   the scroll view's width by the content's height); viewWillAppear logs "viewWillAppear " and
//   speaks "필수약관은 동의해야 이용 가능합니다.".
// - checkButtonAction(tag 0, 1 or 2) toggles that check box; any other tag does nothing.
// - detailAgreeButton(tag 0, 1 or 2) posts the term's page "http://<serverIP>/vemona" +
//   termPagePath(tag) with the web body of work code "Z1" and empty data in the screen factory's
//   sub web screen titled "약관 상세보기", pushed on this screen's stack, animated; once it is
//   pushed, the term's label reads "약관 확인 완료" in red and its read mark is selected. Any other
//   tag does nothing.
// - confirmBtnAction: a check box not selected gives the alert "필수약관은 동의해야 이용가능 합니다."
//   [확인]; else a read mark not selected gives "약관 내용을 확인하셔야 합니다." [확인]; else the
//   terms signature (sign type 900000, service type 400000, {"agree": "Y"}) from the screen factory
//   is pushed on this screen's stack, animated, as after the terms-agreement page.
// - exitBtnAction pops the screen, animated.
// Main thread only.
#include "ui/QVTBaseViewController.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace hc {

class QVTTermsAgree : public QVTBaseViewController
{
    Q_OBJECT
public:
    static constexpr int kTermCount = 3;
    static inline const QString kTitle = QStringLiteral("이용약관 동의");
    static inline const QString kSpokenGuide = QStringLiteral("필수약관은 동의해야 이용 가능합니다.");
    static inline const QString kRequiredText = QStringLiteral("필수약관은 동의해야 이용가능 합니다.");
    static inline const QString kReadText = QStringLiteral("약관 내용을 확인하셔야 합니다.");
    static inline const QString kReadLabelText = QStringLiteral("약관 확인 완료");
    static inline const QString kDetailTitle = QStringLiteral("약관 상세보기");
    static inline const QString kTermWorkCode = QStringLiteral("Z1");
    static inline const QString kAgreeText = QStringLiteral("Y");
    static constexpr int kSignTypeTerms = 900000;
    static constexpr int kServiceTypeNone = 400000;

    explicit QVTTermsAgree(QObject* parent = nullptr);

    // "/hyWeb/vezarud_view01.jsp" to "...03.jsp" for tags 0 to 2; "" for any other tag.
    static QString termPagePath(int tag);
    // The button's selected state (a check box or a read mark).
    static bool isSelected(const QPushButton* button);

    void checkButtonAction(int tag);
    void detailAgreeButton(int tag);
    void confirmBtnAction();
    void exitBtnAction();

    // Tag 0 to 2; null otherwise or before the view is loaded.
    QPushButton* checkBox(int tag) const;
    QPushButton* agreeBtn(int tag) const;
    QPushButton* detailButton(int tag) const;
    QLabel* agreeLabel(int tag) const;
    QPushButton* finishButton() const { return m_finishButton; }
    QPushButton* exitButton() const { return m_exitButton; }
    QWidget* checkScrollView() const;
    QWidget* checkContentView() const { return m_checkContentView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static void setSelected(QPushButton* button, bool selected);

    QPointer<QWidget> m_checkScrollView;
    QPointer<QWidget> m_checkContentView;
    QPointer<QPushButton> m_finishButton;
    QPointer<QPushButton> m_exitButton;
    QPointer<QPushButton> m_checkBoxes[kTermCount];
    QPointer<QPushButton> m_agreeBtns[kTermCount];
    QPointer<QPushButton> m_detailButtons[kTermCount];
    QPointer<QLabel> m_agreeLabels[kTermCount];
};

} // namespace hc
