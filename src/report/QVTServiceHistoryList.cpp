/*
 * Keeps the state of a service history screen apart from its widgets: the history kind, the shown
 * dotted day, a page counter and the rows gathered so far. showDay checks a day against the
 * allowed range, then resets rows and counter. nextPageRequest advances the counter, lifts the
 * "더보기" rows into m_takenMore and builds the request text. pageReceived either appends the parsed
 * rows or, through pageFailed, puts the counter and those rows back. Range, labels and cells are
 * worked out afresh from the clock and the shown day on each call.
 */
#include "report/QVTServiceHistoryList.h"

#include "model/QVTExtensions.h"
#include "model/RecordLists.h"

#include <limits>

namespace hc::report {

namespace {

// Packs a day into yyyymmdd as one int, so day order becomes integer order: 2024-03-05 gives
// 20240305, which is below 20240310 and above 20231231.
int compact(const QDate& day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

// Gives no value when the dotted text does not parse. rangeMessage refuses such a text with the
// past message, and nextPageRequest sends an empty date field for it.
std::optional<QDate> dayOf(const QString& dottedDate)
{
    const auto date = QVTExtensions::dateFromStringContainsDot(dottedDate);
    if (!date)
        return std::nullopt;
    return date->date();
}

// "%@년 %@월 %@일" parts of a dotted date; empty parts when it is none.
QStringList dayParts(const QString& dottedDate)
{
    // Only a text with exactly three dot-separated parts is used, so callers can always index 0 to
    // 2. "2024.05.10" gives {"2024", "05", "10"}, and anything else gives three empty parts.
    const QStringList p = dottedDate.split(u'.');
    return p.size() == 3 ? p : QStringList{QString(), QString(), QString()};
}

// The whole-number value of a minute text: leading blanks, a sign, then the leading ASCII
// digits ("045" -> 45, "12분" -> 12, "x" -> 0), saturating.
qint64 wholeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Saturates: once value * 10 + digit would pass the qint64 maximum, the value stays at the
        // maximum, so a long run of digits never overflows.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

// The plan type is kept only for a non-manager. Any other type, and any manager, falls back to the
// provided-service type, so a manager's list is always 201.
QVTServiceHistoryList::QVTServiceHistoryList(int historyType, bool manager, const QVTClock& clock)
    : m_type(historyType == QVTHistoryType_Schedule && !manager ? QVTHistoryType_Schedule
                                                                : QVTHistoryType_Offer),
      m_manager(manager), m_clock(clock)
{
    // The shown day starts as today by the given clock. No rows exist until the first
    // nextPageRequest and its reply.
    m_searchDate = QVTExtensions::stringFromTodayDate(m_clock);
}

// The code follows the resolved type: "71" for the plan, and for provided services "78" when the
// list is a manager's, "72" otherwise.
QString QVTServiceHistoryList::workCode() const
{
    if (m_type == QVTHistoryType_Schedule)
        return QStringLiteral("71");
    return m_manager ? QStringLiteral("78") : QStringLiteral("72");
}

QString QVTServiceHistoryList::title() const
{
    return m_type == QVTHistoryType_Schedule ? QStringLiteral("서비스 계획보기")
                                             : QStringLiteral("서비스 제공 내용보기");
}

QString QVTServiceHistoryList::rangeText() const
{
    return m_type == QVTHistoryType_Schedule ? QStringLiteral("당일 ~ 익월 말일")
                                             : QStringLiteral("전월 1일 ~ 당일");
}

QString QVTServiceHistoryList::spokenText() const
{
    return m_type == QVTHistoryType_Schedule ? QStringLiteral("써비스 계획보기 입니다.")
                                             : QStringLiteral("써비스 제공 내용보기 입니다.");
}

// Read from the clock in local time on every call, so a screen left open past midnight checks its
// range against the new day.
QDate QVTServiceHistoryList::today() const
{
    return m_clock.now().toLocalTime().date();
}

// The static forms take today as a parameter, so the range can be worked out for any day. For a
// 201 list on 2024-01-15 the earliest day is 2023-12-01; for a 200 list it is today itself.
QDate QVTServiceHistoryList::earliestDay(int historyType, const QDate& today)
{
    if (historyType == QVTHistoryType_Schedule)
        return today;
    // Day 1 of the month before the current one (December of last year in January).
    return QDate(today.year(), today.month(), 1).addMonths(-1);
}

// For a 200 list on 2024-01-31: the first of January plus two months is 2024-03-01, and one day
// less gives 2024-02-29. A 201 list ends today.
QDate QVTServiceHistoryList::latestDay(int historyType, const QDate& today)
{
    if (historyType != QVTHistoryType_Schedule)
        return today;
    // Day 0 of the month after next: the last day of the next month.
    return QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);
}

QDate QVTServiceHistoryList::earliestDay() const
{
    return earliestDay(m_type, today());
}

QDate QVTServiceHistoryList::latestDay() const
{
    return latestDay(m_type, today());
}

// Checks the day against today on one side and the type's other end on the other. For a 201 list
// on 2024-05-10, 2024-05-11 gets the future message, 2024-03-31 gets the past message, and
// 2024-04-01 passes.
std::optional<QString> QVTServiceHistoryList::rangeMessage(const QString& dottedDate) const
{
    const auto day = dayOf(dottedDate);
    if (!day)
        return kPastMessage;
    const QDate now = today();
    const int d = compact(*day);
    if (m_type == QVTHistoryType_Offer) {
        if (d > compact(now))
            return kFutureMessage;
        if (d < compact(earliestDay(m_type, now)))
            return kPastMessage;
    } else {
        if (d < compact(now))
            return kPastMessage;
        if (d > compact(latestDay(m_type, now)))
            return kFutureMessage;
    }
    return std::nullopt;
}

// Only an accepted day changes state. The rows, the taken-out more rows and the counter are all
// reset, so the next nextPageRequest asks for page 1.
bool QVTServiceHistoryList::showDay(const QString& dottedDate, QString* message)
{
    if (const auto refused = rangeMessage(dottedDate)) {
        if (message)
            *message = *refused;
        return false;
    }
    m_searchDate = dottedDate;
    m_rows.clear();
    m_takenMore.clear();
    m_page = 0;
    return true;
}

// Only moves the date text; the range is checked later, when the moved day goes through showDay.
std::optional<QString> QVTServiceHistoryList::shownDayMovedBy(int days) const
{
    return QVTExtensions::stringDate(m_searchDate, days);
}

QVTServiceHistoryRequest QVTServiceHistoryList::nextPageRequest(const QString& agencyCode)
{
    // The counter goes up before the request is built, so the first request after showDay carries
    // page 1.
    ++m_page;
    m_takenMore.clear();
    // Walks backwards so that takeAt does not shift indexes still to be visited. prepend keeps
    // m_takenMore in ascending index order, which lets pageFailed put each row back at its old
    // place.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (m_rows[i].receiver_name() == kMoreName)
            m_takenMore.prepend({i, m_rows.takeAt(i)});
    }
    const auto day = dayOf(m_searchDate);
    // The data is yyyyMMdd^page^, plus agency^ for a manager: 2024.05.10 on page 2 gives
    // "20240510^2^". A shown day that does not parse leaves the first field empty.
    QString data =
        (day ? day->toString(QStringLiteral("yyyyMMdd")) : QString()) + u'^' + QString::number(m_page) + u'^';
    if (m_manager)
        data += agencyCode + u'^';
    return {workCode(), data};
}

// Undoes nextPageRequest. The counter goes back, never below 0, and each taken-out row returns to
// its index, clamped to the current list size.
void QVTServiceHistoryList::pageFailed()
{
    if (m_page > 0)
        --m_page;
    for (const auto& [index, row] : std::as_const(m_takenMore))
        m_rows.insert(qMin(qsizetype(index), m_rows.size()), row);
    m_takenMore.clear();
}

int QVTServiceHistoryList::pageReceived(const std::optional<QString>& responseCode, const QString& data)
{
    // No response code counts as a failed page. A plan list also fails on any code other than
    // "00"; a provided-service list accepts any code and is judged by its data.
    if (!responseCode || (m_type == QVTHistoryType_Schedule && *responseCode != QLatin1String("00"))) {
        pageFailed();
        return 0;
    }
    // An empty text or a lone "^" is an empty page. The counter stays advanced and the taken-out
    // more rows are dropped for good, so no more button remains.
    if (data.isEmpty() || data == QLatin1String("^")) {
        m_takenMore.clear();
        return 0;
    }
    QList<QVTOfferHistory> rows;
    if (m_type == QVTHistoryType_Schedule) {
        // Plan rows are parsed as schedules and copied into the QVTSchedule part of a default
        // offer row, so both kinds share one row list.
        for (const QVTSchedule& s : QVTSchedule_List::initWithString(data)) {
            QVTOfferHistory row;
            static_cast<QVTSchedule&>(row) = s;
            rows << row;
        }
    } else {
        rows = QVTOfferHistory_List::initWithString(data);
    }
    if (rows.isEmpty()) { // a broken page: nothing of it is kept, it can be asked for again
        pageFailed();
        return 0;
    }
    // On success the taken-out rows are discarded, and the page's rows are appended after the rows
    // already shown for the day.
    m_takenMore.clear();
    m_rows += rows;
    return int(rows.size());
}

QString QVTServiceHistoryList::previousButtonLabel() const
{
    // A day that cannot be moved gives empty parts, so the label still builds, with blanks where
    // the date would be.
    const QStringList p = dayParts(shownDayMovedBy(-1).value_or(QString()));
    return QStringLiteral("%1년 %2월 %3일 조회 버튼").arg(p[0], p[1], p[2]);
}

QString QVTServiceHistoryList::nextButtonLabel() const
{
    const QStringList p = dayParts(shownDayMovedBy(1).value_or(QString()));
    return QStringLiteral("%1년 %2월 %3일 조회 버튼").arg(p[0], p[1], p[2]);
}

QString QVTServiceHistoryList::searchButtonLabel() const
{
    const QStringList p = dayParts(m_searchDate);
    return QStringLiteral("날짜선택 버튼 현재 %1년 %2월 %3일").arg(p[0], p[1], p[2]);
}

// Codes "001" to "003" get names; any other code is shown as it came.
QString QVTServiceHistoryList::serviceTypeText(const QString& code)
{
    if (code == QLatin1String("001"))
        return QStringLiteral("급여종별 : 방문요양");
    if (code == QLatin1String("002"))
        return QStringLiteral("급여종별 : 방문목욕");
    if (code == QLatin1String("003"))
        return QStringLiteral("급여종별 : 방문간호");
    return QStringLiteral("급여종별 : %1").arg(code);
}

QVTServiceHistoryCell QVTServiceHistoryList::cell(int row) const
{
    // A row outside the list gives a default cell: not a more row, with all texts empty.
    if (row < 0 || row >= m_rows.size())
        return {};
    return cellFor(m_type, m_rows[row], m_searchDate);
}

QVTServiceHistoryCell QVTServiceHistoryList::cellFor(int historyType, const QVTOfferHistory& row,
                                                     const QString& shownDay)
{
    QVTServiceHistoryCell c;
    // A more row shows only its button, so none of its other fields are read.
    if (row.receiver_name() == kMoreName) {
        c.more = true;
        return c;
    }
    c.receiver_name = QStringLiteral("수급자 : %1").arg(row.receiver_name());
    c.receiver_number = QStringLiteral("인정관리번호 : %1").arg(row.receiver_number());
    c.agencyInfo = QStringLiteral("기관 : %1").arg(row.agencyName());
    c.serviceType = serviceTypeText(row.serviceType());

    if (historyType == QVTHistoryType_Schedule) {
        // Equal start and end times put the end on the next day: "0900" to "0900" on 2024.05.10
        // ends on 2024.05.11. If that day cannot be formed, the shown day is kept.
        const QString endDay = row.startTime() == row.endTime()
                                   ? QVTExtensions::stringDate(shownDay, 1).value_or(shownDay)
                                   : shownDay;
        // Times shorter than four characters show what they have (mid() never cuts past the end).
        auto line = [](const QString& label, const QString& day, const QString& time) {
            // A time "0930" on 2024.05.10 reads "시작시각 : 2024.05.10 09:30".
            return QStringLiteral("%1 : %2 %3:%4").arg(label, day, time.mid(0, 2), time.mid(2, 2));
        };
        auto hint = [](const QString& day, const QString& time) {
            const QStringList p = dayParts(day);
            return QStringLiteral("%1년 %2월 %3일 %4시 %5분")
                .arg(p[0], p[1], p[2], time.mid(0, 2), time.mid(2, 2));
        };
        c.timeInfoStart = line(QStringLiteral("시작시각"), shownDay, row.startTime());
        c.timeInfoEnd = line(QStringLiteral("종료시각"), endDay, row.endTime());
        c.startHint = hint(shownDay, row.startTime());
        c.endHint = hint(endDay, row.endTime());
        // The colours follow the same service codes as serviceTypeText; an unknown code gets grey
        // and white.
        const QString code = row.serviceType();
        if (code == QLatin1String("001")) {
            c.topColor = QColor(113, 144, 165);
            c.totalColor = QColor(229, 238, 243);
            c.borderColor = QColor(184, 202, 212);
        } else if (code == QLatin1String("002")) {
            c.topColor = QColor(135, 165, 113);
            c.totalColor = QColor(240, 246, 236);
            c.borderColor = QColor(128, 160, 105);
        } else if (code == QLatin1String("003")) {
            c.topColor = QColor(165, 136, 113);
            c.totalColor = QColor(246, 241, 236);
            c.borderColor = QColor(160, 129, 105);
        } else {
            c.topColor = QColor(85, 85, 85);
            c.totalColor = QColor(Qt::white);
            c.borderColor = QColor(170, 170, 170);
        }
        return c;
    }

    auto parts = [](const QString& t) {
        // Provided-service times are cut by position as yyyyMMddHHmmss: "20240510093000" gives
        // 2024, 05, 10, 09, 30, 00. A shorter text gives empty trailing parts.
        return QStringList{t.mid(0, 4), t.mid(4, 2), t.mid(6, 2), t.mid(8, 2), t.mid(10, 2), t.mid(12, 2)};
    };
    const QStringList s = parts(row.startTime());
    c.timeInfoStart = QStringLiteral("시작시각 : %1.%2.%3 %4:%5:%6").arg(s[0], s[1], s[2], s[3], s[4], s[5]);
    c.startHint =
        QStringLiteral("시작시각 %1년 %2월 %3일 %4시 %5분 %6초").arg(s[0], s[1], s[2], s[3], s[4], s[5]);
    // A missing end time leaves the end line with only its label and no end hint.
    if (row.endTime().isEmpty()) {
        c.timeInfoEnd = QStringLiteral("종료시각 : ");
    } else {
        const QStringList e = parts(row.endTime());
        c.timeInfoEnd =
            QStringLiteral("종료시각 : %1.%2.%3 %4:%5:%6").arg(e[0], e[1], e[2], e[3], e[4], e[5]);
        c.endHint =
            QStringLiteral("종료시각 %1년 %2월 %3일 %4시 %5분 %6초").arg(e[0], e[1], e[2], e[3], e[4], e[5]);
    }
    // Minutes go through wholeNumber, so "045" shows as 45. An empty text leaves offerTime empty.
    if (!row.offerTime().isEmpty())
        c.offerTime = QStringLiteral("제공시간 : %1 분").arg(wholeNumber(row.offerTime()));
    return c;
}

} // namespace hc::report
