#include "localservice/PageContent.h"

#include "localservice/FormBody.h"
#include "platform/HiddenConfig.h"

#include <QStringList>

#include <algorithm>

namespace hc::localservice {

namespace {

// 14 and 7 are inclusive spans: today minus 13 through today, and a plan day plus six more. The
// record and service counts cap the rows kept after filtering. The evaluation offset counts
// calendar days and is only then moved to a working day.
constexpr int kReceivedDays = 14;
constexpr int kPlanDays = 7;
constexpr int kCareRecords = 5;
constexpr int kRecentServices = 3;
constexpr int kEvaluationDaysAhead = 74;

// Pages are known here by the name of their hidden key, so each page test below compares strings
// against that name.
QString contentKey(HiddenKey key)
{
    return HiddenConfig::keyName(key);
}

// Any other code, including an empty field, shows as the generic benefit name.
QString pageServiceName(const QString& code)
{
    if (code == QLatin1String("001"))
        return QStringLiteral("방문요양");
    if (code == QLatin1String("002"))
        return QStringLiteral("방문목욕");
    if (code == QLatin1String("003"))
        return QStringLiteral("방문간호");
    return QStringLiteral("기타 급여");
}

// What a care record lists as done, by service.
QStringList pageCareItems(const QString& code)
{
    // Any code but 002 and 003 gets the home-care list, so an unknown or empty code still yields
    // three items.
    if (code == QLatin1String("002"))
        return {QStringLiteral("목욕 전 건강 상태 확인 (양호)"), QStringLiteral("가정 내 입욕, 머리 감기"),
                QStringLiteral("목욕 후 피부 상태 확인, 옷 갈아입기")};
    if (code == QLatin1String("003"))
        return {QStringLiteral("혈압, 맥박, 체온 측정"), QStringLiteral("투약 확인 및 복약 지도"),
                QStringLiteral("욕창 예방 체위 변경")};
    return {QStringLiteral("신체활동지원: 세면, 구강관리, 식사 도움"),
            QStringLiteral("인지활동지원: 말벗, 회상 대화"),
            QStringLiteral("가사 및 일상생활지원: 청소, 세탁")};
}

// Qt numbers weekdays from 1 for Monday to 7 for Sunday, hence the index minus one. For example, 1
// January 2026 gives "2026년 1월 1일 (목)", with month and day unpadded.
QString pageDayText(const QDate& day)
{
    static const char* const weekdays[] = {"월", "화", "수", "목", "금", "토", "일"};
    return QStringLiteral("%1년 %2월 %3일 (%4)")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf8(weekdays[day.dayOfWeek() - 1]));
}

// Month and day are padded to two digits: 5 March gives "03.05".
QString pageShortDay(const QDate& day)
{
    return QStringLiteral("%1.%2")
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// "0930" -> "09:30"; anything else as it is.
QString pageClock(const QString& hhmm)
{
    return hhmm.size() == 4 ? hhmm.left(2) + u':' + hhmm.mid(2) : hhmm;
}

// A plan row holds its start and end as "hhmm" in its first two fields, so "0930" and "1030" give
// "09:30-10:30".
QString pagePlanTime(const QStringList& f)
{
    return pageClock(f.value(0)) + u'-' + pageClock(f.value(1));
}

// The public holidays of Korea: the fixed-date ones of every year, and the lunar ones (설날, 부처님
// 오신날, 추석), the election days and the substitute holidays of 2026 to 2028, the years a run and
// the tests reach. Later years have only their fixed dates here.
bool isPublicHoliday(const QDate& day)
{
    // Fixed dates are matched on month and day only, so they count in every year, inside the
    // table's years and outside them.
    static const int fixed[][2] = {{1, 1}, {3, 1}, {5, 5}, {6, 6}, {8, 15}, {10, 3}, {10, 9}, {12, 25}};
    for (const auto& md : fixed) {
        if (day.month() == md[0] && day.day() == md[1])
            return true;
    }
    // Month and day ("MMdd") of the others, by year.
    static const struct
    {
        int year;
        const char* days;
    } other[] = {
        // 설날, 삼일절 substitute, 부처님오신날 substitute, local elections, 광복절 substitute, 추석,
        // 개천절 substitute
        {2026, "0216 0217 0218 0302 0525 0603 0817 0924 0925 0926 1005"},
        // 설날 and its substitute, 부처님오신날, 광복절 substitute, 추석, 개천절, 한글날 and 성탄절
        // substitutes
        {2027, "0206 0207 0208 0209 0513 0816 0914 0915 0916 1004 1011 1227"},
        // 설날, general elections, 부처님오신날, 추석 (on 개천절) and its substitute
        {2028, "0126 0127 0128 0412 0502 1002 1004 1005"},
    };
    // Only that year's list is searched, split at spaces, for the day as "MMdd". 7 February 2027
    // becomes "0207" and is found, while a year absent from the table falls through to false.
    for (const auto& year : other) {
        if (year.year == day.year())
            return QString::fromLatin1(year.days).split(u' ').contains(day.toString(QStringLiteral("MMdd")));
    }
    return false;
}

// The first working day (Monday to Friday, not a public holiday) on or after `day`.
QDate workingDayFrom(QDate day)
{
    // A dayOfWeek above 5 is Saturday or Sunday. For example, a Saturday followed by a holiday
    // Monday moves on to Tuesday.
    while (day.dayOfWeek() > 5 || isPublicHoliday(day))
        day = day.addDays(1);
    return day;
}

// A provided service's "09:00-10:00" (the end "진행 중" when it has none).
QString pageOfferTime(const QStringList& f)
{
    // Fields 2 and 3 hold the start and end stamps, and characters 8 to 11 are read as "hhmm":
    // "202603051530" gives "15:30".
    const QString start = pageClock(f.value(2).mid(8, 4));
    const QString end =
        f.value(3).trimmed().isEmpty() ? QStringLiteral("진행 중") : pageClock(f.value(3).mid(8, 4));
    return start + u'-' + end;
}

// Field 4 holds the provided minutes. "60" gives "60분", while a blank or non-number gives "-"
// rather than "0분".
QString pageOfferMinutes(const QStringList& f)
{
    bool ok = false;
    const int minutes = f.value(4).trimmed().toInt(&ok);
    return ok ? QStringLiteral("%1분").arg(minutes) : QStringLiteral("-");
}

QString pageCell(const QString& text)
{
    return QStringLiteral("<td>") + htmlEscape(text) + QStringLiteral("</td>");
}

// A time or a short date, kept on one line: a narrow column never wraps it inside a number.
QString pageWhole(const QString& text)
{
    return QStringLiteral("<span style=\"white-space:nowrap\">") + htmlEscape(text) +
           QStringLiteral("</span>");
}

// "from ~ to", each day kept whole on its line: its weekday never wraps away from its date.
QString pagePeriod(const QDate& from, const QDate& to)
{
    return pageWhole(pageDayText(from)) + QStringLiteral(" ~ ") + pageWhole(pageDayText(to));
}

QString pageWholeCell(const QString& text)
{
    return QStringLiteral("<td>") + pageWhole(text) + QStringLiteral("</td>");
}

QString pageHeaderRow(const QStringList& names)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& name : names)
        row += QStringLiteral("<th>") + htmlEscape(name) + QStringLiteral("</th>");
    return row + QStringLiteral("</tr>\n");
}

// One cell spans the table's full column count, so an empty table still shows a single full-width
// line.
QString pageEmptyRow(int columns, const QString& text)
{
    return QStringLiteral("<tr><td colspan=\"%1\">%2</td></tr>\n").arg(columns).arg(htmlEscape(text));
}

} // namespace

// Only the plan, received services and care record pages count here. The recipient's own page
// shares their builder in values() but is not one of them.
bool PageContent::isRecipientRecordPage(const QString& key)
{
    return key == contentKey(HiddenKey::PlanPagePath) ||
           key == contentKey(HiddenKey::ReceivedServicesPagePath) ||
           key == contentKey(HiddenKey::CareRecordPagePath);
}

// A login absent from the account book shows as a generic caregiver title instead of an empty
// cell.
QString PageContent::workerName(const QString& loginId) const
{
    const UserAccount* user = m_book.user(loginId);
    return user ? user->name : QStringLiteral("담당 요양보호사");
}

PageValues PageContent::values(const QString& key, const QString& data, const QHash<QString, QString>& access,
                               const QDate& today) const
{
    // A key with no builder gets empty values and an empty message.
    if (isRecipientRecordPage(key) || key == contentKey(HiddenKey::RecipientPagePath))
        return recipientRecords(key, data, access, today);
    if (key == contentKey(HiddenKey::SchedulePagePath))
        return schedule(data, today);
    if (key == contentKey(HiddenKey::AgencyManagerPagePath))
        return agencyMain(data, today);
    if (key == contentKey(HiddenKey::EvaluationDateLinkText)) {
        // The next evaluation: a working day some weeks ahead of today.
        PageValues v;
        // The date is today plus the calendar-day offset, moved forward to the first weekday that
        // is no public holiday.
        v.text.insert(QStringLiteral("evaluationDate"),
                      pageDayText(workingDayFrom(today.addDays(kEvaluationDaysAhead))));
        return v;
    }
    return {};
}

PageValues PageContent::recipientRecords(const QString& key, const QString& data,
                                         const QHash<QString, QString>& access, const QDate& today) const
{
    PageValues v;
    // The recipient is taken from the access values' "recipientNumber", not from the data text. An
    // absent or unknown number gives null.
    const Recipient* recipient = m_book.recipient(access.value(QStringLiteral("recipientNumber")));
    if (!recipient && key == contentKey(HiddenKey::RecipientPagePath)) {
        // Served only to a login that sees the recipient, unless the stand-in keeps no accounts.
        v.text.insert(QStringLiteral("recipientName"), QStringLiteral("수급자 미선택"));
        v.text.insert(QStringLiteral("recipientBirthYear"), QStringLiteral("-"));
        v.html.insert(QStringLiteral("records"),
                      QStringLiteral("<p class=\"notice\">최근 받은 서비스가 없습니다.</p>\n"));
        return v;
    }
    // The three record pages without a recipient return only this message and note, with no page
    // values.
    if (!recipient) {
        v.message =
            QStringLiteral("조회할 수 있는 수급자 정보가 없습니다. 로그인한 후 수급자를 선택하여 다시 "
                           "조회해 주세요.");
        v.note = QStringLiteral("no recipient of the login");
        return v;
    }
    v.text.insert(QStringLiteral("recipientName"), recipient->name);
    v.text.insert(QStringLiteral("recipientBirthYear"), recipient->birthday.left(4));
    v.text.insert(QStringLiteral("today"), pageDayText(today));
    QString html;

    if (key == contentKey(HiddenKey::PlanPagePath)) {
        // The plan's start is the fourth '^' field (index 3) as yyyyMMdd, and a missing or
        // malformed day falls back to today. The period then runs seven days inclusive, e.g. 1 to
        // 7 March.
        QDate from = QDate::fromString(data.section(u'^', 3, 3), QStringLiteral("yyyyMMdd"));
        if (!from.isValid())
            from = today;
        const QDate to = from.addDays(kPlanDays - 1);
        v.html.insert(QStringLiteral("period"), pagePeriod(from, to));
        const QList<HistoryRow> rows = m_history.recipientPlans(*recipient, from, to);
        html += QStringLiteral("<table>\n") + pageHeaderRow({"일자", "시간", "급여종류", "기관"});
        for (const HistoryRow& r : rows)
            html += QStringLiteral("<tr>") + pageWholeCell(pageShortDay(r.day)) +
                    pageWholeCell(pagePlanTime(r.fields)) + pageCell(pageServiceName(r.fields.value(4))) +
                    pageCell(r.fields.value(5)) + QStringLiteral("</tr>\n");
        if (rows.isEmpty())
            html += pageEmptyRow(4, QStringLiteral("이 기간에 계획된 서비스가 없습니다."));
        html += QStringLiteral("</table>\n");
        v.note = QStringLiteral("%1 planned services").arg(rows.size());
    } else if (key == contentKey(HiddenKey::ReceivedServicesPagePath)) {
        const QDate from = today.addDays(-(kReceivedDays - 1));
        v.html.insert(QStringLiteral("period"), pagePeriod(from, today));
        QList<HistoryRow> rows = m_history.recipientOffers(*recipient, from, today);
        // The rows are listed in the reverse of the history book's order.
        std::reverse(rows.begin(), rows.end());
        int minutes = 0;
        html += QStringLiteral("<table>\n") +
                pageHeaderRow({"일자", "시간", "급여종류", "제공시간", "요양보호사"});
        for (const HistoryRow& r : rows) {
            // Minutes are summed with toInt, so a blank or non-number field adds 0 while its row
            // shows "-". Rows of 60, blank and 30 give "3건, 모두 90분".
            minutes += r.fields.value(4).trimmed().toInt();
            html += QStringLiteral("<tr>") + pageWholeCell(pageShortDay(r.day)) +
                    pageWholeCell(pageOfferTime(r.fields)) + pageCell(pageServiceName(r.fields.value(5))) +
                    pageWholeCell(pageOfferMinutes(r.fields)) + pageCell(workerName(r.loginId)) +
                    QStringLiteral("</tr>\n");
        }
        if (rows.isEmpty())
            html += pageEmptyRow(5, QStringLiteral("이 기간에 받은 서비스가 없습니다."));
        html += QStringLiteral("</table>\n");
        v.text.insert(QStringLiteral("summary"),
                      QStringLiteral("%1건, 모두 %2분").arg(rows.size()).arg(minutes));
        v.note = QStringLiteral("%1 received services").arg(rows.size());
    } else {
        const bool recent = key == contentKey(HiddenKey::RecipientPagePath);
        // The recipient's page and the care records both read the last two months of provided
        // services, and differ only in filtering, row count and layout.
        QList<HistoryRow> rows = m_history.recipientOffers(*recipient, today.addMonths(-2), today);
        if (!recent) // a care record is written once its visit has ended
            rows.removeIf([](const HistoryRow& r) { return r.fields.value(3).trimmed().isEmpty(); });
        // Reversal comes before mid, so the kept rows are the first of the reversed list: at most
        // three for the recipient's page and five care records. Fewer rows are kept as they are.
        std::reverse(rows.begin(), rows.end());
        rows = rows.mid(0, recent ? kRecentServices : kCareRecords);
        if (recent) {
            html += QStringLiteral("<table>\n") + pageHeaderRow({"일자", "서비스", "요양보호사"});
            for (const HistoryRow& r : rows)
                html += QStringLiteral("<tr>") + pageWholeCell(pageShortDay(r.day)) + QStringLiteral("<td>") +
                        htmlEscape(pageServiceName(r.fields.value(5))) + u' ' +
                        pageWhole(pageOfferTime(r.fields)) + QStringLiteral("</td>") +
                        pageCell(workerName(r.loginId)) + QStringLiteral("</tr>\n");
            if (rows.isEmpty())
                html += pageEmptyRow(3, QStringLiteral("최근 받은 서비스가 없습니다."));
            html += QStringLiteral("</table>\n");
        } else {
            for (const HistoryRow& r : rows) {
                // The minutes appear in parentheses only when they parse as a number. Field 7
                // follows the caregiver's name, escaped like the rest.
                html += QStringLiteral("<section class=\"record\">\n<h2>") + htmlEscape(pageDayText(r.day)) +
                        QStringLiteral(" ") + htmlEscape(pageServiceName(r.fields.value(5))) +
                        QStringLiteral("</h2>\n<p>제공시간 ") + pageWhole(pageOfferTime(r.fields)) +
                        (pageOfferMinutes(r.fields) == QLatin1String("-")
                             ? QString()
                             : QStringLiteral(" (") + htmlEscape(pageOfferMinutes(r.fields)) + u')') +
                        QStringLiteral(", 요양보호사 ") + htmlEscape(workerName(r.loginId)) +
                        QStringLiteral(", ") + htmlEscape(r.fields.value(7)) + QStringLiteral("</p>\n<ul>\n");
                // The listed items depend only on the service code, and the remark line is the
                // same fixed text for every record.
                for (const QString& item : pageCareItems(r.fields.value(5)))
                    html += QStringLiteral("<li>") + htmlEscape(item) + QStringLiteral("</li>\n");
                html += QStringLiteral("</ul>\n<p>특이사항: 없음</p>\n</section>\n");
            }
            if (rows.isEmpty())
                html += QStringLiteral("<p class=\"notice\">작성된 급여제공기록지가 없습니다.</p>\n");
        }
        // The note counts the rows shown after filtering and capping, not all rows of the two
        // months.
        v.note = QStringLiteral("%1 provided services").arg(rows.size());
    }
    v.html.insert(QStringLiteral("records"), html);
    return v;
}

PageValues PageContent::schedule(const QString& data, const QDate& today) const
{
    PageValues v;
    // The data text here is codeEnc^code^yyyyMMdd^. Both agency codes must match, and a bad or
    // missing day means today.
    const QStringList f = data.split(u'^');
    QDate day = QDate::fromString(f.value(2), QStringLiteral("yyyyMMdd"));
    if (!day.isValid())
        day = today;
    v.text.insert(QStringLiteral("day"), pageDayText(day));
    const Agency* agency = nullptr;
    // The loop does not stop at a match, so when several agencies match, the last one is used.
    for (const Agency& a : m_book.agencies) {
        if (a.codeEnc == f.value(0) && a.code == f.value(1))
            agency = &a;
    }
    if (!agency) {
        v.message = QStringLiteral("기관을 확인할 수 없습니다. 기관을 선택하여 다시 조회해 주세요.");
        v.note = QStringLiteral("no such agency");
        return v;
    }
    v.text.insert(QStringLiteral("agencyName"), agency->name);
    const QList<HistoryRow> rows = m_history.agencyPlans(*agency, day);
    QString html = QStringLiteral("<table>\n") + pageHeaderRow({"시간", "수급자", "서비스"});
    for (const HistoryRow& r : rows)
        html += QStringLiteral("<tr>") + pageWholeCell(pagePlanTime(r.fields)) + pageCell(r.fields.value(2)) +
                pageCell(pageServiceName(r.fields.value(4))) + QStringLiteral("</tr>\n");
    if (rows.isEmpty())
        html += pageEmptyRow(3, QStringLiteral("이 날 계획된 서비스가 없습니다."));
    html += QStringLiteral("</table>\n");
    v.html.insert(QStringLiteral("records"), html);
    v.note = QStringLiteral("%1 planned services").arg(rows.size());
    return v;
}

PageValues PageContent::agencyMain(const QString& data, const QDate& today) const
{
    PageValues v;
    const QStringList f = data.split(u'^');
    const QString selector = f.value(3);
    // Only a selector of "2" in the fourth field picks the notices section. Any other value, empty
    // included, picks today's services.
    v.text.insert(QStringLiteral("section"), selector == QLatin1String("2")
                                                 ? QStringLiteral("알림으로 온 소식")
                                                 : QStringLiteral("오늘의 서비스 현황"));
    // The first agency matching both codes answers, with counts for today whatever day the data
    // names. Unlike schedule(), a failed match sets no message, only a fallback summary.
    for (const Agency& a : m_book.agencies) {
        if (a.codeEnc != f.value(0) || a.code != f.value(1))
            continue;
        const qsizetype planned = m_history.agencyPlans(a, today).size();
        const qsizetype provided = m_history.agencyOffers(a, today).size();
        v.text.insert(QStringLiteral("todaySummary"),
                      QStringLiteral("%1 계획된 서비스 %2건, 제공된 서비스 %3건.")
                          .arg(pageDayText(today))
                          .arg(planned)
                          .arg(provided));
        return v;
    }
    v.text.insert(QStringLiteral("todaySummary"), QStringLiteral("기관 정보를 확인할 수 없습니다."));
    return v;
}

} // namespace hc::localservice
