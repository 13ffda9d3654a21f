#pragma once
// The service history screens: a care worker's plan (200, "71") or provided services (201, "72"),
// and a service manager's provided services of the selected agency (QVTManagerServiceHistoryViewController,
// always 201, "78"). One day at a time: previous and next day buttons, a date sheet within the
// allowed range, the day's rows fetched page by page, and a "더보기" row that fetches the next page.
// Rows, range and paging are QVTServiceHistoryList's; a page that fails to load keeps the day's
// rows and the "더보기" row. Main thread only.
#include "model/QVTClock.h"
#include "report/QVTServiceHistoryList.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTMultiPickerView.h"

#include <QPointer>

class QListView;
class QStandardItemModel;

namespace hc {

class QVTServiceHistoryViewController : public QVTBaseViewController, public QVTDatePickerDelegate
{
    Q_OBJECT

public:
    explicit QVTServiceHistoryViewController(int historyType, const QVTClock& clock = QVTClock::system(),
                                             QObject* parent = nullptr);

    int historyType() const { return m_list.historyType(); }
    const report::QVTServiceHistoryList& list() const { return m_list; }
    QListView* historyTableView() const { return m_historyTableView; }
    QLabel* lbSearchDate() const { return m_lbSearchDate; }
    QLabel* lbNoResult() const { return m_lbNoResult; }

    // Range check, then the day from its first page; a refused day shows its message in an alert.
    void refreshHistoryList(const QString& dottedDate);
    // The next page of the shown day (also the action of the "더보기" row).
    void requestHistoryList();
    void dateChangePreButtonAction();
    void dateChangeNextButtonAction();
    void dateChangeButtonAction();
    void dismissedDatePicker(QCalendarWidget* datePicker, const QDate& date) override;
    // Speaks the screen's sentence each time it is about to appear.
    void viewWillAppear(bool animated) override;

protected:
    QVTServiceHistoryViewController(int historyType, bool manager, const QVTClock& clock, QObject* parent);
    void viewDidLoad() override;
    // The manager's third request field; empty here.
    virtual QString agencyCode() const { return QString(); }

private:
    void reloadData();
    QWidget* makeCell(int row);
    // The width of a row: the list's inside less room for its vertical scroll bar, so that rows
    // never need a horizontal one.
    int cellWidth() const;

    report::QVTServiceHistoryList m_list;
    QPointer<QListView> m_historyTableView;
    QStandardItemModel* m_model = nullptr;
    QPointer<QLabel> m_lbSearchDate, m_lbNoResult, m_lbInfo;
    QPointer<QPushButton> m_btnDatePre, m_btnDateNext, m_btnDateSearch;
};

class QVTManagerServiceHistoryViewController : public QVTServiceHistoryViewController
{
    Q_OBJECT

public:
    explicit QVTManagerServiceHistoryViewController(const QVTClock& clock = QVTClock::system(),
                                                    QObject* parent = nullptr);

protected:
    QString agencyCode() const override;
};

} // namespace hc
