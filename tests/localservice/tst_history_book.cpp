// The stand-in's plan and provided-service work codes: a table of requests (pages, the more-row,
// empty days, unknown pages, broken data, other logins and agencies) with the reply each gets; the
// seeded days of the default fixture read as a real schedule.
#include "localservice/HistoryBook.h"

#include "localservice/Fixture.h"
#include "localservice/PageContent.h"
#include "model/RecordLists.h"
#include "platform/HiddenConfig.h"

#include <QtTest>

using namespace hc::localservice;

namespace {

// The day of every table row and of the default fixture's seeding; the seeded-days data names it a
// Monday.
const QDate kDay(2026, 12, 14);

// Every row (without the more-rows) of a login's "71" or "72" answers of a day.
QList<QStringList> allRows(const HistoryBook& book, const char* code, const QDate& day, const QString& login,
                           const QStringList& agencies)
{
    QList<QStringList> out;
    // Asks for pages 1, 2, ... and stops at the first page with no reply or empty data; a page
    // past the last answers with empty data, as the table's unknown-page row shows.
    for (int page = 1;; ++page) {
        const auto r =
            book.answer(code, day.toString("yyyyMMdd") + "^" + QString::number(page) + "^", login, agencies);
        if (!r || r->data.isEmpty())
            return out;
        for (const QString& row : r->data.split(u'|')) {
            // The more-row has kMoreName among its first three fields. It stands for a further
            // page, not a visit, so it is left out.
            if (row.section(u'^', 0, 2).contains(HistoryBook::kMoreName))
                continue;
            out << row.split(u'^');
        }
    }
}

// "HHmm" or the time of "yyyyMMddHHmmss" in minutes from midnight.
int minuteOf(const QString& time)
{
    // For "20261214093000", mid(8, 4) gives "0930", so the result is 9 * 60 + 30 = 570.
    const QString hhmm = time.size() == 14 ? time.mid(8, 4) : time;
    return hhmm.left(2).toInt() * 60 + hhmm.mid(2, 2).toInt();
}

// Loads the default fixture from the build-configured path. If that fails, it stops the whole run
// with the reader's error, since every caller needs the fixture.
Fixture historyFixture()
{
    QString error;
    std::optional<Fixture> fixture = Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
    if (!fixture)
        qFatal("fixture: %s", qPrintable(error));
    return *fixture;
}

// The default fixture's days around kDay, seeded as the stand-in seeds them.
void seedHistoryFixture(HistoryBook& book, const Fixture& fixture)
{
    const VisitPlan& visits = fixture.visits;
    // The fixture's visit plan picks each recipient's agency for each service.
    book.seed(fixture.accounts, kDay,
              [&visits](const Recipient& r, const QString& service) { return visits.agencyOf(r, service); });
}

// A text in any other form gives an invalid QDateTime, which then fails the callers' comparisons.
QDateTime historyTimeOf(const QString& yyyyMMddHHmmss)
{
    return QDateTime::fromString(yyyyMMddHHmmss, QStringLiteral("yyyyMMddHHmmss"));
}

QStringList plan(int i)
{
    // Plan fields: start, end, receiver name, recognition field, service, agency name. The start
    // is "09" plus i in two digits, so i = 3 starts at "0903".
    return {QStringLiteral("09%1").arg(i, 2, 10, QLatin1Char('0')),
            "1000",
            QStringLiteral("수급자%1").arg(i),
            "7",
            "001",
            "행복 재가센터"};
}

QStringList offer(int i)
{
    // Offer fields: name, recognition field, start and end timestamps on kDay, minutes, service, a
    // blank field and an agency name. Every i has the same start, and the table still expects the
    // rows in the order they were added.
    return {QStringLiteral("수급자%1").arg(i),
            "7",
            "20261214090000",
            "20261214100000",
            "060",
            "002",
            " ",
            "센터"};
}

} // namespace

// The table-driven tests use m_book, which initTestCase fills once; the other tests build their
// own books.
class TstHistoryBook : public QObject
{
    Q_OBJECT

private:
    // Holds seven plan and offer rows of one login and one of each of another login.
    HistoryBook m_book;

private Q_SLOTS:
    void initTestCase()
    {
        // A page holds five rows and a more-row. Seven rows therefore fill two pages: 0–4 and the
        // more-row on page 1, then 5–6 on page 2.
        for (int i = 0; i < 7; ++i) {
            m_book.addSchedule("01012345678", kDay, plan(i));
            m_book.addOffer("01012345678", "A0001", kDay, offer(i));
        }
        // A second login with agency A0002 checks that answers are kept apart by login and agency.
        m_book.addSchedule("01022223333", kDay, plan(99));
        m_book.addOffer("01022223333", "A0002", kDay, offer(99));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("names"); // receiver names of the rows, in order

        const QString a = "01012345678";
        // The list readers keep the more-row, so page 1 lists its name "더보기" as a sixth entry.
        const QStringList first{"수급자0", "수급자1", "수급자2", "수급자3", "수급자4", "더보기"};
        const QStringList second{"수급자5", "수급자6"};
        QTest::newRow("plan page 1 with more") << "71"
                                               << "20261214^1^" << a << "00" << first;
        QTest::newRow("plan page 2 last") << "71"
                                          << "20261214^2^" << a << "00" << second;
        QTest::newRow("plan unknown page") << "71"
                                           << "20261214^3^" << a << "00" << QStringList();
        QTest::newRow("plan empty day") << "71"
                                        << "20261215^1^" << a << "00" << QStringList();
        QTest::newRow("offer page 1") << "72"
                                      << "20261214^1^" << a << "00" << first;
        QTest::newRow("offer page 2") << "72"
                                      << "20261214^2^" << a << "00" << second;
        QTest::newRow("other login sees only its own") << "72"
                                                       << "20261214^1^"
                                                       << "01022223333"
                                                       << "00" << QStringList{"수급자99"};
        // Work code "78" carries an agency as a third field. It is answered only for an agency the
        // login holds; another agency, or an empty one, gets "99".
        QTest::newRow("manager, own agency") << "78"
                                             << "20261214^1^A0002^"
                                             << "01022223333"
                                             << "00" << QStringList{"수급자99"};
        QTest::newRow("manager, other agency") << "78"
                                               << "20261214^1^A0001^"
                                               << "01022223333"
                                               << "99" << QStringList();
        QTest::newRow("manager, no agency") << "78"
                                            << "20261214^1^^"
                                            << "01022223333"
                                            << "99" << QStringList();
        // An empty login gets "L9", not the "99" of broken data.
        QTest::newRow("no login") << "71"
                                  << "20261214^1^"
                                  << ""
                                  << "L9" << QStringList();
        // Pages start at 1. Page 0, a non-numeric page, an impossible or seven-digit date, empty
        // data and separators alone each get "99".
        QTest::newRow("page 0") << "71"
                                << "20261214^0^" << a << "99" << QStringList();
        QTest::newRow("page not a number") << "72"
                                           << "20261214^x^" << a << "99" << QStringList();
        QTest::newRow("bad date") << "71"
                                  << "20261332^1^" << a << "99" << QStringList();
        QTest::newRow("short date") << "71"
                                    << "2026121^1^" << a << "99" << QStringList();
        QTest::newRow("no data") << "72"
                                 << "" << a << "99" << QStringList();
        QTest::newRow("garbage") << "72"
                                 << "^^^|||" << a << "99" << QStringList();
    }

    void answers()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        QFETCH(QString, login);
        QFETCH(QString, code);
        QFETCH(QStringList, names);

        // The second login holds A0002 and every other login holds A0001, matching what
        // initTestCase filed.
        const QStringList agencies = login == "01022223333" ? QStringList{"A0002"} : QStringList{"A0001"};
        const auto reply = m_book.answer(workCode, data, login, agencies);
        QVERIFY(reply);
        QCOMPARE(reply->responseCode, code);
        // A message comes with every response code except "00".
        QCOMPARE(reply->message.isEmpty(), code == "00");
        QStringList got;
        // Empty data counts as no rows. Other data goes to the reader chosen by work code: "71" to
        // schedules, the rest to offer history.
        if (reply->data.isEmpty()) {
        } else if (workCode == "71") {
            for (const auto& r : QVTSchedule_List::initWithString(reply->data))
                got << r.receiver_name();
        } else {
            for (const auto& r : QVTOfferHistory_List::initWithString(reply->data))
                got << r.receiver_name();
        }
        // A row that expects no names also requires an empty data text, not merely rows without
        // names.
        if (names.isEmpty())
            QVERIFY(reply->data.isEmpty());
        QCOMPARE(got, names);
    }

    // Rows come in the order of their start times, whenever they were added; a visit ended here is
    // filed with the start the app sent, the recipient's and the agency's names and its minutes.
    void rowsInStartOrderWithTheVisitsEndedHere()
    {
        HistoryBook book;
        AccountBook accounts;
        accounts.recipients = {Recipient{"e", "R0001", "1", "19400101", "홍길동", "", "L1403021587"}};
        accounts.agencies = {Agency{"e", "A0001", "행복 재가센터"}};
        const QString login = "01012345678";
        // late and early differ only in their start times and are added late first, so the answer
        // must reorder them.
        QStringList late = offer(1), early = offer(2);
        late[2] = "20261214150000";
        early[2] = "20261214080000";
        book.addOffer(login, "A0001", kDay, late);
        book.addOffer(login, "A0001", kDay, early);
        // A visit ended through the app for R0001 and agency A0001. It runs from 10:00:05 to
        // 10:50:07 and counts 50 minutes.
        ProvidedVisit visit{login,
                            "R0001",
                            "1025100042",
                            "002",
                            "A0001",
                            QDateTime(kDay, QTime(10, 0, 5)),
                            QDateTime(kDay, QTime(10, 50, 7)),
                            50};
        book.addProvided(accounts, visit);
        // The same visit moved back one day must be filed on kDay - 1, not on kDay.
        visit.start = visit.start.addDays(-1); // filed on its start day
        book.addProvided(accounts, visit);
        // Plans are added out of start order: 15:00, 08:00, 10:00.
        QStringList plans{"1500", "0800", "1000"};
        for (const QString& start : plans) {
            QStringList row = plan(0);
            row[0] = start;
            book.addSchedule(login, kDay, row);
        }

        const auto offers = book.answer("72", "20261214^1^", login, {"A0001"});
        const QList<QVTOfferHistory> rows = QVTOfferHistory_List::initWithString(offers->data);
        // Three offers come back, ordered by start: 08:00, the ended visit at 10:00:05, then
        // 15:00.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).startTime(), QStringLiteral("20261214080000"));
        QCOMPARE(rows.at(2).startTime(), QStringLiteral("20261214150000"));
        // The ended visit is filled from the account book: recipient name, recognition number, the
        // two timestamps, 50 minutes, service, a blank field and the agency's name, ending in a
        // separator.
        QCOMPARE(offers->data.split(u'|').at(1),
                 QStringLiteral("홍길동^L1403021587^20261214100005^20261214105007^50^002^ ^행복 재가센터^"));
        // Through "78", another login that lists A0001 sees the same rows as the worker's own
        // "72".
        QCOMPARE(book.answer("78", "20261214^1^A0001^", "01022223333", {"A0001"})->data, offers->data);
        // On the day before there is exactly one row, the moved visit: the data has no separator
        // and is not empty.
        QCOMPARE(book.answer("72", "20261213^1^", login, {"A0001"})->data.count(u'|'), 0);
        QVERIFY(!book.answer("72", "20261213^1^", login, {"A0001"})->data.isEmpty());

        const auto schedule = book.answer("71", "20261214^1^", login, {"A0001"});
        QStringList starts;
        for (const QVTSchedule& r : QVTSchedule_List::initWithString(schedule->data))
            starts << r.startTime();
        QCOMPARE(starts, (QStringList{"0800", "1000", "1500"}));
    }

    // Work code "81" gets no reply at all, unlike broken history data, which gets "99".
    void otherWorkCodesAreNotHistory() { QVERIFY(!m_book.answer("81", "", "01012345678", {})); }

    void seedCoversTheAllowedRanges()
    {
        HistoryBook book;
        AccountBook accounts;
        accounts.users = {UserAccount{}};
        accounts.users[0].loginId = "01012345678";
        accounts.users[0].agencies = {"A0001"};
        accounts.recipients = {Recipient{"e", "R1", "1", "19400101", "홍길동", "A0001", "L1403021587"}};
        accounts.agencies = {Agency{"e", "A0001", "행복 재가센터"}};
        const QDate today(2026, 1, 10);
        // The clock is fixed at 23:59 on a Saturday, so every visit of that day has had its time.
        book.setClock([today] { return QDateTime(today, QTime(23, 59)); });
        book.seed(accounts, today);
        // Counts one row per separator plus one for each non-empty page, over pages 1 to 4;
        // more-rows are counted too.
        auto rows = [&](const char* code, const QDate& day) {
            int n = 0;
            for (int page = 1; page < 5; ++page) {
                const auto r = book.answer(code, day.toString("yyyyMMdd") + "^" + QString::number(page) + "^",
                                           "01012345678", {"A0001"});
                n += r->data.isEmpty() ? 0 : int(r->data.count('|')) + 1;
            }
            return n;
        };
        // Every service code is one the app knows: home care, bath, nursing.
        for (QDate d = today.addDays(-40); d <= today.addDays(50); d = d.addDays(1)) {
            for (const char* code : {"71", "72"}) {
                for (int page = 1; page < 5; ++page) {
                    const auto r =
                        book.answer(code, d.toString("yyyyMMdd") + "^" + QString::number(page) + "^",
                                    "01012345678", {"A0001"});
                    for (const QString& row : r->data.split(u'|', Qt::SkipEmptyParts)) {
                        // A provided service that has ended, ended after it started; one of an
                        // earlier day has ended and has its minutes.
                        if (code == QLatin1String("72") && !row.section(u'^', 3, 3).trimmed().isEmpty())
                            QVERIFY2(row.section(u'^', 3, 3) > row.section(u'^', 2, 2), qPrintable(row));
                        // The service is field 4 in plan rows and field 5 in offer rows.
                        const QString service = row.section(u'^', code == QLatin1String("71") ? 4 : 5,
                                                            code == QLatin1String("71") ? 4 : 5);
                        QVERIFY2(service.trimmed().isEmpty() /* the more-row */ ||
                                     QStringList({"001", "002", "003"}).contains(service),
                                 qPrintable(row));
                        // An offer of an earlier day must have both its end and its minutes; only
                        // today's may still be going on.
                        if (code == QLatin1String("72") && d < today && !service.trimmed().isEmpty())
                            QVERIFY2(!row.section(u'^', 3, 3).trimmed().isEmpty() &&
                                         !row.section(u'^', 4, 4).trimmed().isEmpty(),
                                     qPrintable(row));
                    }
                }
            }
        }
        int plans = 0, offers = 0;
        // Checks December to February: plans may exist only from today on, and offers only up to
        // today.
        for (QDate d(2025, 12, 1); d <= QDate(2026, 2, 28); d = d.addDays(1)) {
            const int p = rows("71", d), o = rows("72", d);
            if (d < today || d > QDate(2026, 2, 28))
                QCOMPARE(p, 0);
            if (d > today)
                QCOMPARE(o, 0);
            plans += p;
            offers += o;
        }
        QVERIFY(plans > 0);
        QVERIFY(offers > 0);
    }

    // The seeded visits take place by the stand-in's clock: none shows before its planned start,
    // one shows going on (no end, no minutes) only within its planned time and has ended with its
    // minutes once that has passed; a care worker has at most one going on, and no care record is
    // written for a visit that has not ended.
    void seededVisitsTakePlaceByTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("goingOn"); // some visit is going on then
        QTest::newRow("before the day's first visit") << QDateTime(kDay, QTime(8, 59)) << false;
        QTest::newRow("during the morning's visits") << QDateTime(kDay, QTime(9, 30)) << true;
        QTest::newRow("at the morning's planned end") << QDateTime(kDay, QTime(12, 0)) << false;
        QTest::newRow("late in the day") << QDateTime(kDay, QTime(23, 59)) << false;
        QTest::newRow("a later Thursday, during a nursing visit")
            << QDateTime(kDay.addDays(3), QTime(15, 50)) << true;
    }
    void seededVisitsTakePlaceByTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, goingOn);
        const Fixture fixture = historyFixture();
        HistoryBook book;
        // The lambda copies now, so each data row's book keeps its own fixed time.
        book.setClock([now] { return now; });
        seedHistoryFixture(book, fixture);
        int going = 0;
        for (const UserAccount& user : fixture.accounts.users) {
            for (QDate day = kDay.addDays(-45); day <= kDay.addDays(45); day = day.addDays(1)) {
                // The worker's planned ends of the day (plans are kept from kDay on), by start.
                QHash<QString, QString> plannedEnd;
                for (const QStringList& row : allRows(book, "71", day, user.loginId, user.agencies))
                    plannedEnd.insert(row.value(0), row.value(1));
                int goingOfWorker = 0;
                for (const QStringList& row : allRows(book, "72", day, user.loginId, user.agencies)) {
                    const QString what = row.join(u'^');
                    QVERIFY2(historyTimeOf(row.value(2)) <= now, qPrintable(what));
                    if (!row.value(3).isEmpty()) {
                        QVERIFY2(historyTimeOf(row.value(3)) <= now, qPrintable(what));
                        // An ended visit counts whole minutes, rounded down: 09:00:00 to 09:59:59
                        // gives 59.
                        QCOMPARE(row.value(4).toInt(),
                                 historyTimeOf(row.value(2)).secsTo(historyTimeOf(row.value(3))) / 60);
                        continue;
                    }
                    // A row without an end is going on. This is allowed only on now's day, with no
                    // minutes, and only before the end of the plan that starts at the same minute.
                    ++goingOfWorker;
                    QVERIFY2(row.value(4).isEmpty(), qPrintable(what));
                    QCOMPARE(day, now.date());
                    const QString end = plannedEnd.value(row.value(2).mid(8, 4));
                    QVERIFY2(!end.isEmpty() && QTime::fromString(end, QStringLiteral("HHmm")) > now.time(),
                             qPrintable(what));
                }
                // Each worker may have at most one visit going on per day.
                QVERIFY2(goingOfWorker <= 1, qPrintable(user.loginId + day.toString(Qt::ISODate)));
                going += goingOfWorker;
            }
        }
        // The data row says whether any visit, across all workers and days, should be going on at
        // that time.
        QCOMPARE(going > 0, goingOn);

        // The care records hold only visits that have ended.
        const QString careRecords = hc::HiddenConfig::keyName(hc::HiddenKey::CareRecordPagePath);
        // Renders each recipient's care-record page for now's day. It must hold record sections
        // and none of the text "진행 중".
        for (const Recipient& r : fixture.accounts.recipients) {
            const PageValues v = PageContent(fixture.accounts, book)
                                     .values(careRecords, QString(),
                                             {{QStringLiteral("recipientNumber"), r.allowNum}}, now.date());
            const QString html = v.html.value(QStringLiteral("records"));
            QVERIFY2(html.contains(QStringLiteral("<section class=\"record\">")), qPrintable(html));
            QVERIFY2(!html.contains(QStringLiteral("진행 중")), qPrintable(html));
        }
    }

    // A visit tagged here takes the place of the seeded visits its care worker or its recipient
    // had at the same time, while it is open and once it has ended: the care worker is never at
    // two visits at once.
    void taggedVisitTakesThePlaceOfTheSeededOnes()
    {
        const Fixture fixture = historyFixture();
        HistoryBook book;
        // now is captured by reference, so moving it forward changes what the book's clock returns
        // without seeding again.
        QDateTime now(kDay, QTime(10, 0));
        book.setClock([&now] { return now; });
        seedHistoryFixture(book, fixture);
        const QString worker = "01012345678";
        const auto workerRows = [&] { return allRows(book, "72", kDay, worker, {"A0001"}); };
        // 홍길동's home care from 09:00 is going on; the worker tags 김영희 instead.
        QCOMPARE(workerRows().size(), 1);
        QCOMPARE(workerRows().at(0).value(0), QStringLiteral("홍길동"));
        // Tagging R0002 while 홍길동's visit is going on removes that row, leaving the worker with no
        // rows.
        book.addVisitStart(worker, "R0002", now);
        QCOMPARE(workerRows(), QList<QStringList>());

        // Forty minutes later the tagged visit ends, covering 10:00 to 10:40 with 40 minutes.
        now = now.addSecs(40 * 60);
        book.addProvided(fixture.accounts, ProvidedVisit{worker, "R0002", "04A10B2C3D4E80", "001", "A0001",
                                                         now.addSecs(-40 * 60), now, 40});
        // Late in the day every visit has ended. The worker shows the tagged visit and an
        // afternoon visit of 김영희 from 13:00 to 16:00.
        now = QDateTime(kDay, QTime(23, 59));
        const QList<QStringList> rows = workerRows();
        QStringList shown;
        for (const QStringList& row : rows)
            shown << row.value(0) + u' ' + row.value(2).mid(8, 4) + u'-' + row.value(3).mid(8, 4);
        QCOMPARE(shown, (QStringList{"김영희 1000-1040", "김영희 1300-1600"}));
        // Nor was 홍길동's morning visit made by anyone else.
        QCOMPARE(book.recipientOffers(*fixture.accounts.recipient("R0001"), kDay, kDay).size(), 0);
    }

    // The default fixture's seeded days read as a real schedule: home care on weekdays, at most
    // one bath a day, no all-day or empty plan, never two visits of a recipient or of a care
    // worker at once, and every row names the recipient by its recognition number.
    void seededDaysReadAsASchedule_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("a Saturday") << QDate(2026, 1, 10);
        QTest::newRow("a Monday") << QDate(2026, 12, 14);
        QTest::newRow("a Wednesday in a leap year") << QDate(2028, 2, 23);
    }
    void seededDaysReadAsASchedule()
    {
        QFETCH(QDate, today);
        QString error;
        const std::optional<Fixture> fixture =
            Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        QVERIFY2(fixture, qPrintable(error));
        const AccountBook& accounts = fixture->accounts;
        HistoryBook book;
        // A noon clock at 12:30, so today's visits are partly ended and partly still to come.
        book.setClock([today] { return QDateTime(today, QTime(12, 30)); });
        const VisitPlan& visits = fixture->visits;
        book.seed(accounts, today, [&visits](const Recipient& r, const QString& service) {
            return visits.agencyOf(r, service);
        });
        // from is the first day of the previous month and to is the last day of the next month.
        // For 2028-02-23 that gives 2028-01-01 and 2028-03-31.
        const QDate from = QDate(today.year(), today.month(), 1).addMonths(-1);
        const QDate to = QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);
        static const QRegularExpression recognition(QStringLiteral("^L[0-9]{10}$"));

        int baths = 0;
        for (const Recipient& r : accounts.recipients) {
            QVERIFY2(recognition.match(r.recognitionNumber).hasMatch(), qPrintable(r.recognitionNumber));
            // Plans are read from today to to, and offers from from to today.
            const QList<HistoryRow> plans = book.recipientPlans(r, today, to);
            const QList<HistoryRow> offers = book.recipientOffers(r, from, today);
            QVERIFY(!plans.isEmpty());
            QVERIFY(!offers.isEmpty());
            for (bool plan : {true, false}) {
                QHash<QDate, int> bathsOfDay;
                // Keeps each day's last end in minutes, starting from 0 by default. The rows of
                // one recipient must come in start order without overlapping.
                QHash<QDate, int> lastEnd;
                for (const HistoryRow& row : plan ? plans : offers) {
                    const QString what = row.day.toString(Qt::ISODate) + ' ' + row.fields.join('^');
                    const QString service = row.fields.value(plan ? 4 : 5);
                    // The recognition number is field 3 in plans and field 1 in offers.
                    QCOMPARE(row.fields.value(plan ? 3 : 1), r.recognitionNumber);
                    if (service == QLatin1String("001"))
                        QVERIFY2(row.day.dayOfWeek() <= 5, qPrintable(what));
                    if (service == QLatin1String("002"))
                        QVERIFY2(++bathsOfDay[row.day] == 1, qPrintable(what));
                    baths += service == QLatin1String("002");
                    const QString end = row.fields.value(plan ? 1 : 3);
                    // A row going on is skipped for the overlap check, once it is known to be
                    // today's and to have no minutes.
                    if (!plan && end.isEmpty()) { // going on: only today's
                        QCOMPARE(row.day, today);
                        QVERIFY2(row.fields.value(4).isEmpty(), qPrintable(what));
                        continue;
                    }
                    // Times are compared within a day in minutes, so both HHmm and full timestamps
                    // are read through minuteOf.
                    const int start = minuteOf(row.fields.value(plan ? 0 : 2));
                    QVERIFY2(minuteOf(end) > start, qPrintable(what));
                    if (!plan)
                        QCOMPARE(row.fields.value(4).toInt(), minuteOf(end) - start);
                    QVERIFY2(start >= lastEnd.value(row.day), qPrintable(what));
                    lastEnd[row.day] = minuteOf(end);
                }
            }
        }
        QVERIFY(baths > 0);

        // A care worker is at one recipient at a time.
        for (const UserAccount& user : accounts.users) {
            for (QDate day = from; day <= to; day = day.addDays(1)) {
                for (const char* code : {"71", "72"}) {
                    const bool plan = QLatin1String(code) == QLatin1String("71");
                    QList<QStringList> rows = allRows(book, code, day, user.loginId, user.agencies);
                    int lastEnd = 0;
                    for (const QStringList& row : rows) {
                        const QString what = day.toString(Qt::ISODate) + ' ' + row.join('^');
                        QVERIFY2(minuteOf(row.value(plan ? 0 : 2)) >= lastEnd, qPrintable(what));
                        // A row without an end blocks the rest of the day: lastEnd becomes 24 * 60
                        // = 1440, so any later row of that worker fails.
                        lastEnd =
                            row.value(plan ? 1 : 3).isEmpty() ? 24 * 60 : minuteOf(row.value(plan ? 1 : 3));
                    }
                }
            }
        }
    }
};

// Runs every test slot with a non-GUI application object.
QTEST_GUILESS_MAIN(TstHistoryBook)
#include "tst_history_book.moc"
