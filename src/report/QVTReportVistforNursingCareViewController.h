#pragma once
// The home-nursing report screen: the widgets over a NurseReportForm, which holds every rule (tabs,
// minutes left, field and remark limits, the done check, the model). The screen forwards edits and
// moves to the form and shows what it answers. Every tab move (button, swipe, done) and the done
// check first end all editing, so the keyboard closes and the check sees the ended values; the
// done button on the last tab then pushes the worker's signature screen (900001) with the model
// and the visit record on the same stack. The back-swipe of the stack stays as the base has it.
//
// The report time, cancel, swipes, the number-pad bar (on every field) and the remark logging
// (by length only) are as on the home-care screen. The screen never moves for the keyboard.
// Main thread only.
#include "report/NurseReportForm.h"
#include "report/ReportTabScreen.h"

#include <QLineEdit>

namespace hc {

class QVTReportVistforNursingCareViewController : public ReportTabScreen<NurseReportForm>
{
    Q_OBJECT
public:
    static constexpr int kFieldCount = 6;

    explicit QVTReportVistforNursingCareViewController(int serviceType, QObject* parent = nullptr);

    QLineEdit* field(NurseReportForm::Field field) const { return m_fieldEdits.at(field); }
    QWidget* numberPadBar() const { return m_common.numberPadBar(); }
    void doneWithNumberPad();

protected:
    void viewDidLoad() override;
    void logDone(const QVTVisitReport_Nurse& model) const override;
};

} // namespace hc
