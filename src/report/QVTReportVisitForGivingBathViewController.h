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

class QVTReportVisitForGivingBathViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kCancelQuestion = ReportScreenCommon::kCancelQuestion;
    static inline const QString kTimeOutText = ReportScreenCommon::kTimeOutText;

    explicit QVTReportVisitForGivingBathViewController(int serviceType, QObject* parent = nullptr);

    int serviceType() const { return m_serviceType; }
    // Given before the view loads.
    void setProcessInfo(const QVTBeaconProcess_End& processInfo) { m_form = BathReportForm(processInfo); }
    const BathReportForm& form() const { return m_form; }

    QLineEdit* carNumberField() const { return m_carNumber; }
    QPushButton* choiceButton(BathReportForm::Button button) const { return m_choiceButtons.at(button); }
    QCheckBox* switchView(BathReportForm::Switch s) const { return m_switchViews.at(s); }
    QPlainTextEdit* remarkView() const { return m_remark; }
    QPushButton* tabButton(int tab) const { return m_tabButtons.at(tab); }
    QWidget* contentView(int tab) const { return m_contents.at(tab); }
    QPushButton* buttonDone() const { return m_buttonDone; }
    QPushButton* buttonCancel() const { return m_buttonCancel; }
    QLabel* labelLeftTime() const { return m_labelLeftTime; }
    QProgressBar* timeProgressBar() const { return m_progress; }
    QWidget* frontContentView() const;
    // Ends all editing on the screen.
    void endEditing();

    void tabAction(int tab);
    void handleSwipe(bool toLeft);
    void reportDoneAction();
    void tagCancelAction();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTab(int tab, const std::optional<QString>& word);
    void press(BathReportForm::Button button);
    void carNumberEdited(const QString& text);
    void remarkEdited();

    const int m_serviceType;
    BathReportForm m_form;
    ReportScreenCommon m_common;
    QPointer<QLineEdit> m_carNumber;
    std::array<QPointer<QPushButton>, 8> m_choiceButtons;
    std::array<QPointer<QCheckBox>, BathReportForm::kSwitches> m_switchViews;
    std::array<QPointer<QPushButton>, BathReportForm::kTabCount> m_tabButtons;
    std::array<QPointer<QWidget>, BathReportForm::kTabCount> m_lines;
    std::array<QPointer<QWidget>, BathReportForm::kTabCount> m_contents;
    QPointer<QPlainTextEdit> m_remark;
    QPointer<QPushButton> m_buttonDone;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QLabel> m_labelLeftTime;
    QPointer<QProgressBar> m_progress;
    QPointer<QWidget> m_mainView;
};

} // namespace hc
