#pragma once
// The rows and paging of the service history screens, without their widgets: the shown day, the
// allowed range of days, the page counter, the request of the next page, the rows a reply adds
// and the texts, hints and colours of each row's cell.
//
// History types: 200 (QVTHistoryType_Schedule) the care worker's plan, work code "71";
// 201 (QVTHistoryType_Offer) the provided services, "72", or "78" for an agency manager.
//
// Range (compact dates compared as whole numbers, today from the clock at each check):
//   200: today .. the last day of the next month; 201: the first day of the previous month .. today.
// Paging: nextPageRequest() advances the counter and takes out the "더보기" rows before the
// request; a page that fails to load (no reply, a "71" reply that is not "00", a data text that
// does not parse) puts the counter and the "더보기" rows back, so the user can ask again. The day's
// other rows stay. Main thread only.
#include "model/QVTClock.h"
#include "model/ReplyRecords.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace hc::report {

inline constexpr int QVTHistoryType_Schedule = 200;
inline constexpr int QVTHistoryType_Offer = 201;

// What one row's cell shows. `more` rows show only the more button.
struct QVTServiceHistoryCell
{
    bool more = false;
    QString receiver_number, receiver_name, timeInfoStart, timeInfoEnd, serviceType, agencyInfo, offerTime;
    QString startHint, endHint;               // accessibility hints ("" none)
    QColor topColor, totalColor, borderColor; // plan rows only (invalid on provided-service rows)
};

struct QVTServiceHistoryRequest
{
    QString workCode;
    QString data; // every field followed by "^"
};

class QVTServiceHistoryList
{
public:
    static inline const QString kMoreName = QStringLiteral("더보기");
    static inline const QString kPastMessage = QStringLiteral("과거의 계획은 조회할 수 없습니다.");
    static inline const QString kFutureMessage = QStringLiteral("앞으로의 내용은 조회할 수 없습니다.");

    // manager: the manager's screen (201 only, "78").
    QVTServiceHistoryList(int historyType, bool manager, const QVTClock& clock = QVTClock::system());

    int historyType() const { return m_type; }
    QString workCode() const;
    QString title() const;     // lbTitle
    QString rangeText() const; // lbInfo
    QString spokenText() const;
    int rowHeight() const { return m_type == QVTHistoryType_Schedule ? 252 : 296; }

    QDate today() const;
    QDate earliestDay() const;
    QDate latestDay() const;
    static QDate earliestDay(int historyType, const QDate& today);
    static QDate latestDay(int historyType, const QDate& today);

    // The shown day as a dotted date; starts as today.
    QString searchDate() const { return m_searchDate; }
    qint64 nCurrentPageNo() const { return m_page; }
    const QList<QVTOfferHistory>& historyArray() const { return m_rows; }

    // The refusal message for a dotted date (also for a text that is no date: the past message),
    // or none when it may be shown.
    std::optional<QString> rangeMessage(const QString& dottedDate) const;
    // Shows a day that passed the range check: the rows emptied, the counter 0. False (nothing
    // changed) with the message otherwise.
    bool showDay(const QString& dottedDate, QString* message = nullptr);
    // The shown day moved by days (none when it would leave the calendar).
    std::optional<QString> shownDayMovedBy(int days) const;

    // The request of the next page; agencyCode is the manager's third field (may be empty).
    QVTServiceHistoryRequest nextPageRequest(const QString& agencyCode = QString());
    // The reply to the last request: responseCode none when there was no reply at all.
    // Returns the number of rows added.
    int pageReceived(const std::optional<QString>& responseCode, const QString& data);

    // The accessibility labels of the three date buttons for the shown day.
    QString previousButtonLabel() const;
    QString nextButtonLabel() const;
    QString searchButtonLabel() const;

    QVTServiceHistoryCell cell(int row) const;
    static QVTServiceHistoryCell cellFor(int historyType, const QVTOfferHistory& row,
                                         const QString& shownDay);
    static QString serviceTypeText(const QString& code);

private:
    void pageFailed();

    const int m_type;
    const bool m_manager;
    const QVTClock& m_clock;
    QString m_searchDate;
    qint64 m_page = 0;
    QList<QVTOfferHistory> m_rows;
    // What the last request took out, put back when its page fails.
    QList<std::pair<int, QVTOfferHistory>> m_takenMore;
};

} // namespace hc::report
