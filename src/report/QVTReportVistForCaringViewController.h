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
#include "report/ReportTabScreen.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace hc {

class QVTReportVistForCaringViewController : public ReportTabScreen<CareReportForm>
{
    Q_OBJECT
public:
    explicit QVTReportVistForCaringViewController(int serviceType, QObject* parent = nullptr);

    QLineEdit* field(CareReportForm::Field field) const { return m_fieldEdits.at(field); }
    QPushButton* choiceButton(CareReportForm::Group group, int button) const
    {
        return m_choiceButtons.at(group * 3 + button - 1);
    }

    // The number-pad bar of the field being edited (made fresh at each begin of editing), or null.
    QWidget* numberPadBar() const { return m_common.numberPadBar(); }
    // Its "확인": ends all editing on the screen.
    void doneWithNumberPad();

protected:
    void viewDidLoad() override;
    void logDone(const QVTVisitReport_Care& model) const override;

private:
    std::array<QPointer<QPushButton>, 9> m_choiceButtons;
};

} // namespace hc
