// The stand-in's visits against the default fixture: the beacon lookup (rows, marks, a key that
// occurs nowhere else), the scripted visit of a tag (start, minimum time, end), a visit left open on
// an earlier day and its closing, the agency and care-worker lists, the service start, refusals of
// bad data, and the fixture's checks of its "visits" section.
#include "localservice/Fixture.h"
#include "localservice/VisitBook.h"

#include <QJsonDocument>
#include <QtTest>

using namespace hc::localservice;

namespace {

// Default login for the requests; the header built by visitsHeader always names this login,
// whatever login ask passes separately.
const QString kCareWorker = QStringLiteral("01012345678");
// Login used with user type "04" in serviceManagerFlow, where it shares two agencies with the
// first recipient once the fixture is changed.
const QString kMulti = QStringLiteral("01055556666");
// Must equal the fixture's beaconUuid: a lookup with any other UUID is refused with "B1", and the
// fixture check demands this upper-case form.
const QString kUuid = QStringLiteral("8B783FC8-942E-425C-A010-14A4C0E6C498");
// Beacon of recipient R0001, who has no visit open in the default fixture, so a first tag with it
// answers "11".
const QString kBeacon = QStringLiteral("1025100042");
// NFC tag UID of recipient R0002, whose visit of the day before is left open in the fixture.
const QString kTag = QStringLiteral("04A10B2C3D4E80");

// Builds the caret-separated request header: work code first, user type fourth, login fifth, and a
// trailing caret. The remaining fields are fixed device values.
QString visitsHeader(const QString& workCode, const QString& userType = QStringLiteral("01"))
{
    // QString::arg with three strings fills %1, %2 and %3 in one pass, so a caret or percent sign
    // in an argument is not read again as a placeholder.
    return QStringLiteral("%1^K^R^%2^%3^iPhone 7^I^13.5^215^").arg(workCode, userType, kCareWorker);
}

// Every test starts from a fresh copy of the fixture file, so a change one test makes cannot reach
// another.
Fixture defaultFixture()
{
    QString error;
    auto fixture = Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
    // qFatal aborts the whole run rather than letting the tests run on an empty fixture.
    if (!fixture)
        qFatal("fixture: %s", qPrintable(error));
    return *fixture;
}

// One test's world: a fixture, a VisitBook made from its "visits" section and accounts, and a
// clock the test moves by hand.
struct Book
{
    // Uses the default member initializers below: the unchanged fixture, then a book built from
    // it.
    Book() = default;
    // The default fixture with the change a test makes to it.
    explicit Book(const std::function<void(Fixture&)>& change)
        : fixture([&change] {
              Fixture f = defaultFixture();
              change(f);
              return f;
          }())
    {
    }

    // Must stay declared before book, because members are initialized in declaration order and
    // book reads fixture.visits and fixture.accounts.
    Fixture fixture = defaultFixture();
    VisitBook book{fixture.visits, fixture.accounts};
    // Fixed at 10:00 on 2026-12-14, which is why tag replies and starts carry 20261214100000;
    // tests add seconds to it between requests.
    QDateTime now{QDate(2026, 12, 14), QTime(10, 0)};

    // userType only goes into the header; login is passed to answer on its own, so a test can send
    // an empty login while the header still names kCareWorker.
    VisitReply ask(const QString& workCode, const QString& data, const QString& login = kCareWorker,
                   const QString& userType = QStringLiteral("01"))
    {
        const auto reply = book.answer(workCode, visitsHeader(workCode, userType), data, login, now);
        // An empty optional means the book does not answer this work code at all; a test that asks
        // expects an answer, so this is fatal.
        if (!reply)
            qFatal("no answer to %s", qPrintable(workCode));
        return *reply;
    }
};

} // namespace

class TestLocalServiceVisits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ids is a list of beacon IDs, each followed by '|'. rows are the expected reply rows in
    // request order, not fixture order. An unknown beacon still answers "00", only without a row.
    void lookup_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one recipient")
            << kBeacon + u'|' << "00" << QStringList{QStringLiteral("1025100042^R0001^1^19400101^홍길동")};
        QTest::newRow("marks in list order")
            << QStringLiteral("1025100052|1025100051|1025100042|") << "00"
            << QStringList{QStringLiteral("1025100052^^^^미등록"),
                           QStringLiteral("1025100051^R0003^3^19451120^미계약"),
                           QStringLiteral("1025100042^R0001^1^19400101^홍길동")};
        QTest::newRow("unknown beacon") << QStringLiteral("9999900000|") << "00" << QStringList();
    }
    void lookup()
    {
        QFETCH(QString, ids);
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        Book b;
        // The lookup data is UUID '^' id list '^'; the reply data is a key, then '^', then the
        // rows joined by '|'.
        const VisitReply reply = b.ask(QStringLiteral("14"), kUuid + u'^' + ids + u'^');
        QCOMPARE(reply.responseCode, code);
        const QString key = reply.data.section(u'^', 0, 0);
        QVERIFY(!key.isEmpty());
        QString rest = reply.data;
        // remove() strips every "key^", not just the first. The check below then shows the key
        // appears nowhere in the rows. For the unknown beacon, rest becomes empty and matches the
        // empty join.
        rest.remove(key + u'^');
        QCOMPARE(rest, rows.join(u'|'));
        QVERIFY(!rest.contains(key));
        // A new key per reply.
        QVERIFY(b.ask(QStringLiteral("14"), kUuid + u'^' + ids + u'^').data.section(u'^', 0, 0) != key);
    }

    // Each row breaks one rule; code is the response code expected for it.
    void refusals_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("code");
        // The UUID is well formed but differs from the fixture's, which gives "B1" rather than a
        // format error.
        QTest::newRow("lookup, other UUID")
            << "14" << QStringLiteral("00000000-0000-0000-0000-000000000000^1|^") << kCareWorker << "B1";
        QTest::newRow("lookup, no trailing ^")
            << "14" << kUuid + QStringLiteral("^1|") << kCareWorker << "E2";
        QTest::newRow("lookup, empty") << "14" << QString() << kCareWorker << "E2";
        QTest::newRow("tag, unknown beacon")
            << "10" << QStringLiteral("9999900000^05^") << kCareWorker << "B2";
        // 1025100051 carries a mark, so a tag on it is refused like an unknown beacon.
        QTest::newRow("tag, marked beacon")
            << "10" << QStringLiteral("1025100051^05^") << kCareWorker << "B2";
        QTest::newRow("tag, wrong kind") << "10" << kBeacon + QStringLiteral("^09^") << kCareWorker << "E2";
        QTest::newRow("tag, extra field")
            << "10" << kBeacon + QStringLiteral("^05^x^") << kCareWorker << "E2";
        // The header still names the care worker; only the separate login is empty, which is
        // enough for "L9".
        QTest::newRow("tag, no login") << "10" << kBeacon + QStringLiteral("^05^") << QString() << "L9";
        QTest::newRow("start, short") << "11" << kBeacon + QStringLiteral("^05^001^") << kCareWorker << "E2";
        // The start time has only ten digits where the valid starts elsewhere carry fourteen.
        QTest::newRow("start, start time cut short")
            << "11" << kBeacon + QStringLiteral("^05^001^2026121410^A0001^0.0^0.0^0.0^N^RN^20190612^")
            << kCareWorker << "E2";
        // Fourteen digits, but month 13 makes it no valid date.
        QTest::newRow("start, start time not a date")
            << "11" << kBeacon + QStringLiteral("^05^001^20261314100000^A0001^0.0^0.0^0.0^N^RN^20190612^")
            << kCareWorker << "E2";
        // A0002 is not an agency the login shares with the recipient, so the well-formed start is
        // refused with "B3".
        QTest::newRow("start, agency not shared")
            << "11" << kBeacon + QStringLiteral("^05^001^20261214100000^A0002^0.0^0.0^0.0^N^RN^20190612^")
            << kCareWorker << "B3";
        // R0001 has no visit open in the default fixture, unlike R0002, so there is nothing to
        // close.
        QTest::newRow("close, nothing open")
            << "31" << kBeacon + QStringLiteral("^홍길동^001^20261213090000^R0001") << kCareWorker << "B4";
        // Service "004" is refused here, as it is in the fixture checks; the tests use only 001
        // and 002.
        QTest::newRow("agencies, bad service")
            << "07" << kBeacon + QStringLiteral("^004^") << kCareWorker << "E2";
    }
    // Every refusal must come with a non-empty message and empty data, whatever the code.
    void refusals()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        QFETCH(QString, login);
        QFETCH(QString, code);
        Book b;
        const VisitReply reply = b.ask(workCode, data, login);
        QCOMPARE(reply.responseCode, code);
        QVERIFY(!reply.message.isEmpty());
        QVERIFY(reply.data.isEmpty());
    }

    // The first tag of the day starts a visit, a tag before the minimum answers "41", a later one
    // ends the visit; the next tag starts again.
    void beaconVisitDay()
    {
        Book b;
        // A tag with no visit open answers "11", inviting the start. Its data carries the current
        // time as the start in the fourth field.
        VisitReply reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("11"));
        QCOMPARE(
            reply.data,
            QStringLiteral("1025100042^홍길동^05^20261214100000^1^A0001^행복 재가센터^1^A0001^행복 재가센터^"
                           "0^^^Y^N^N^L1403021587"));
        // Nothing is open until the start request.
        QCOMPARE(b.book.openVisitStart(kCareWorker, QStringLiteral("R0001")), QString());
        // Service 002, the bath, with the same start time the tag reply gave.
        reply = b.ask(
            QStringLiteral("11"),
            kBeacon + QStringLiteral(
                          "^05^002^20261214100000^A0001^0.000000^0.000000^0.000000^N^L1403021587^20190612^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("12"));
        QCOMPARE(reply.data, kBeacon + QStringLiteral("^L1403021587"));
        QCOMPARE(b.book.openVisitStart(kCareWorker, QStringLiteral("R0001")),
                 QStringLiteral("20261214100000"));

        // 10:00 plus 39 minutes is 10:39, one minute short of the bath's 40, so the tag answers
        // "61" with empty data rather than ending the visit.
        b.now = b.now.addSecs(39 * 60);
        reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("61")); // bath: 40 minutes
        QCOMPARE(reply.data, QString());

        // At 10:40 exactly 40 minutes have passed: "91" ends the visit, and the record carries
        // start 10:00, end 10:40 and 40 minutes.
        b.now = b.now.addSecs(60);
        reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("91"));
        QCOMPARE(reply.data,
                 QStringLiteral("1025100042^홍길동^002^20261214100000^20261214104000^40^R0001^3^^Y^N"));

        // With the visit ended, nothing is open, so the same tag starts the cycle again.
        reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("11"));
    }

    // The visit runs from the start the tag reply gave and the app sent back with "11", however
    // late the "11" arrives: its end record carries that start, the minutes count from it, and the
    // ended visit is kept for the provided services until its record is taken once.
    void visitRunsFromTheStartTheAppSent()
    {
        Book b;
        VisitReply reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        // Field 3 of the tag reply is the start the app must echo back in its "11" request.
        const QString tagged = reply.data.section(u'^', 3, 3);
        QCOMPARE(tagged, QStringLiteral("20261214100000"));
        // The open visit below still starts at 10:00:00, not at the 10:01:15 when the "11"
        // arrives.
        b.now = b.now.addSecs(75); // the worker reads the start screen for a while
        reply = b.ask(QStringLiteral("11"),
                      kBeacon + QStringLiteral("^05^001^") + tagged +
                          QStringLiteral("^A0001^0.000000^0.000000^0.000000^N^L1403021587^20190612^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("12"));
        QCOMPARE(b.book.openVisitStart(kCareWorker, QStringLiteral("R0001")), tagged);
        QVERIFY(!b.book.takeEndedVisit(kCareWorker, QStringLiteral("R0001"), kBeacon)); // still open

        // Set absolutely: 30 minutes after 10:00, although only about 28.75 minutes after the "11"
        // was received.
        b.now = QDateTime(QDate(2026, 12, 14), QTime(10, 30)); // 30 minutes after the start sent
        reply = b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("91"));
        QCOMPARE(reply.data,
                 QStringLiteral("1025100042^홍길동^001^20261214100000^20261214103000^30^R0001^3^^Y^N"));

        // An ended visit is found only under the login, recipient and beacon it was recorded with.
        QVERIFY(!b.book.takeEndedVisit(kCareWorker, QStringLiteral("R0001"), kTag)); // another beacon
        QVERIFY(!b.book.takeEndedVisit(kMulti, QStringLiteral("R0001"), kBeacon));   // another login
        const std::optional<ProvidedVisit> ended =
            b.book.takeEndedVisit(kCareWorker, QStringLiteral("R0001"), kBeacon);
        QVERIFY(ended);
        QCOMPARE(ended->loginId, kCareWorker);
        QCOMPARE(ended->service, QStringLiteral("001"));
        QCOMPARE(ended->agencyCode, QStringLiteral("A0001"));
        QCOMPARE(ended->start, QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        QCOMPARE(ended->end, b.now);
        QCOMPARE(ended->minutes, 30);
        QVERIFY(!b.book.takeEndedVisit(kCareWorker, QStringLiteral("R0001"), kBeacon)); // taken once
    }

    // Service 001 needs 30 minutes: at 29:59 the tag answers "41", and exactly at 30:00 it ends
    // the visit. The minimum counts as reached when elapsed time equals it.
    void careMinimumIsThirtyMinutes()
    {
        Book b;
        b.ask(QStringLiteral("11"),
              kBeacon +
                  QStringLiteral(
                      "^05^001^20261214100000^A0001^0.000000^0.000000^0.000000^N^L1403021587^20190612^"));
        b.now = b.now.addSecs(29 * 60 + 59);
        QCOMPARE(b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^")).replyWorkCode,
                 QStringLiteral("41"));
        b.now = b.now.addSecs(1);
        QCOMPARE(b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^")).replyWorkCode,
                 QStringLiteral("91"));
    }

    // --visit-minutes: one minimum for every service in place of 30 (40 for bath); cleared again,
    // the service's own minimum holds.
    void minimumMinutesSetByHand()
    {
        Book b;
        // Replaces every service's minimum, including the bath's 40.
        b.book.setMinimumMinutes(1);
        b.ask(QStringLiteral("11"),
              kBeacon +
                  QStringLiteral(
                      "^05^002^20261214100000^A0001^0.000000^0.000000^0.000000^N^L1403021587^20190612^"));
        // Under the one-minute override, 59 seconds is still short, and the bath's own
        // below-minimum code "61" is kept.
        b.now = b.now.addSecs(59);
        QCOMPARE(b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^")).replyWorkCode,
                 QStringLiteral("61"));
        b.now = b.now.addSecs(1);
        QCOMPARE(b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^")).replyWorkCode,
                 QStringLiteral("91"));

        // Clearing the override restores service 001's own 30 minutes, so a tag shortly after this
        // start answers "41".
        b.book.setMinimumMinutes(std::nullopt);
        b.ask(QStringLiteral("11"),
              kBeacon +
                  QStringLiteral(
                      "^05^001^20261214110000^A0001^0.000000^0.000000^0.000000^N^L1403021587^20190612^"));
        b.now = b.now.addSecs(5 * 60);
        QCOMPARE(b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^")).replyWorkCode,
                 QStringLiteral("41"));
    }

    // The NFC tag's recipient has a visit of yesterday left open: "31", then the closing "32".
    void openVisitOfAnEarlierDay()
    {
        Book b;
        // Kind "02" is used with the NFC tag, while the beacon tests use "05".
        VisitReply reply = b.ask(QStringLiteral("10"), kTag + QStringLiteral("^02^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("31"));
        QCOMPARE(reply.data, QStringLiteral("04A10B2C3D4E80^김영희^001^20261213130000^R0002^^^^^^^1"));
        // The "31" reply always has twelve fields, most of them empty, and is sent back unchanged
        // as the closing request.
        QCOMPARE(reply.data.split(u'^').size(), 12);
        reply = b.ask(QStringLiteral("31"), reply.data);
        QCOMPARE(reply.replyWorkCode, QStringLiteral("32"));
        QCOMPARE(reply.responseCode, QStringLiteral("00"));
        // After "32", R0002 has no open visit, so the next tag answers "11" and echoes the tag's
        // kind in field 2.
        QCOMPARE(b.book.openVisitStart(kCareWorker, QStringLiteral("R0002")), QString());
        reply = b.ask(QStringLiteral("10"), kTag + QStringLiteral("^02^"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("11"));
        QCOMPARE(reply.data.section(u'^', 2, 2), QStringLiteral("02"));
    }

    void serviceManagerFlow()
    {
        // 홍길동's home care from either of the two agencies the service manager works for.
        Book b([](Fixture& f) { f.visits.services[0].care = QStringList{"A0001", "A0003"}; });
        VisitReply reply =
            b.ask(QStringLiteral("10"), kBeacon + QStringLiteral("^05^"), kMulti, QStringLiteral("04"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("15"));
        QCOMPARE(reply.data.section(u'^', 4, 6),
                 QStringLiteral("2^A0001^행복 재가센터")); // shares two agencies
        // Agency list for service 001: entries of an encoded ID, the code and the name, joined by
        // '|', in the order the fixture lists them.
        reply = b.ask(QStringLiteral("07"), kBeacon + QStringLiteral("^001^"), kMulti);
        QCOMPARE(reply.data,
                 QStringLiteral("QUdFTkNZMDE=^A0001^행복 재가센터|QUdFTkNZMDM=^A0003^푸른 노인복지센터"));
        // Care workers of agency A0003, as code^name entries joined by '|'.
        reply = b.ask(QStringLiteral("18"), kBeacon + QStringLiteral("^05^A0003^"), kMulti);
        QCOMPARE(reply.data, QStringLiteral("H0001^김요양|H0002^이돌봄"));
        // The "15" start names the chosen care worker H0002 in the field that holds "N" in a care
        // worker's own start, and is answered with "16".
        reply = b.ask(
            QStringLiteral("15"),
            kBeacon +
                QStringLiteral(
                    "^05^001^20261214100000^A0003^0.000000^0.000000^0.000000^H0002^L1403021587^20190612^"),
            kMulti, QStringLiteral("04"));
        QCOMPARE(reply.replyWorkCode, QStringLiteral("16"));
        QCOMPARE(reply.data, kBeacon + QStringLiteral("^L1403021587"));
        // "17" answers "00" for well-formed, empty and unseparated data alike.
        for (const QString& entry : {QStringLiteral("1025100042^05^R0001^Y^0.0^0.0^0.0^20261214100000^"),
                                     QString(), QStringLiteral("no separators")})
            QCOMPARE(b.ask(QStringLiteral("17"), entry).responseCode, QStringLiteral("00"));
    }

    void otherWorkCodesAreNotAnswered()
    {
        Book b;
        // Work code "06" gets no answer at all, an empty optional rather than a refusal.
        QVERIFY(!b.book.answer(QStringLiteral("06"), visitsHeader(QStringLiteral("06")), QString(),
                               kCareWorker, b.now));
        // A book on a default-constructed plan answers none of the visit work codes, not even a
        // tag.
        VisitBook inactive(VisitPlan(), b.fixture.accounts);
        QVERIFY(!inactive.answer(QStringLiteral("10"), visitsHeader(QStringLiteral("10")), QString(),
                                 kCareWorker, b.now));
    }

    // Each row is a "visits" section with one fault; error is the JSON path the message must start
    // with. All rows but the first use the valid UUID, so only the named fault can fail.
    void fixtureChecks_data()
    {
        QTest::addColumn<QString>("visits");
        QTest::addColumn<QString>("error");
        const QString uuid = QStringLiteral("\"beaconUuid\": \"%1\"").arg(kUuid);
        // The same UUID in lower case is rejected: beaconUuid must be upper-case.
        QTest::newRow("lower-case UUID")
            << QStringLiteral("{\"beaconUuid\": \"8b783fc8-942e-425c-a010-14a4c0e6c498\"}")
            << "visits.beaconUuid";
        QTest::newRow("unknown recipient")
            << QStringLiteral("{%1, \"beacons\": [{\"id\": \"1\", \"allowNum\": \"R9\"}]}").arg(uuid)
            << "visits.beacons[0].allowNum";
        QTest::newRow("bad mark")
            << QStringLiteral("{%1, \"beacons\": [{\"id\": \"1\", \"mark\": \"x\"}]}").arg(uuid)
            << "visits.beacons[0].mark";
        QTest::newRow("caret in an ID")
            << QStringLiteral("{%1, \"beacons\": [{\"id\": \"1^2\", \"mark\": \"미등록\"}]}").arg(uuid)
            << "visits.beacons[0].id";
        // Three hex digits cannot form whole bytes, so the UID is refused.
        QTest::newRow("odd hex UID")
            << QStringLiteral("{%1, \"tags\": [{\"uid\": \"04A\", \"allowNum\": \"R0001\"}]}").arg(uuid)
            << "visits.tags[0].uid";
        // For an unknown agency, the error names the whole recipient entry rather than its care
        // field.
        QTest::newRow("unknown agency")
            << QStringLiteral("{%1, \"recipients\": [{\"allowNum\": \"R0001\", \"care\": [\"A9\"]}]}")
                   .arg(uuid)
            << "visits.recipients[0]";
        QTest::newRow("bad service")
            << QStringLiteral("{%1, \"openVisits\": [{\"loginId\": \"01012345678\", \"allowNum\": \"R0001\", "
                              "\"service\": \"004\", \"time\": \"090000\"}]}")
                   .arg(uuid)
            << "visits.openVisits[0].service";
    }
    void fixtureChecks()
    {
        QFETCH(QString, visits);
        QFETCH(QString, error);
        const Fixture fixture = defaultFixture();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(visits.toUtf8(), &parseError);
        QVERIFY2(doc.isObject(), qPrintable(parseError.errorString()));
        QString message;
        // Accounts from the default fixture are what recipients and agencies in the section are
        // checked against.
        QVERIFY(!VisitPlan::fromJson(doc.object(), fixture.accounts, &message));
        // The message is the path, a colon, then the reason; only the prefix is compared.
        QVERIFY2(message.startsWith(error + u':'), qPrintable(message));
    }
};

// Runs the tests with a core application and no GUI; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLocalServiceVisits)
#include "tst_localservice_visits.moc"
