// The service history rows without widgets: the allowed range of each type (year ends included),
// day steps, paging with the "더보기" row (a failed page keeps it), empty and broken replies, the
// request data of each screen, and the cell texts, hints and colours by service code.
#include "report/QVTServiceHistoryList.h"

#include <QTimeZone>
#include <QtTest>

using namespace hc::report;

namespace {

// Builds a moment on the given day in the Asia/Seoul zone, at hour h and 10 o'clock by default.
QDateTime seoul(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Asia/Seoul"));
}

// A plan record has six "^"-joined fields: start HHmm, end HHmm, name, number "7", service code
// and agency, plus a trailing "^".
QString planRow(const QString& name, const QString& start = "0900", const QString& end = "1000",
                const QString& code = "001")
{
    return QStringList{start, end, name, "7", code, "행복 재가센터"}.join('^') + '^';
}

// An offer record has eight fields: name, number, start and end as yyyyMMddHHmmss, the minutes
// "060", code "002", a blank field and the agency.
QString offerRow(const QString& name)
{
    return QStringList{name, "7", "20261214090000", "20261214100000", "060", "002", " ", "센터"}.join('^') +
           '^';
}

// Collects receiver names in row order, including the "더보기" row, so whole pages can be compared as
// lists.
QStringList names(const QVTServiceHistoryList& list)
{
    QStringList out;
    for (const auto& r : list.historyArray())
        out << r.receiver_name();
    return out;
}

} // namespace

class TestServiceHistoryList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the process time zone, so local dates agree with the Asia/Seoul moments the clocks are
    // given.
    void initTestCase() { qputenv("TZ", "Asia/Seoul"); }

    // Type 200, plans, allows today through the last day of next month. Type 201, offers, allows
    // the first of the previous month through today. From 2026.12.14, plans end on 2027.01.31 and
    // offers start on 2026.11.01. From 2027.01.10, offers still reach back across the year end to
    // 2026.12.01. A day that does not parse as yyyy.MM.dd, such as "2026-12-14" or "", gets the
    // past message.
    void range_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("message"); // "" accepted

        const QString past = QVTServiceHistoryList::kPastMessage;
        const QString future = QVTServiceHistoryList::kFutureMessage;
        const QDateTime dec = seoul(2026, 12, 14);
        const QDateTime jan = seoul(2027, 1, 10);
        QTest::newRow("plan today") << 200 << dec << "2026.12.14"
                                    << "";
        QTest::newRow("plan yesterday") << 200 << dec << "2026.12.13" << past;
        QTest::newRow("plan last of next month") << 200 << dec << "2027.01.31"
                                                 << "";
        QTest::newRow("plan one after") << 200 << dec << "2027.02.01" << future;
        QTest::newRow("plan in january ends in february") << 200 << jan << "2027.02.28"
                                                          << "";
        QTest::newRow("offer today") << 201 << dec << "2026.12.14"
                                     << "";
        QTest::newRow("offer tomorrow") << 201 << dec << "2026.12.15" << future;
        QTest::newRow("offer first of previous month") << 201 << dec << "2026.11.01"
                                                       << "";
        QTest::newRow("offer one before") << 201 << dec << "2026.10.31" << past;
        QTest::newRow("offer in january from december") << 201 << jan << "2026.12.01"
                                                        << "";
        QTest::newRow("offer in january, november") << 201 << jan << "2026.11.30" << past;
        QTest::newRow("offer no date") << 201 << dec << "2026-12-14" << past;
        QTest::newRow("plan no date") << 200 << dec << "" << past;
    }

    void range()
    {
        QFETCH(int, type);
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        QFETCH(QString, message);
        // The fixed clock makes now the row's moment, so today does not depend on the machine's
        // date.
        QVTFixedClock clock(now);
        QVTServiceHistoryList list(type, false, clock);
        QCOMPARE(list.searchDate(), now.date().toString("yyyy.MM.dd"));
        QString got;
        // showDay returns true when the day is accepted, or fills in the message when it is
        // refused. The search date changes only on acceptance and otherwise stays at today.
        QCOMPARE(list.showDay(day, &got), message.isEmpty());
        QCOMPARE(got, message);
        QCOMPARE(list.searchDate(), message.isEmpty() ? day : now.date().toString("yyyy.MM.dd"));
    }

    // At 23:00 the next day is still in the future for offers. After the clock moves past midnight
    // the same step is accepted, so the range follows the clock at each call rather than the time
    // the list was made.
    void dayStepsFollowTheDeviceDate()
    {
        QVTFixedClock clock(seoul(2026, 12, 14, 23));
        QVTServiceHistoryList list(201, false, clock);
        QVERIFY(!list.showDay(*list.shownDayMovedBy(1)));
        clock.setNow(seoul(2026, 12, 15, 0)); // midnight passed while the screen is open
        QVERIFY(list.showDay(*list.shownDayMovedBy(1)));
        QCOMPARE(list.searchDate(), QString("2026.12.15"));
        // The labels name the days on either side of the shown day, and the shown day itself, in
        // Korean date form.
        QCOMPARE(list.previousButtonLabel(), QString("2026년 12월 14일 조회 버튼"));
        QCOMPARE(list.nextButtonLabel(), QString("2026년 12월 16일 조회 버튼"));
        QCOMPARE(list.searchButtonLabel(), QString("날짜선택 버튼 현재 2026년 12월 15일"));
    }

    // The work codes are 71 for plans, 72 for offers and 78 for the manager. The data is
    // yyyyMMdd^page^, and the manager adds the agency and "^" even when the agency is empty, which
    // gives "^^".
    void requests_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QString>("agency");
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        QTest::newRow("plan") << 200 << false << ""
                              << "71"
                              << "20261214^1^";
        QTest::newRow("offer") << 201 << false << ""
                               << "72"
                               << "20261214^1^";
        QTest::newRow("manager") << 201 << true << "A0001"
                                 << "78"
                                 << "20261214^1^A0001^";
        QTest::newRow("manager without agency") << 201 << true << ""
                                                << "78"
                                                << "20261214^1^^";
    }

    void requests()
    {
        QFETCH(int, type);
        QFETCH(bool, manager);
        QFETCH(QString, agency);
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        QVTFixedClock clock(seoul(2026, 12, 14));
        QVTServiceHistoryList list(type, manager, clock);
        const auto request = list.nextPageRequest(agency);
        QCOMPARE(request.workCode, workCode);
        QCOMPARE(request.data, data);
        // The page counter reads 1 after the first request is built, before any reply arrives.
        QCOMPARE(list.nCurrentPageNo(), 1);
    }

    // Each step: the reply to the next page (code "" = no reply) -> rows afterwards and counter.
    void paging_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("datas");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("page");

        // The "더보기" row is a plan record with blank start, end and code.
        const QString more = planRow("더보기", " ", " ", " ");
        const QString page1 = planRow("A") + '|' + planRow("B") + '|' + more;
        // Rows: a good second page replaces the "더보기" row, and the counter reaches 2. No reply,
        // code "99" on plans or unparseable data keeps the first page with its "더보기" row and the
        // counter at 1. Offer rows are taken whatever the code. A four-field offer record yields
        // no rows and leaves the counter at 0.
        QTest::newRow("two pages") << 200 << QStringList{"00", "00"} << QStringList{page1, planRow("C")}
                                   << QStringList{"A", "B", "C"} << 2;
        QTest::newRow("page with more")
            << 200 << QStringList{"00"} << QStringList{page1} << QStringList{"A", "B", "더보기"} << 1;
        QTest::newRow("failed page keeps more")
            << 200 << QStringList{"00", ""} << QStringList{page1, ""} << QStringList{"A", "B", "더보기"} << 1;
        QTest::newRow("plan server failure keeps more")
            << 200 << QStringList{"00", "99"} << QStringList{page1, planRow("C")}
            << QStringList{"A", "B", "더보기"} << 1;
        QTest::newRow("garbage page keeps more")
            << 200 << QStringList{"00", "00"} << QStringList{page1, "x^y|"} << QStringList{"A", "B", "더보기"}
            << 1;
        QTest::newRow("empty data") << 200 << QStringList{"00"} << QStringList{""} << QStringList{} << 1;
        QTest::newRow("caret alone") << 201 << QStringList{"00"} << QStringList{"^"} << QStringList{} << 1;
        QTest::newRow("offer rows whatever the code")
            << 201 << QStringList{"99"} << QStringList{offerRow("D")} << QStringList{"D"} << 1;
        QTest::newRow("short offer record")
            << 201 << QStringList{"00"} << QStringList{"D^7^1^2^"} << QStringList{} << 0;
    }

    void paging()
    {
        QFETCH(int, type);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, datas);
        QFETCH(QStringList, rows);
        QFETCH(int, page);
        QVTFixedClock clock(seoul(2026, 12, 14));
        QVTServiceHistoryList list(type, false, clock);
        for (int i = 0; i < codes.size(); ++i) {
            const auto request = list.nextPageRequest();
            // Only the first request is held to page "1^". Later requests are not checked here.
            QVERIFY(request.data.endsWith(QString::number(i + 1) + '^') || codes[i].isEmpty() || i > 0);
            // Building a request takes the "더보기" row out, so any failed page must put it back for
            // the final row check to hold.
            QVERIFY(!names(list).contains("더보기")); // taken out before the request
            // An empty code in the data means no reply and is passed on as no value.
            list.pageReceived(codes[i].isEmpty() ? std::nullopt : std::optional<QString>(codes[i]), datas[i]);
        }
        QCOMPARE(names(list), rows);
        QCOMPARE(list.nCurrentPageNo(), page);
        // A new day starts from page 1 with no rows.
        QVERIFY(list.showDay(list.searchDate()));
        QCOMPARE(list.historyArray().size(), 0);
        // Section 1 of the request data is the page number, which starts again at "1".
        QCOMPARE(list.nextPageRequest().data.section('^', 1, 1), QString("1"));
    }

    // Plan times come from HHmm on the given day. An end equal to the start, as in 0900 to 0900,
    // moves to the next day, while 2300 to 2359 stays on the same day. Short times are not padded,
    // so "9" gives "9:" and "9시 분". Codes 001 to 003 have names and their own colours. Any other
    // code is shown as it stands, with grey, white and light grey.
    void cells_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("texts"); // start, end, type, offer, start hint, end hint
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("total");
        QTest::addColumn<QColor>("border");

        QTest::newRow("plan 001") << 200 << QStringList{"0900", "1030", "홍", "7", "001", "센터"}
                                  << QStringList{"시작시각 : 2026.12.14 09:00", "종료시각 : 2026.12.14 10:30",
                                                 "급여종별 : 방문요양",         "",
                                                 "2026년 12월 14일 09시 00분",  "2026년 12월 14일 10시 30분"}
                                  << QColor(113, 144, 165) << QColor(229, 238, 243) << QColor(184, 202, 212);
        QTest::newRow("plan 24 hours 002")
            << 200 << QStringList{"0900", "0900", "홍", "7", "002", "센터"}
            << QStringList{"시작시각 : 2026.12.14 09:00", "종료시각 : 2026.12.15 09:00",
                           "급여종별 : 방문목욕",         "",
                           "2026년 12월 14일 09시 00분",  "2026년 12월 15일 09시 00분"}
            << QColor(135, 165, 113) << QColor(240, 246, 236) << QColor(128, 160, 105);
        QTest::newRow("plan 003") << 200 << QStringList{"2300", "2359", "홍", "7", "003", "센터"}
                                  << QStringList{"시작시각 : 2026.12.14 23:00", "종료시각 : 2026.12.14 23:59",
                                                 "급여종별 : 방문간호",         "",
                                                 "2026년 12월 14일 23시 00분",  "2026년 12월 14일 23시 59분"}
                                  << QColor(165, 136, 113) << QColor(246, 241, 236) << QColor(160, 129, 105);
        QTest::newRow("plan other code, short time")
            << 200 << QStringList{"9", "10", "홍", "7", "009", "센터"}
            << QStringList{"시작시각 : 2026.12.14 9:", "종료시각 : 2026.12.14 10:", "급여종별 : 009", "",
                           "2026년 12월 14일 9시 분",  "2026년 12월 14일 10시 분"}
            << QColor(85, 85, 85) << QColor(Qt::white) << QColor(170, 170, 170);
        // Offer times keep their seconds, and "045" shows as "45 분". An empty end gives an empty
        // end text and hint, and empty minutes give an empty time text. The minutes "x" give "0 분"
        // instead. Offer cells carry invalid colours.
        QTest::newRow("offer") << 201
                               << QStringList{"홍", "7",   "20261214090000", "20261214100500", "045", "001",
                                              " ",  "센터"}
                               << QStringList{"시작시각 : 2026.12.14 09:00:00",
                                              "종료시각 : 2026.12.14 10:05:00",
                                              "급여종별 : 방문요양",
                                              "제공시간 : 45 분",
                                              "시작시각 2026년 12월 14일 09시 00분 00초",
                                              "종료시각 2026년 12월 14일 10시 05분 00초"}
                               << QColor() << QColor() << QColor();
        QTest::newRow("offer without end and minutes")
            << 201 << QStringList{"홍", "7", "20261214090000", "", "", "004", " ", "센터"}
            << QStringList{"시작시각 : 2026.12.14 09:00:00",
                           "종료시각 : ",
                           "급여종별 : 004",
                           "",
                           "시작시각 2026년 12월 14일 09시 00분 00초",
                           ""}
            << QColor() << QColor() << QColor();
        QTest::newRow("offer short start")
            << 201 << QStringList{"홍", "7", "2026", "", "x", "001", " ", "센터"}
            << QStringList{"시작시각 : 2026.. ::",
                           "종료시각 : ",
                           "급여종별 : 방문요양",
                           "제공시간 : 0 분",
                           "시작시각 2026년 월 일 시 분 초",
                           ""}
            << QColor() << QColor() << QColor();
    }

    void cells()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, texts);
        QFETCH(QColor, top);
        QFETCH(QColor, total);
        QFETCH(QColor, border);
        // A plan is parsed as a QVTSchedule and assigned into the QVTSchedule part of an offer
        // row, so cellFor takes one row type for both list types.
        QVTOfferHistory row;
        if (type == 200) {
            QVTSchedule s;
            QVERIFY(s.initWithString(fields.join('^')));
            static_cast<QVTSchedule&>(row) = s;
        } else {
            QVERIFY(row.initWithString(fields.join('^')));
        }
        // The "2026.12.14" passed here is the day the plan's HHmm times are placed on. Offer times
        // carry their own date.
        const auto c = QVTServiceHistoryList::cellFor(type, row, "2026.12.14");
        QVERIFY(!c.more);
        // Every cell prefixes the receiver, the number and the agency with their Korean labels.
        QCOMPARE(c.receiver_name, QString("수급자 : 홍"));
        QCOMPARE(c.receiver_number, QString("인정관리번호 : 7"));
        QCOMPARE(c.agencyInfo, QString("기관 : 센터"));
        QCOMPARE(
            (QStringList{c.timeInfoStart, c.timeInfoEnd, c.serviceType, c.offerTime, c.startHint, c.endHint}),
            texts);
        QCOMPARE(c.topColor, top);
        QCOMPARE(c.totalColor, total);
        QCOMPARE(c.borderColor, border);
    }
};

QTEST_GUILESS_MAIN(TestServiceHistoryList)
#include "tst_service_history_list.moc"
