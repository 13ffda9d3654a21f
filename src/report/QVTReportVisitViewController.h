#pragma once
// The combined report form for a visit of any other service type: the widgets over a
// CombinedReportForm. A single scrolling form without tabs: the visit (lbServiceInfo,
// lbServiceTimeInfo), the minutes left (tf_RemainTime), the report time's progress, cancel and
// send. Each appearance speaks "써비스를 종료합니다.". Send ends any edit, checks, and pushes the
// worker's signature screen (900001, this form's service type) with the visit record alone on the
// same stack. The report time and cancel are as on the home-care screen. Main thread only.
#include "report/CombinedReportForm.h"
#include "report/ReportScreenCommon.h"
#include "ui/QVTBaseViewController.h"
#include "ui/ScreenRoles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace hc {

class ScrollView;

class QVTReportVisitViewController : public QVTBaseViewController, public UnsentInputRole
{
    Q_OBJECT
public:
    // An open report has not been sent.
    bool holdsUnsentInput() const override { return true; }

    static inline const QString kCancelQuestion = ReportScreenCommon::kCancelQuestion;
    static inline const QString kTimeOutText = ReportScreenCommon::kTimeOutText;

    explicit QVTReportVisitViewController(int serviceType, QObject* parent = nullptr);

    int serviceType() const { return m_serviceType; }
    // Given before the view loads.
    void setProcessInfo(const QVTBeaconProcess_End& processInfo) { m_form = CombinedReportForm(processInfo); }
    const CombinedReportForm& form() const { return m_form; }

    QLabel* lbServiceInfo() const { return m_serviceInfo; }
    QLabel* lbServiceTimeInfo() const { return m_serviceTimeInfo; }
    QLineEdit* tfRemainTime() const { return m_remainTime; }
    QProgressBar* progressView() const { return m_progress; }
    QPushButton* btnTagCancel() const { return m_buttonCancel; }
    QPushButton* btnSendReport() const { return m_buttonSend; }

    void tagCancelButtonAction();
    void sendReportButtonAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    const int m_serviceType;
    CombinedReportForm m_form;
    ReportScreenCommon m_common;
    QPointer<ScrollView> m_scrollView;
    QPointer<QLabel> m_serviceInfo;
    QPointer<QLabel> m_serviceTimeInfo;
    QPointer<QLineEdit> m_remainTime;
    QPointer<QProgressBar> m_progress;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QPushButton> m_buttonSend;
};

} // namespace hc
