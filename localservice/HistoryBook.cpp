#include "localservice/HistoryBook.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace hc::localservice {

namespace {

HistoryAnswer refusedHistory(const QString& code, const QString& message, const QString& note)
{
    return HistoryAnswer{code, message, QString(), note};
}

QString joined(const QStringList& fields)
{
    return fields.join(u'^') + u'^';
}

QStringList moreRow(bool offer)
{
    QStringList f(offer ? 8 : 6, QStringLiteral(" "));
    f[offer ? 0 : 2] = HistoryBook::kMoreName;
    return f;
}

} // namespace

bool HistoryBook::isHistoryWorkCode(const QString& workCode)
{
    return workCode == QLatin1String("71") || workCode == QLatin1String("72") ||
           workCode == QLatin1String("78");
}

std::optional<HistoryAnswer> HistoryBook::answer(const QString& workCode, const QString& data,
                                                 const QString& loginId, const QStringList& agencies) const
{
    if (!isHistoryWorkCode(workCode))
        return std::nullopt;
    if (loginId.isEmpty())
        return refusedHistory(QStringLiteral("L9"), QStringLiteral("로그인 후 이용하세요."),
                              QStringLiteral("history without a login"));
    const QStringList f = data.split(u'^');
    const bool manager = workCode == QLatin1String("78");
    if (f.size() < (manager ? 4 : 3))
        return refusedHistory(QStringLiteral("99"), QStringLiteral("요청 형식이 올바르지 않습니다."),
                              QStringLiteral("too few fields"));
    const QDate day = QDate::fromString(f[0], QStringLiteral("yyyyMMdd"));
    if (f[0].size() != 8 || !day.isValid())
        return refusedHistory(QStringLiteral("99"), QStringLiteral("조회 날짜가 올바르지 않습니다."),
                              QStringLiteral("bad date"));
    bool ok = false;
    const int page = f[1].toInt(&ok);
    if (!ok || page < 1 || f[1] != QString::number(page))
        return refusedHistory(QStringLiteral("99"), QStringLiteral("페이지 번호가 올바르지 않습니다."),
                              QStringLiteral("bad page"));
    const QString agency = manager ? f[2] : QString();
    if (manager && !agencies.contains(agency))
        return refusedHistory(QStringLiteral("99"), QStringLiteral("조회할 수 없는 기관입니다."),
                              QStringLiteral("agency not the login's"));

    QMutexLocker lock(&m_mutex);
    const bool plan = workCode == QLatin1String("71");
    QList<const Row*> matching;
    for (const Row& r : plan ? m_schedules : m_offers) {
        if (r.day != day)
            continue;
        if (manager ? r.agencyCode == agency : r.loginId == loginId)
            matching << &r;
    }
    // Plans start at field 0 (HHmm), provided services at field 2 (yyyyMMddHHmmss).
    const qsizetype startField = plan ? 0 : 2;
    std::stable_sort(matching.begin(), matching.end(), [startField](const Row* a, const Row* b) {
        return a->fields.value(startField) < b->fields.value(startField);
    });
    QStringList rows;
    for (const Row* r : matching)
        rows << joined(r->fields);
    const qsizetype first = qsizetype(page - 1) * kPageSize;
    QStringList pageRows = rows.mid(first, kPageSize);
    const bool more = first + kPageSize < rows.size();
    if (more && !pageRows.isEmpty())
        pageRows << joined(moreRow(workCode != QLatin1String("71")));
    return HistoryAnswer{
        QStringLiteral("00"), QString(), pageRows.join(u'|'),
        QStringLiteral("page %1 of %2 rows%3").arg(page).arg(rows.size()).arg(more ? ", more" : "")};
}

void HistoryBook::addSchedule(const QString& loginId, const QDate& day, const QStringList& fields)
{
    QMutexLocker lock(&m_mutex);
    m_schedules.append(Row{loginId, QString(), day, fields});
}

void HistoryBook::addOffer(const QString& loginId, const QString& agencyCode, const QDate& day,
                           const QStringList& fields)
{
    QMutexLocker lock(&m_mutex);
    m_offers.append(Row{loginId, agencyCode, day, fields});
}

void HistoryBook::addProvided(const AccountBook& book, const ProvidedVisit& visit)
{
    const Recipient* recipient = book.recipient(visit.allowNum);
    const Agency* agency = book.agency(visit.agencyCode);
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    addOffer(visit.loginId, visit.agencyCode, visit.start.date(),
             {recipient ? recipient->name : QString(), recipient ? recipient->num : QString(),
              visit.start.toString(format), visit.end.toString(format), QString::number(visit.minutes),
              visit.service, QStringLiteral(" "), agency ? agency->name : visit.agencyCode});
}

void HistoryBook::clear()
{
    QMutexLocker lock(&m_mutex);
    m_schedules.clear();
    m_offers.clear();
}

template <class Keep>
QList<HistoryRow> HistoryBook::distinctRows(const QList<Row>& rows, bool offers, Keep keep) const
{
    // Plans start at field 0 (HHmm) and name the recipient at 3; provided services at 2 and 1.
    const qsizetype startField = offers ? 2 : 0;
    const qsizetype numberField = offers ? 1 : 3;
    QList<HistoryRow> out;
    QSet<QString> seen;
    QMutexLocker lock(&m_mutex);
    for (const Row& r : rows) {
        if (!keep(r))
            continue;
        const QString id = r.day.toString(Qt::ISODate) + u'|' + r.fields.value(startField) + u'|' +
                           r.fields.value(numberField);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out << r;
    }
    std::stable_sort(out.begin(), out.end(), [startField](const HistoryRow& a, const HistoryRow& b) {
        return a.day != b.day ? a.day < b.day : a.fields.value(startField) < b.fields.value(startField);
    });
    return out;
}

QList<HistoryRow> HistoryBook::recipientPlans(const Recipient& recipient, const QDate& from,
                                              const QDate& to) const
{
    return distinctRows(m_schedules, false, [&](const Row& r) {
        return r.day >= from && r.day <= to && r.fields.value(3) == recipient.num &&
               r.fields.value(2) == recipient.name;
    });
}

QList<HistoryRow> HistoryBook::recipientOffers(const Recipient& recipient, const QDate& from,
                                               const QDate& to) const
{
    return distinctRows(m_offers, true, [&](const Row& r) {
        return r.day >= from && r.day <= to && r.fields.value(1) == recipient.num &&
               r.fields.value(0) == recipient.name;
    });
}

QList<HistoryRow> HistoryBook::agencyPlans(const Agency& agency, const QDate& day) const
{
    return distinctRows(m_schedules, false,
                        [&](const Row& r) { return r.day == day && r.fields.value(5) == agency.name; });
}

QList<HistoryRow> HistoryBook::agencyOffers(const Agency& agency, const QDate& day) const
{
    return distinctRows(m_offers, true,
                        [&](const Row& r) { return r.day == day && r.agencyCode == agency.code; });
}

void HistoryBook::seed(const AccountBook& book, const QDate& today)
{
    if (book.recipients.isEmpty() || !today.isValid())
        return;
    static const QStringList codes = {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")};
    const QDate first(today.year(), today.month(), 1);
    const QDate earliest = first.addMonths(-1);
    const QDate latest = first.addMonths(2).addDays(-1);
    for (const UserAccount& user : book.users) {
        if (user.agencies.isEmpty())
            continue;
        for (QDate day = earliest; day <= latest; day = day.addDays(1)) {
            const int count = int(day.toJulianDay() % 5) * 2;
            for (int i = 0; i < count; ++i) {
                const Recipient& r = book.recipients[i % book.recipients.size()];
                const QString agencyCode = user.agencies[i % user.agencies.size()];
                const Agency* agency = book.agency(agencyCode);
                const QString agencyName = agency ? agency->name : agencyCode;
                const QString code = codes[i % codes.size()];
                const int hour = 8 + i;
                const QString start = QStringLiteral("%1%2")
                                          .arg(hour, 2, 10, QLatin1Char('0'))
                                          .arg(i * 5, 2, 10, QLatin1Char('0'));
                const QString end = QStringLiteral("%1%2")
                                        .arg(hour + 1, 2, 10, QLatin1Char('0'))
                                        .arg(i * 5, 2, 10, QLatin1Char('0'));
                // The second plan of a day is an all-day one (its end is its start); the service
                // provided for it lasted its hour like the others.
                if (day >= today)
                    addSchedule(user.loginId, day,
                                {start, i == 1 ? start : end, r.name, r.num, code, agencyName});
                // A service provided on an earlier day has ended and has its minutes; of the day's,
                // the third is still going on (no end, no minutes yet).
                if (day <= today) {
                    const QString ymd = day.toString(QStringLiteral("yyyyMMdd"));
                    const bool ongoing = day == today && i == 2;
                    addOffer(user.loginId, agencyCode, day,
                             {r.name, r.num, ymd + start + QStringLiteral("00"),
                              ongoing ? QString() : ymd + end + QStringLiteral("00"),
                              ongoing ? QString() : QStringLiteral("060"), code, QStringLiteral(" "),
                              agencyName});
                }
            }
        }
    }
}

} // namespace hc::localservice
