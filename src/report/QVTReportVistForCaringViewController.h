#pragma once
// The home-care report screen: the widgets over a CareReportForm, which holds every rule (tabs,
// minutes left, field and remark limits, done checks, the model). The screen forwards edits and
// moves to the form and shows what it answers; the done button on the last tab ends any edit
// first (so the checks and the record see the same values), checks, and pushes the worker's
// signature screen (900001) with the model and the visit record on the same stack.
//
// The report time: set-up starts the app delegate's report timer and observes "reportTimeTic"
// with the screen as context (the registration ends with the screen); at 0 or below, only while
// this screen is the top of its stack, "입력시간이 초과되었습니다." and its "확인" dismisses the
// stack and clears the delegate's report stack. Cancel asks "취소하시겠습니까?" [아니요, 예]; "예"
// stops the timer and closes the stack the same way. Swipes are horizontal drags over the screen
// (handleSwipe() for callers). Each begin of editing of a field shows a fresh 320 x 50 number-pad
// bar along the bottom whose "확인" ends all editing. The remark is logged by its length only.
// Main thread only.
#include "report/CareReportForm.h"
#include "report/ReportScreenCommon.h"
#include "ui/QVTBaseViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <array>

namespace hc {

class QVTReportVistForCaringViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kCancelQuestion = ReportScreenCommon::kCancelQuestion;
    static inline const QString kTimeOutText = ReportScreenCommon::kTimeOutText;
    static constexpr int kScreenMove = 200;

    explicit QVTReportVistForCaringViewController(int serviceType, QObject* parent = nullptr);

    int serviceType() const { return m_serviceType; }
    // Given before the view loads.
    void setProcessInfo(const QVTBeaconProcess_End& processInfo) { m_form = CareReportForm(processInfo); }
    const CareReportForm& form() const { return m_form; }

    QLineEdit* field(CareReportForm::Field field) const { return m_fieldEdits.at(field); }
    QCheckBox* switchView(CareReportForm::Switch s) const { return m_switchViews.at(s); }
    QPushButton* choiceButton(CareReportForm::Group group, int button) const
    {
        return m_choiceButtons.at(group * 3 + button - 1);
    }
    QPlainTextEdit* remarkView() const { return m_remark; }
    QPushButton* tabButton(int tab) const { return m_tabButtons.at(tab); }
    QWidget* contentView(int tab) const { return m_contents.at(tab); }
    QPushButton* buttonDone() const { return m_buttonDone; }
    QPushButton* buttonCancel() const { return m_buttonCancel; }
    QLabel* labelLeftTime() const { return m_labelLeftTime; }
    QProgressBar* timeProgressBar() const { return m_progress; }
    // The content view on top of MainView.
    QWidget* frontContentView() const;

    // The number-pad bar of the field being edited (made fresh at each begin of editing), or null.
    QWidget* numberPadBar() const { return m_common.numberPadBar(); }
    // Its "확인": ends all editing on the screen.
    void doneWithNumberPad();

    void tabAction(int tab);
    void handleSwipe(bool toLeft);
    void reportDoneAction();
    void tagCancelAction();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTab(int tab, const std::optional<QString>& word);
    void fieldEdited(CareReportForm::Field field, const QString& text);
    void remarkEdited();
    static bool movesScreen(CareReportForm::Field field);

    const int m_serviceType;
    CareReportForm m_form;
    ReportScreenCommon m_common;
    std::array<QPointer<QLineEdit>, 8> m_fieldEdits;
    std::array<QPointer<QCheckBox>, CareReportForm::kSwitches> m_switchViews;
    std::array<QPointer<QPushButton>, 9> m_choiceButtons;
    std::array<QPointer<QPushButton>, CareReportForm::kTabCount> m_tabButtons;
    std::array<QPointer<QWidget>, CareReportForm::kTabCount> m_lines;
    std::array<QPointer<QWidget>, CareReportForm::kTabCount> m_contents;
    QPointer<QPlainTextEdit> m_remark;
    QPointer<QPushButton> m_buttonDone;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QLabel> m_labelLeftTime;
    QPointer<QProgressBar> m_progress;
    QPointer<QWidget> m_mainView;
    bool m_screenMoved = false;
};

} // namespace hc
