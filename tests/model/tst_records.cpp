// The reply header, the login record and every record list: good, short and malformed records,
// trimming, and the one log line of a failed parse.
#include "model/QVTLeftMenu.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTResponse_Login.h"
#include "model/RecordLists.h"
#include "support/RecordLogCapture.h"

#include <QtTest>

using Rows = QList<QStringList>;

namespace {

// Builds the one line a failed parse is expected to leave in the capture: the fixed prefix, then
// the text as the parser logged it. For recipient and beacon lists that text has its birth dates
// masked, so callers pass the logged form rather than always the input.
QString failedRecordLine(const QString& logged)
{
    return QStringLiteral("Parsing Failed!!! : ") + logged;
}

// Each fieldsOf overload flattens one record type into its getters in a fixed order, so rows of
// any list compare as plain QStringList values. For a recipient the order matches the field index
// order of the text: allowNumEnc, allowNum, num, birthday, name.
QStringList fieldsOf(const QVTReciver& r)
{
    return {r.allowNumEnc(), r.allowNum(), r.num(), r.birthday(), r.name()};
}
// The beacon text has five fields with the beacon id at index 0. allowNumEnc is still read here
// and is expected to be empty, so each beacon row has six values.
QStringList fieldsOf(const QVTReciver_Beacon& r)
{
    return {r.beaconID(), r.allowNumEnc(), r.allowNum(), r.num(), r.birthday(), r.name()};
}
QStringList fieldsOf(const QVTHelper& r)
{
    return {r.code(), r.name()};
}
QStringList fieldsOf(const QVTAgency& r)
{
    return {r.codeEnc(), r.code(), r.name()};
}
// A schedule record reads six fields; the data rows show that receiver_name and agencyName come
// back trimmed.
QStringList fieldsOf(const QVTSchedule& r)
{
    return {r.startTime(),       r.endTime(),     r.receiver_name(),
            r.receiver_number(), r.serviceType(), r.agencyName()};
}
// Only seven getters are read, although an offer text needs eight fields. Index 6 has no getter,
// and agencyName comes from index 7.
QStringList fieldsOf(const QVTOfferHistory& r)
{
    return {r.receiver_name(), r.receiver_number(), r.startTime(), r.endTime(),
            r.offerTime(),     r.serviceType(),     r.agencyName()};
}
QStringList fieldsOf(const QVTStudent_DayInfo& r)
{
    return {r.codeDay(), r.codeType(), r.codeAm(), r.codePm()};
}

// Overload resolution on the element type picks the fieldsOf above, so every list class passed
// here must hold one of those record types. A failed parse yields no records, and the tests treat
// an empty result as the failure signal.
template <typename List> Rows rowsOf(const QString& text)
{
    Rows rows;
    for (const auto& record : List::initWithString(text))
        rows.append(fieldsOf(record));
    return rows;
}

// Parses `text` with the list class named `list`; each record as its fields in index order
// (the beacon record puts `beaconID` first and its empty `allowNumEnc` second).
Rows parseList(const QString& list, const QString& text)
{
    // Dispatching by name lets the data rows carry the list class as a plain string column.
    if (list == u"QVTReciver_List")
        return rowsOf<QVTReciver_List>(text);
    if (list == u"QVTReciver_List_Beacon")
        return rowsOf<QVTReciver_List_Beacon>(text);
    if (list == u"QVTHelper_List")
        return rowsOf<QVTHelper_List>(text);
    if (list == u"QVTAgency_List")
        return rowsOf<QVTAgency_List>(text);
    if (list == u"QVTSchedule_List")
        return rowsOf<QVTSchedule_List>(text);
    if (list == u"QVTOfferHistory_List")
        return rowsOf<QVTOfferHistory_List>(text);
    if (list == u"QVTStudent_List")
        return rowsOf<QVTStudent_List>(text);
    if (list == u"QVTManagerSchedule_List")
        return rowsOf<QVTManagerSchedule_List>(text);
    if (list == u"QVTManagerOfferHistory_List")
        return rowsOf<QVTManagerOfferHistory_List>(text);
    // An unknown name aborts the run, so a misspelled data row stops the run instead of passing as
    // an expected failure with empty rows.
    qFatal("unknown list class");
}

// Holds the same nine names that parseList dispatches on. A new list class has to be added in both
// places before the malformed-text test covers it.
const QStringList kAllLists = {
    QStringLiteral("QVTReciver_List"),
    QStringLiteral("QVTReciver_List_Beacon"),
    QStringLiteral("QVTHelper_List"),
    QStringLiteral("QVTAgency_List"),
    QStringLiteral("QVTSchedule_List"),
    QStringLiteral("QVTOfferHistory_List"),
    QStringLiteral("QVTStudent_List"),
    QStringLiteral("QVTManagerSchedule_List"),
    QStringLiteral("QVTManagerOfferHistory_List"),
};

} // namespace

// Data-driven tests. Each *_data slot adds named rows, and Qt Test runs the slot of the same name
// once per row, reading that row's values with QFETCH.
class TestRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("expected");  // empty: the parse fails
        QTest::addColumn<QString>("logged"); // what the failure line carries

        // The second name has a leading space and a trailing tab, and the expected row shows the
        // name is trimmed to 김철수.
        const QString twoRecipients =
            QStringLiteral("ENC1^1001^1^19400101^홍길동|ENC2^1002^2^19410202^ 김철수\t");
        const Rows twoRecipientRows = {{"ENC1", "1001", "1", "19400101", "홍길동"},
                                       {"ENC2", "1002", "2", "19410202", "김철수"}};
        QTest::newRow("recipients: two rows") << "QVTReciver_List" << twoRecipients << twoRecipientRows << "";
        // A trailing bar leaves an empty last piece, and that fails the whole list. The log keeps
        // the raw text, including the untrimmed name, but each birthday field becomes four
        // asterisks; here the eight-digit dates become ****.
        QTest::newRow("recipients: trailing bar fails, birth dates masked in the log")
            << "QVTReciver_List" << twoRecipients + u'|' << Rows{}
            << "ENC1^1001^1^****^홍길동|ENC2^1002^2^****^ 김철수\t|";
        // Empty text is a failure too, and its log line is just the prefix followed by nothing.
        QTest::newRow("recipients: empty text") << "QVTReciver_List"
                                                << "" << Rows{} << "";
        // A short second record fails the whole list, so no partial rows are returned. Masking
        // still applies to index 3 of the short record.
        QTest::newRow("recipients: second row short") << "QVTReciver_List"
                                                      << "ENC1^1001^1^19400101^홍길동|ENC2^1002^2^19410202"
                                                      << Rows{} << "ENC1^1001^1^****^홍길동|ENC2^1002^2^****";
        // Fields past the fifth are dropped without failing.
        QTest::newRow("recipients: extra fields ignored")
            << "QVTReciver_List"
            << "E^1^2^19400101^이름^x^y" << Rows{{"E", "1", "2", "19400101", "이름"}} << "";
        // Four carets give five empty fields, and that is accepted: the parse checks the field
        // count, not the contents.
        QTest::newRow("recipients: empty fields kept") << "QVTReciver_List"
                                                       << "^^^^" << Rows{{"", "", "", "", ""}} << "";

        // The trailing space of 미등록 is trimmed. The empty fields of the second record stay empty
        // but still count.
        QTest::newRow("beacon: field 0 is the beacon, no encrypted number")
            << "QVTReciver_List_Beacon"
            << "B-01^1001^1^19400101^미계약|B-02^^^^미등록 "
            << Rows{{"B-01", "", "1001", "1", "19400101", "미계약"}, {"B-02", "", "", "", "", "미등록"}}
            << "";
        // A four-field beacon record fails, and its log masks index 3 the same way as a recipient.
        QTest::newRow("beacon: short") << "QVTReciver_List_Beacon"
                                       << "B-01^1001^1^19400101" << Rows{} << "B-01^1001^1^****";

        // Helper names are trimmed at both ends, while the inner space of 박 민수 is kept.
        QTest::newRow("helpers: trimmed name")
            << "QVTHelper_List"
            << "H1^\t이영희 |H2^박 민수" << Rows{{"H1", "이영희"}, {"H2", "박 민수"}} << "";
        // Helper text carries no birthday, so its log shows the input unchanged.
        QTest::newRow("helpers: one field") << "QVTHelper_List"
                                            << "H1" << Rows{} << "H1";
        // An empty piece between two bars fails the whole list, even though both of its neighbours
        // are valid.
        QTest::newRow("helpers: empty piece in the middle") << "QVTHelper_List"
                                                            << "H1^a||H2^b" << Rows{} << "H1^a||H2^b";
        // A single caret splits into two empty fields, which is enough for a helper record.
        QTest::newRow("helpers: empty fields are fields") << "QVTHelper_List"
                                                          << "^" << Rows{{"", ""}} << "";

        // The two code fields keep their surrounding spaces, and only the name is trimmed.
        QTest::newRow("agencies: only the name is trimmed")
            << "QVTAgency_List"
            << " E01 ^ 001 ^ \t행복 요양원\t " << Rows{{" E01 ", " 001 ", "행복 요양원"}} << "";
        // The trailing newline is not treated as a blank. Trimming from the end stops at it, so
        // the space before it survives, while the leading tab is removed.
        QTest::newRow("agencies: a line break stops the trim") << "QVTAgency_List"
                                                               << "E^1^\t홍길동 \n"
                                                               << Rows{{"E", "1", "홍길동 \n"}} << "";
        // U+3000 and U+00A0 count as blanks and are trimmed.
        QTest::newRow("agencies: ideographic and no-break spaces are blanks")
            << "QVTAgency_List" << QStringLiteral("E^1^\u3000행복\u00a0") << Rows{{"E", "1", "행복"}} << "";
        // U+200B is not a blank, so it stays at the front of the name, while the trailing space is
        // trimmed.
        QTest::newRow("agencies: a zero-width space is not a blank")
            << "QVTAgency_List" << QStringLiteral("E^1^\u200b행복 ")
            << Rows{{"E", "1", QStringLiteral("\u200b행복")}} << "";
        // A name made only of blanks trims to empty, and the record still parses.
        QTest::newRow("agencies: name of blanks only") << "QVTAgency_List"
                                                       << "E^1^ \t " << Rows{{"E", "1", ""}} << "";
        QTest::newRow("agencies: two fields") << "QVTAgency_List"
                                              << "E^1" << Rows{} << "E^1";

        // Both name fields are trimmed. The three fields in between are kept as given.
        QTest::newRow("schedule: six fields")
            << "QVTSchedule_List"
            << "0900^1100^ 홍길동 ^R1^001^\t행복센터"
            << Rows{{"0900", "1100", "홍길동", "R1", "001", "행복센터"}} << "";
        // Five fields are one too few for a schedule record.
        QTest::newRow("schedule: five fields")
            << "QVTSchedule_List"
            << "0900^1100^홍길동^R1^001" << Rows{} << "0900^1100^홍길동^R1^001";

        // offer8 has eight fields. Index 6, "skipped", is never read, the names at indices 0 and 7
        // are trimmed, and the empty end time at index 3 is kept.
        const QString offer8 = QStringLiteral("홍길동 ^R1^20190612093005^^90^002^skipped^ 행복센터");
        const QStringList offerRow = {"홍길동", "R1", "20190612093005", "", "90", "002", "행복센터"};
        // offer7 fails even though fieldsOf reads only seven values, because index 7 (the agency
        // name) is required.
        const QString offer7 = QStringLiteral("홍길동^R1^20190612093005^20190612110005^90^002^x");
        QTest::newRow("offers: eight fields, index 6 skipped")
            << "QVTOfferHistory_List" << offer8 << Rows{offerRow} << "";
        QTest::newRow("offers: seven fields") << "QVTOfferHistory_List" << offer7 << Rows{} << offer7;
        // A bad record anywhere fails the whole list, so the good first record is not returned.
        QTest::newRow("offers: one good and one seven-field row")
            << "QVTOfferHistory_List" << offer8 + u'|' + offer7 << Rows{} << offer8 + u'|' + offer7;
        // A manager offer list parses each piece exactly like an offer record.
        QTest::newRow("manager offers: built as offer records")
            << "QVTManagerOfferHistory_List" << offer8 + u'|' + offer8 << Rows{offerRow, offerRow} << "";
        QTest::newRow("manager offers: seven fields")
            << "QVTManagerOfferHistory_List" << offer7 << Rows{} << offer7;
        // The manager schedule trims names like the schedule list does, including the trailing
        // space of "센터 ".
        QTest::newRow("manager schedule: as the schedule")
            << "QVTManagerSchedule_List"
            << "0900^1100^ 김^R^003^센터 " << Rows{{"0900", "1100", "김", "R", "003", "센터"}} << "";

        // A trainee day has four fields, and an empty last field is accepted.
        QTest::newRow("trainee days") << "QVTStudent_List"
                                      << "20190612^1^Y^N|20190613^2^N^"
                                      << Rows{{"20190612", "1", "Y", "N"}, {"20190613", "2", "N", ""}} << "";
        QTest::newRow("trainee days: three fields") << "QVTStudent_List"
                                                    << "20190612^1^Y" << Rows{} << "20190612^1^Y";
    }

    // The capture is created before the parse, so it sees only this parse's lines: exactly one on
    // failure and none on success.
    void recordList()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QFETCH(Rows, expected);
        QFETCH(QString, logged);

        RecordLogCapture log;
        const Rows rows = parseList(list, text);
        QCOMPARE(rows, expected);
        if (expected.isEmpty())
            QCOMPARE(log.lines(), QStringList{failedRecordLine(logged)});
        else
            QCOMPARE(log.lines(), QStringList());
    }

    // Every list parser fails the same way on a text no record class accepts.
    void everyListFailsOnceOnMalformedText_data()
    {
        QTest::addColumn<QString>("text");
        // An empty text fails every list, matching the "empty text" rows above.
        QTest::newRow("empty") << "";
        // "||" splits into three empty pieces, and an empty piece fails every list.
        QTest::newRow("bars only") << "||";
        QTest::newRow("one field") << QStringLiteral("홍길동");
        // Line breaks are not separators, so this text is a single one-field record that no record
        // class accepts.
        QTest::newRow("no separators, line breaks") << "a\nb\r\n";
    }

    // A fresh capture is made for each list, so each parser is checked for exactly one failure
    // line of its own.
    void everyListFailsOnceOnMalformedText()
    {
        QFETCH(QString, text);
        for (const QString& list : kAllLists) {
            RecordLogCapture log;
            QVERIFY2(parseList(list, text).isEmpty(), qPrintable(list));
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.lines().first().startsWith(u"Parsing Failed!!! : "));
        }
    }

    void replyHeader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields");

        QTest::newRow("success") << QStringLiteral("06^00^20190612093005^1^정상 처리되었습니다.") << true
                                 << QStringList{"06", "00", "20190612093005", "1", "정상 처리되었습니다."};
        QTest::newRow("extra fields ignored")
            << "92^P3^d^2^msg^more^" << true << QStringList{"92", "P3", "d", "2", "msg"};
        // The header does not split on bars, so a bar stays inside the message field.
        QTest::newRow("a bar stays in the message")
            << "11^E1^d^3^a|b" << true << QStringList{"11", "E1", "d", "3", "a|b"};
        // Four carets give five empty fields, which the header accepts.
        QTest::newRow("five empty fields") << "^^^^" << true << QStringList{"", "", "", "", ""};
        // With four fields the parse fails, and every getter then reads empty.
        QTest::newRow("four fields") << "92^00^20190612^1" << false << QStringList{"", "", "", "", ""};
        QTest::newRow("empty") << "" << false << QStringList{"", "", "", "", ""};
    }

    void replyHeader()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);

        RecordLogCapture log;
        QVTResponse_Header header;
        // Storing "00" first shows that a failed parse clears the response code instead of leaving
        // the old one, which would make isSuccess true.
        header.setResponseCode(QStringLiteral("00")); // replaced by every parse, also a failed one
        QCOMPARE(header.initWithString(text), ok);
        QCOMPARE((QStringList{header.workCode(), header.responseCode(), header.sendDateString(),
                              header.appUpgrade(), header.responseMessage()}),
                 fields);
        // isSuccess holds exactly when the response code is "00". In these rows it is true only
        // for the success row; "P3", "E1", empty and the cleared failures are all false.
        QCOMPARE(header.isSuccess(), fields.at(1) == u"00");
        // The header's failure line carries the raw text, with nothing masked.
        QCOMPARE(log.lines(), ok ? QStringList() : QStringList{failedRecordLine(text)});
    }

    // Only "1" and "2" map to the required and optional descriptions. Any other value, including
    // an empty one or " 1" with a leading space, maps to the latest-version text, so the value is
    // compared untrimmed.
    void appUpgradeHint_data()
    {
        QTest::addColumn<QString>("appUpgrade");
        QTest::addColumn<QString>("description");
        QTest::newRow("required") << "1" << QStringLiteral("필수업데이트");
        QTest::newRow("optional") << "2" << QStringLiteral("선택업데이트");
        QTest::newRow("latest") << "0" << QStringLiteral("최신버전");
        QTest::newRow("empty") << "" << QStringLiteral("최신버전");
        QTest::newRow("not trimmed") << " 1" << QStringLiteral("최신버전");
    }

    void appUpgradeHint()
    {
        QFETCH(QString, appUpgrade);
        QFETCH(QString, description);
        QVTResponse_Header header;
        // A minimal five-field header puts the tested value at index 3, the appUpgrade field.
        QVERIFY(header.initWithString(QStringLiteral("06^00^d^%1^m").arg(appUpgrade)));
        QCOMPARE(header.appUpgradeDescription(), description);
    }

    void login_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields");

        // A missing fifth field reads as "Y" for agreeYn.
        QTest::newRow("four fields: agreed")
            << "N^0^N^1100000000" << true << QStringList{"N", "0", "N", "1100000000", "Y"};
        // The literal text "null" in the fifth field also reads as "Y".
        QTest::newRow("fifth field null")
            << "N^0^N^1100000000^null" << true << QStringList{"N", "0", "N", "1100000000", "Y"};
        QTest::newRow("fifth field N")
            << "Y^3^N^1100000000^N" << true << QStringList{"Y", "3", "N", "1100000000", "N"};
        // An empty fifth field is kept empty rather than defaulted.
        QTest::newRow("empty fifth field stays empty")
            << "N^0^N^1100000000^" << true << QStringList{"N", "0", "N", "1100000000", ""};
        // The "null" check is case-sensitive, and a sixth field is ignored.
        QTest::newRow("NULL is not null")
            << "N^0^N^1100000000^NULL^x" << true << QStringList{"N", "0", "N", "1100000000", "NULL"};
        // At least four fields are required; on failure every getter reads empty.
        QTest::newRow("three fields") << "N^0^N" << false << QStringList{"", "", "", "", ""};
        QTest::newRow("empty") << "" << false << QStringList{"", "", "", "", ""};
    }

    void login()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);

        RecordLogCapture log;
        QVTResponse_Login login;
        QCOMPARE(login.initWithString(text), ok);
        QCOMPARE((QStringList{login.pwForceChangeFlag(), login.loginFailCnt(), login.permissionStatus(),
                              login.permissionCode(), login.agreeYn()}),
                 fields);
        QCOMPARE(log.lines(), ok ? QStringList() : QStringList{failedRecordLine(text)});
    }

    // A record parsed on its own replaces what it held and reports a short text.
    void recordParsedTwiceReplacesItsContent()
    {
        QVTAgency agency;
        QVERIFY(agency.initWithString(QStringLiteral("E^1^센터")));
        // A short text fails, and it also clears the fields set by the first successful parse
        // instead of keeping "E" and "센터".
        QVERIFY(!agency.initWithString(QStringLiteral("E^1")));
        QCOMPARE(agency.codeEnc(), QString());
        QCOMPARE(agency.name(), QString());
    }

    // Screens build recipients, agencies and menu entries by hand through the setters.
    void settersBuildRecordsByHand()
    {
        QVTReciver recipient;
        recipient.setAllowNumEnc(QStringLiteral("ENC"));
        recipient.setName(QStringLiteral("홍길동"));
        QCOMPARE(recipient.allowNumEnc(), QStringLiteral("ENC"));
        QCOMPARE(recipient.name(), QStringLiteral("홍길동"));

        QVTLeftMenu entry;
        // A new menu entry starts with type 0 and an empty desc.
        QCOMPARE(entry.type(), 0);
        entry.setType(104);
        entry.setTitle(QStringLiteral("공지사항"));
        QCOMPARE(entry.type(), 104);
        QCOMPARE(entry.title(), QStringLiteral("공지사항"));
        QCOMPARE(entry.desc(), QString());
    }
};

// Generates a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
