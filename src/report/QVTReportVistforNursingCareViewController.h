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

class QVTReportVistforNursingCareViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kCancelQuestion = ReportScreenCommon::kCancelQuestion;
    static inline const QString kTimeOutText = ReportScreenCommon::kTimeOutText;
    static constexpr int kFieldCount = 6;

    explicit QVTReportVistforNursingCareViewController(int serviceType, QObject* parent = nullptr);

    int serviceType() const { return m_serviceType; }
    // Given before the view loads.
    void setProcessInfo(const QVTBeaconProcess_End& processInfo) { m_form = NurseReportForm(processInfo); }
    const NurseReportForm& form() const { return m_form; }

    QLineEdit* field(NurseReportForm::Field field) const { return m_fieldEdits.at(field); }
    QCheckBox* switchView(NurseReportForm::Switch s) const { return m_switchViews.at(s); }
    QPlainTextEdit* remarkView() const { return m_remark; }
    QPushButton* tabButton(int tab) const { return m_tabButtons.at(tab); }
    QWidget* contentView(int tab) const { return m_contents.at(tab); }
    QPushButton* buttonDone() const { return m_buttonDone; }
    QPushButton* buttonCancel() const { return m_buttonCancel; }
    QLabel* labelLeftTime() const { return m_labelLeftTime; }
    QProgressBar* timeProgressBar() const { return m_progress; }
    QWidget* frontContentView() const;
    QWidget* numberPadBar() const { return m_common.numberPadBar(); }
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
    void fieldEdited(NurseReportForm::Field field, const QString& text);
    void remarkEdited();

    const int m_serviceType;
    NurseReportForm m_form;
    ReportScreenCommon m_common;
    std::array<QPointer<QLineEdit>, kFieldCount> m_fieldEdits;
    std::array<QPointer<QCheckBox>, NurseReportForm::kSwitches> m_switchViews;
    std::array<QPointer<QPushButton>, NurseReportForm::kTabCount> m_tabButtons;
    std::array<QPointer<QWidget>, NurseReportForm::kTabCount> m_lines;
    std::array<QPointer<QWidget>, NurseReportForm::kTabCount> m_contents;
    QPointer<QPlainTextEdit> m_remark;
    QPointer<QPushButton> m_buttonDone;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QLabel> m_labelLeftTime;
    QPointer<QProgressBar> m_progress;
    QPointer<QWidget> m_mainView;
};

} // namespace hc
