#pragma once
// The home-bath report screen: the widgets over a BathReportForm, which holds every rule (tabs,
// the vehicle, car number and bath choices, the car number's and the remark's limits, the done
// checks, the model). The screen forwards presses and edits to the form and shows what it answers
// (check marks, the car number's text, placeholder and lock). Tab moves leave the keyboard as it
// is; the done button on the last tab ends any edit, checks, and pushes the worker's signature
// screen (900001) with the model and the visit record on the same stack. The car number has no
// number-pad bar; LabelLeftTime keeps the record's time_total. Writes "view Loaded" once loaded.
//
// The report time, cancel, swipes and the remark logging (by length only) are as on the
// home-care screen. Main thread only.
#include "report/BathReportForm.h"
#include "report/ReportTabScreen.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace hc {

class QVTReportVisitForGivingBathViewController : public ReportTabScreen<BathReportForm>
{
    Q_OBJECT
public:
    explicit QVTReportVisitForGivingBathViewController(int serviceType, QObject* parent = nullptr);

    QLineEdit* carNumberField() const { return m_carNumber; }
    QPushButton* choiceButton(BathReportForm::Button button) const { return m_choiceButtons.at(button); }
    // Ends all editing on the screen.
    void endEditing();

protected:
    void viewDidLoad() override;
    void logDone(const QVTVisitReport_Bath& model) const override;

private:
    void press(BathReportForm::Button button);
    void carNumberEdited(const QString& text);

    QPointer<QLineEdit> m_carNumber;
    std::array<QPointer<QPushButton>, 8> m_choiceButtons;
};

} // namespace hc
