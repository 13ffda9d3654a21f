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

// The seeded week of the recipient at place k of the fixture: home care on every weekday, and
// by k % 3 a bath on Tuesdays and Fridays and nursing on Thursdays (0), nursing on Wednesdays (1),
// or a bath on Wednesdays (2). Each service has its length, its earliest start (minutes from
// midnight) and the place of its care worker among the agency's (for an agency's first two
// recipients; the next two are served from the next worker on, and so on).
struct SeededService
{
    const char* code;
    int minutes;
    int earliest;
    int worker;
};

QList<SeededService> seededServices(qsizetype k, int dayOfWeek)
{
    QList<SeededService> out;
    if (dayOfWeek > 5)
        return out;
    out.append({"001", 180, 9 * 60, 0});
    const bool bath = (k % 3 == 0 && (dayOfWeek == 2 || dayOfWeek == 5)) || (k % 3 == 2 && dayOfWeek == 3);
    const bool nursing = (k % 3 == 0 && dayOfWeek == 4) || (k % 3 == 1 && dayOfWeek == 3);
    if (bath)
        out.append({"002", 60, 14 * 60, 1});
    if (nursing)
        out.append({"003", 40, 15 * 60 + 30, 2});
    return out;
}

bool isCareWorker(const UserAccount& user)
{
    // The first pair of the permission: care worker (real, test).
    return user.permission.left(2).contains(u'1');
}

// The care workers of an agency in the order of the fixture; an agency without one: all its users.
QStringList agencyWorkers(const AccountBook& book, const QString& agencyCode)
{
    QStringList all, workers;
    for (const UserAccount& u : book.users) {
        if (!u.agencies.contains(agencyCode))
            continue;
        all << u.loginId;
        if (isCareWorker(u))
            workers << u.loginId;
    }
    return workers.isEmpty() ? all : workers;
}

} // namespace

// A visit of the seeded plans: minutes from midnight.
struct HistoryBook::SeededVisit
{
    const Recipient* recipient = nullptr;
    QString loginId;
    QString service;
    QString agency;
    int start = 0;
    int end = 0;
};

QList<HistoryBook::SeededVisit> HistoryBook::seededDay(const AccountBook& book, const QDate& day,
                                                       const ServiceAgencyOf& agencyOf)
{
    constexpr int kWorkerGap = 60;    // from one visit of a worker to the next: travel and a break
    constexpr int kRecipientGap = 30; // between two services of one recipient
    constexpr int kLatestEnd = 20 * 60;
    const auto halfHourAfter = [](int minute) { return (minute + 29) / 30 * 30; };

    // Home care first, then baths, then nursing, each visit at the first time its worker and its
    // recipient are both free: no worker and no recipient has two visits at once.
    QList<SeededVisit> visits;
    QHash<QString, int> workerFree;
    QHash<QString, int> recipientFree;
    QHash<QString, qsizetype> placeInAgency;
    for (const char* code : {"001", "002", "003"}) {
        placeInAgency.clear();
        const QString service = QString::fromLatin1(code);
        for (qsizetype k = 0; k < book.recipients.size(); ++k) {
            const Recipient& r = book.recipients[k];
            if (r.agency.isEmpty())
                continue;
            // The one agency that gives the recipient this service.
            const QString agency = agencyOf ? agencyOf(r, service) : r.agency;
            if (agency.isEmpty())
                continue;
            const qsizetype place = placeInAgency.value(agency);
            placeInAgency.insert(agency, place + 1);
            const QStringList workers = agencyWorkers(book, agency);
            if (workers.isEmpty())
                continue;
            for (const SeededService& s : seededServices(k, day.dayOfWeek())) {
                if (qstrcmp(s.code, code) != 0)
                    continue;
                // Two recipients of an agency share their workers: one's home care in the morning,
                // the other's after lunch.
                const QString login = workers[(s.worker + place / 2) % workers.size()];
                const int start =
                    std::max({s.earliest, workerFree.value(login), recipientFree.value(r.allowNum)});
                const int end = start + s.minutes;
                if (end > kLatestEnd)
                    continue;
                workerFree.insert(login, halfHourAfter(end) + kWorkerGap);
                recipientFree.insert(r.allowNum, halfHourAfter(end) + kRecipientGap);
                visits.append({&r, login, service, agency, start, end});
            }
        }
    }
    std::stable_sort(visits.begin(), visits.end(),
                     [](const SeededVisit& a, const SeededVisit& b) { return a.start < b.start; });
    return visits;
}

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

    const QDateTime time = now();
    QMutexLocker lock(&m_mutex);
    const bool plan = workCode == QLatin1String("71");
    QList<Row> matching;
    for (const Row& r : plan ? m_schedules : shownOffers(time)) {
        if (r.day != day)
            continue;
        if (manager ? r.agencyCode == agency : r.loginId == loginId)
            matching << r;
    }
    // Plans start at field 0 (HHmm), provided services at field 2 (yyyyMMddHHmmss).
    const qsizetype startField = plan ? 0 : 2;
    std::stable_sort(matching.begin(), matching.end(), [startField](const Row& a, const Row& b) {
        return a.fields.value(startField) < b.fields.value(startField);
    });
    QStringList rows;
    for (const Row& r : matching)
        rows << joined(r.fields);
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
    m_offers.append(Offer{Row{loginId, agencyCode, day, fields}, QString(), QDateTime(), QDateTime()});
}

void HistoryBook::addProvided(const AccountBook& book, const ProvidedVisit& visit)
{
    const Recipient* recipient = book.recipient(visit.allowNum);
    const Agency* agency = book.agency(visit.agencyCode);
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    addOffer(visit.loginId, visit.agencyCode, visit.start.date(),
             {recipient ? recipient->name : QString(), recipient ? recipient->recognitionNumber : QString(),
              visit.start.toString(format), visit.end.toString(format), QString::number(visit.minutes),
              visit.service, QStringLiteral(" "), agency ? agency->name : visit.agencyCode});
    QMutexLocker lock(&m_mutex);
    for (TaggedVisit& t : m_tagged) {
        if (t.loginId == visit.loginId && t.allowNum == visit.allowNum && t.start == visit.start &&
            !t.end.isValid()) {
            t.end = visit.end;
            return;
        }
    }
    m_tagged.append({visit.loginId, visit.allowNum, visit.start, visit.end});
}

void HistoryBook::addVisitStart(const QString& loginId, const QString& allowNum, const QDateTime& start)
{
    QMutexLocker lock(&m_mutex);
    m_tagged.append({loginId, allowNum, start, QDateTime()});
}

void HistoryBook::clear()
{
    QMutexLocker lock(&m_mutex);
    m_schedules.clear();
    m_offers.clear();
    m_tagged.clear();
}

void HistoryBook::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

QDateTime HistoryBook::now() const
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker lock(&m_mutex);
        clock = m_clock;
    }
    // Read outside the lock: the clock may be another object's.
    return clock ? clock() : QDateTime::currentDateTime();
}

QList<HistoryRow> HistoryBook::shownOffers(const QDateTime& now) const
{
    QList<Row> out;
    for (const Offer& o : m_offers) {
        if (!o.plannedStart.isValid()) {
            out << o.row;
            continue;
        }
        if (now < o.plannedStart)
            continue; // still to come
        // A visit tagged here at the same time, by its worker or with its recipient, takes its place;
        // an open one lasts to the end of its day.
        const bool replaced = std::any_of(m_tagged.cbegin(), m_tagged.cend(), [&o](const TaggedVisit& t) {
            const QDateTime end = t.end.isValid() ? t.end : QDateTime(t.start.date().addDays(1), QTime(0, 0));
            return (t.loginId == o.row.loginId || t.allowNum == o.allowNum) && t.start < o.plannedEnd &&
                   o.plannedStart < end;
        });
        if (replaced)
            continue;
        Row row = o.row;
        if (now < o.plannedEnd) { // going on: no end, no minutes yet
            row.fields[3].clear();
            row.fields[4].clear();
        }
        out << row;
    }
    return out;
}

template <class Keep>
QList<HistoryRow> HistoryBook::distinctRows(const QList<Row>& rows, bool offers, Keep keep) const
{
    // Plans start at field 0 (HHmm) and name the recipient at 3; provided services at 2 and 1.
    const qsizetype startField = offers ? 2 : 0;
    const qsizetype numberField = offers ? 1 : 3;
    QList<HistoryRow> out;
    QSet<QString> seen;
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
    QMutexLocker lock(&m_mutex);
    return distinctRows(m_schedules, false, [&](const Row& r) {
        return r.day >= from && r.day <= to && r.fields.value(3) == recipient.recognitionNumber &&
               r.fields.value(2) == recipient.name;
    });
}

QList<HistoryRow> HistoryBook::recipientOffers(const Recipient& recipient, const QDate& from,
                                               const QDate& to) const
{
    const QDateTime time = now();
    QMutexLocker lock(&m_mutex);
    return distinctRows(shownOffers(time), true, [&](const Row& r) {
        return r.day >= from && r.day <= to && r.fields.value(1) == recipient.recognitionNumber &&
               r.fields.value(0) == recipient.name;
    });
}

QList<HistoryRow> HistoryBook::agencyPlans(const Agency& agency, const QDate& day) const
{
    QMutexLocker lock(&m_mutex);
    return distinctRows(m_schedules, false,
                        [&](const Row& r) { return r.day == day && r.fields.value(5) == agency.name; });
}

QList<HistoryRow> HistoryBook::agencyOffers(const Agency& agency, const QDate& day) const
{
    const QDateTime time = now();
    QMutexLocker lock(&m_mutex);
    return distinctRows(shownOffers(time), true,
                        [&](const Row& r) { return r.day == day && r.agencyCode == agency.code; });
}

void HistoryBook::seed(const AccountBook& book, const QDate& today, const ServiceAgencyOf& agencyOf)
{
    if (book.recipients.isEmpty() || !today.isValid())
        return;
    const QDate first(today.year(), today.month(), 1);
    const QDate earliest = first.addMonths(-1);
    const QDate latest = first.addMonths(2).addDays(-1);
    const QString ymd = QStringLiteral("yyyyMMdd");
    const auto clock = [](int minute) { // "HHmm"
        return QStringLiteral("%1%2")
            .arg(minute / 60, 2, 10, QLatin1Char('0'))
            .arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    for (QDate day = earliest; day <= latest; day = day.addDays(1)) {
        for (const SeededVisit& v : seededDay(book, day, agencyOf)) {
            const Agency* agency = book.agency(v.agency);
            const QString agencyName = agency ? agency->name : v.agency;
            if (day >= today)
                addSchedule(v.loginId, day,
                            {clock(v.start), clock(v.end), v.recipient->name, v.recipient->recognitionNumber,
                             v.service, agencyName});
            // Each visit takes place as planned; the clock tells whether it has begun or ended.
            const QString date = day.toString(ymd);
            const QDateTime start(day, QTime(v.start / 60, v.start % 60));
            const QDateTime end(day, QTime(v.end / 60, v.end % 60));
            QMutexLocker lock(&m_mutex);
            m_offers.append(Offer{
                Row{v.loginId,
                    v.agency,
                    day,
                    {v.recipient->name, v.recipient->recognitionNumber,
                     date + clock(v.start) + QStringLiteral("00"), date + clock(v.end) + QStringLiteral("00"),
                     QStringLiteral("%1").arg(v.end - v.start, 3, 10, QLatin1Char('0')), v.service,
                     QStringLiteral(" "), agencyName}},
                v.recipient->allowNum, start, end});
        }
    }
}

} // namespace hc::localservice
