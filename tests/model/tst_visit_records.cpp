// The visit records of a tagging reply: mandatory and optional fields, timestamps cut by character,
// the minutes of service, the service type, and what a malformed record leaves.
#include "model/RecordText.h"
#include "model/VisitRecords.h"
#include "support/RecordLogCapture.h"

#include <QtTest>

using Props = QMap<QString, QString>;

namespace {

// The line every failed initWithString is expected to log, carrying the whole input text. A
// successful parse logs nothing.
QString failedVisitLine(const QString& text)
{
    return QStringLiteral("Parsing Failed!!! : ") + text;
}

// Flattens every getter into a name-to-text map, so compareProps can report a failing property by
// name.
Props propsOf(const QVTBeaconProcess_Start& r)
{
    return {{"beaconID", r.beaconID()},
            {"reciverName", r.reciverName()},
            {"tagType", r.tagType()},
            {"startStr", r.startStr()},
            {"startDate", r.startDate()},
            {"startTime", r.startTime()},
            {"care_Agency_Cnt", r.care_Agency_Cnt()},
            {"care_Agency_Code", r.care_Agency_Code()},
            {"care_Agency_Name", r.care_Agency_Name()},
            {"bath_Agency_Cnt", r.bath_Agency_Cnt()},
            {"bath_Agency_Code", r.bath_Agency_Code()},
            {"bath_Agency_Name", r.bath_Agency_Name()},
            {"nurse_Agency_Cnt", r.nurse_Agency_Cnt()},
            {"nurse_Agency_Code", r.nurse_Agency_Code()},
            {"nurse_Agency_Name", r.nurse_Agency_Name()},
            {"service24Yn", r.service24Yn()},
            {"serviceDupliteYn", r.serviceDupliteYn()},
            {"bathserviceDupliteYn", r.bathserviceDupliteYn()},
            {"reciveNumber", r.reciveNumber()}};
}

// serviceType is numeric, so it is shown as its number. carNumList is optional: absent becomes
// "<absent>", and present becomes the entries joined by '/' plus '#' and the count. So "#1" means
// one empty entry.
Props propsOf(const QVTBeaconProcess_End& r)
{
    return {{"beaconID", r.beaconID()},
            {"reciverName", r.reciverName()},
            {"serviceType", QString::number(r.serviceType())},
            {"time_start_Str", r.time_start_Str()},
            {"time_start_Date", r.time_start_Date()},
            {"time_start_Time", r.time_start_Time()},
            {"time_end_Str", r.time_end_Str()},
            {"time_end_Date", r.time_end_Date()},
            {"time_end_Time", r.time_end_Time()},
            {"time_total", r.time_total()},
            {"allowNum", r.allowNum()},
            {"qualification_grade", r.qualification_grade()},
            {"carNumList", r.carNumList()
                               ? r.carNumList()->join(u'/') + u'#' + QString::number(r.carNumList()->size())
                               : QStringLiteral("<absent>")},
            {"serviceEndNormalYn", r.serviceEndNormalYn()},
            {"time_normal_Date", r.time_normal_Date()},
            {"time_normal_Time", r.time_normal_Time()},
            {"recognitionCheckYn", r.recognitionCheckYn()}};
}

Props propsOf(const QVTBeaconProcess_NotEndStart& r)
{
    return {{"beaconID", r.beaconID()},
            {"reciverName", r.reciverName()},
            {"serviceTypeStr", r.serviceTypeStr()},
            {"serviceTypeDesc", r.serviceTypeDesc()},
            {"time_start_Str", r.time_start_Str()},
            {"time_start_Date", r.time_start_Date()},
            {"time_start_Time", r.time_start_Time()},
            {"allowNum", r.allowNum()},
            {"two_hour_restriction", r.two_hour_restriction()}};
}

// `base` with `changes` applied.
Props with(Props base, const Props& changes)
{
    // A key already in base is overwritten and a new key is added, so each row states only its
    // differences.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Every property compared by name, so a failure names the property.
void compareProps(const Props& actual, const Props& expected)
{
    // Comparing the key lists first catches a property missing from propsOf or from the expected
    // table.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString got = actual.value(it.key());
        QVERIFY2(
            got == it.value(),
            qPrintable(QStringLiteral("%1: got \"%2\", expected \"%3\"").arg(it.key(), got, it.value())));
    }
}

// '^' separates the fields of a record text.
QString join(const QStringList& fields)
{
    return fields.join(u'^');
}

// A full start record of 17 fields.
const QStringList kStartFields = {"B-01",
                                  " 홍길동\t",
                                  "NFC",
                                  "20190612093005",
                                  "1",
                                  "A001",
                                  " 행복요양센터 ",
                                  "0",
                                  "",
                                  "\t",
                                  "2",
                                  "A003",
                                  "간호센터\t",
                                  "Y",
                                  "N",
                                  "Y",
                                  "R-77"};

// Names and agency names lose leading and trailing blanks and tabs, and a field that is only a tab
// becomes empty. The 14-character start is cut into "yyyy.MM.dd" and "HH:mm:ss" form.
const Props kStartParsed = {
    {"beaconID", "B-01"},           {"reciverName", "홍길동"},     {"tagType", "NFC"},
    {"startStr", "20190612093005"}, {"startDate", "2019.06.12"},   {"startTime", "09:30:05"},
    {"care_Agency_Cnt", "1"},       {"care_Agency_Code", "A001"},  {"care_Agency_Name", "행복요양센터"},
    {"bath_Agency_Cnt", "0"},       {"bath_Agency_Code", ""},      {"bath_Agency_Name", ""},
    {"nurse_Agency_Cnt", "2"},      {"nurse_Agency_Code", "A003"}, {"nurse_Agency_Name", "간호센터"},
    {"service24Yn", "Y"},           {"serviceDupliteYn", "N"},     {"bathserviceDupliteYn", "Y"},
    {"reciveNumber", "R-77"}};

// A full end record of 11 fields.
const QStringList kEndFields = {"B-01", " 홍길동\t",   "001", "20190612093005",    "20190612113005",
                                " 090", "L1234567890", "3",   "12가3456|34나5678", "20190612120000",
                                "Y"};

// Code "001" maps to 400001, " 090" gives a total of "90", and the car field is split on '|' into
// two entries. Field 9 is kept as serviceEndNormalYn and is also cut into time_normal_Date and
// time_normal_Time.
const Props kEndParsed = {{"beaconID", "B-01"},
                          {"reciverName", "홍길동"},
                          {"serviceType", "400001"},
                          {"time_start_Str", "20190612093005"},
                          {"time_start_Date", "2019.06.12"},
                          {"time_start_Time", "09:30:05"},
                          {"time_end_Str", "20190612113005"},
                          {"time_end_Date", "2019.06.12"},
                          {"time_end_Time", "11:30:05"},
                          {"time_total", "90"},
                          {"allowNum", "L1234567890"},
                          {"qualification_grade", "3"},
                          {"carNumList", "12가3456/34나5678#2"},
                          {"serviceEndNormalYn", "20190612120000"},
                          {"time_normal_Date", "2019.06.12"},
                          {"time_normal_Time", "12:00:00"},
                          {"recognitionCheckYn", "Y"}};

// An open-visit record of 12 fields.
const QStringList kOpenFields = {"B-01", "\t홍길동 ", "002", "20190612093005", "L1", "a", "b", "c", "d",
                                 "e",    "f",         "1"};

// Field 11 "1" gives two_hour_restriction "Y", and code "002" gets the description shown. Fields 5
// to 10 reach no property compared here.
const Props kOpenParsed = {{"beaconID", "B-01"},
                           {"reciverName", "홍길동"},
                           {"serviceTypeStr", "002"},
                           {"serviceTypeDesc", QStringLiteral("방문목욕")},
                           {"time_start_Str", "20190612093005"},
                           {"time_start_Date", "2019.06.12"},
                           {"time_start_Time", "09:30:05"},
                           {"allowNum", "L1"},
                           {"two_hour_restriction", "Y"}};

// Same keys as shape with every value empty: the state a failed parse is expected to leave for
// most properties.
Props allEmpty(const Props& shape)
{
    Props empty;
    for (auto it = shape.cbegin(); it != shape.cend(); ++it)
        empty.insert(it.key(), QString());
    return empty;
}

// Copies the fields with one entry replaced, so a row varies a single field of a full record.
QStringList replaced(QStringList fields, int index, const QString& value)
{
    fields[index] = value;
    return fields;
}

} // namespace

class TestVisitRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A start record parses from 13 fields. When fields 13 to 16 are absent they default to "N",
    // "N", "N" and "".
    void startRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Props>("expected");

        QTest::newRow("17 fields") << join(kStartFields) << true << kStartParsed;
        QTest::newRow("13 fields: defaults") << join(kStartFields.mid(0, 13)) << true
                                             << with(kStartParsed, {{"service24Yn", "N"},
                                                                    {"serviceDupliteYn", "N"},
                                                                    {"bathserviceDupliteYn", "N"},
                                                                    {"reciveNumber", ""}});
        QTest::newRow("15 fields") << join(kStartFields.mid(0, 15)) << true
                                   << with(kStartParsed,
                                           {{"bathserviceDupliteYn", "N"}, {"reciveNumber", ""}});
        // The trailing '^' makes field 13 present but empty, so service24Yn is "" rather than its
        // default "N".
        QTest::newRow("trailing separator counts as field 13")
            << join(kStartFields.mid(0, 13)) + u'^' << true
            << with(kStartParsed, {{"service24Yn", ""},
                                   {"serviceDupliteYn", "N"},
                                   {"bathserviceDupliteYn", "N"},
                                   {"reciveNumber", ""}});
        // A 13-character start is kept in startStr but not cut, so the date and time stay empty.
        QTest::newRow("13-character start")
            << join(replaced(kStartFields, 3, "2019061209300")) << true
            << with(kStartParsed, {{"startStr", "2019061209300"}, {"startDate", ""}, {"startTime", ""}});
        // Cutting counts characters, not digits: 14 characters become 4.2.2 for the date and 2.2.2
        // for the time.
        QTest::newRow("Korean timestamp is cut by character")
            << join(replaced(kStartFields, 3, QStringLiteral("가나다라마바사아자차카타파하"))) << true
            << with(kStartParsed, {{"startStr", QStringLiteral("가나다라마바사아자차카타파하")},
                                   {"startDate", QStringLiteral("가나다라.마바.사아")},
                                   {"startTime", QStringLiteral("자차:카타:파하")}});
        // Twelve fields fail, yet startStr keeps its value while every other property is empty.
        // Three fields do not reach the start field, so everything is empty.
        QTest::newRow("12 fields: failed") << join(kStartFields.mid(0, 12)) << false
                                           << with(allEmpty(kStartParsed), {{"startStr", "20190612093005"}});
        QTest::newRow("3 fields: failed") << join(kStartFields.mid(0, 3)) << false << allEmpty(kStartParsed);
        QTest::newRow("empty: failed") << "" << false << allEmpty(kStartParsed);
    }

    void startRecord()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(Props, expected);

        // RecordLogCapture collects what the parse logs, so each row can require exactly one
        // failure line or none.
        RecordLogCapture log;
        QVTBeaconProcess_Start record;
        QCOMPARE(record.initWithString(text), ok);
        compareProps(propsOf(record), expected);
        QCOMPARE(log.lines(), ok ? QStringList() : QStringList{failedVisitLine(text)});
    }

    // An end record parses from 9 fields. Fields 9 and 10 are optional.
    void endRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Props>("expected");

        QTest::newRow("11 fields") << join(kEndFields) << true << kEndParsed;
        // Without field 9, serviceEndNormalYn is "Y", the normal date and time are empty, and
        // recognitionCheckYn is "N".
        QTest::newRow("9 fields: ended normally, no scheduled end")
            << join(kEndFields.mid(0, 9)) << true
            << with(kEndParsed, {{"serviceEndNormalYn", "Y"},
                                 {"time_normal_Date", ""},
                                 {"time_normal_Time", ""},
                                 {"recognitionCheckYn", "N"}});
        // When field 9 is not a 14-character timestamp it is kept as serviceEndNormalYn.
        // time_normal_Date and time_normal_Time then take the fixed values 1950.01.01 and
        // 13:30:50.
        QTest::newRow("field 9 Y: placeholder end") << join(replaced(kEndFields, 9, "Y")) << true
                                                    << with(kEndParsed, {{"serviceEndNormalYn", "Y"},
                                                                         {"time_normal_Date", "1950.01.01"},
                                                                         {"time_normal_Time", "13:30:50"}});
        QTest::newRow("field 9 N: placeholder end") << join(replaced(kEndFields, 9, "N").mid(0, 10)) << true
                                                    << with(kEndParsed, {{"serviceEndNormalYn", "N"},
                                                                         {"time_normal_Date", "1950.01.01"},
                                                                         {"time_normal_Time", "13:30:50"},
                                                                         {"recognitionCheckYn", "N"}});
        QTest::newRow("field 9 of 13 characters: placeholder end")
            << join(replaced(kEndFields, 9, "2019061212000")) << true
            << with(kEndParsed, {{"serviceEndNormalYn", "2019061212000"},
                                 {"time_normal_Date", "1950.01.01"},
                                 {"time_normal_Time", "13:30:50"}});
        // Codes 001, 002 and 003 map to 400001, 400002 and 400003.
        QTest::newRow("service code 002")
            << join(replaced(kEndFields, 2, "002")) << true << with(kEndParsed, {{"serviceType", "400002"}});
        QTest::newRow("service code 003")
            << join(replaced(kEndFields, 2, "003")) << true << with(kEndParsed, {{"serviceType", "400003"}});
        QTest::newRow("unknown service code stays 0")
            << join(replaced(kEndFields, 2, "004")) << true << with(kEndParsed, {{"serviceType", "0"}});
        // The code is not trimmed: " 001" matches nothing and gives 0, like an unknown code.
        QTest::newRow("service code compared exactly")
            << join(replaced(kEndFields, 2, " 001")) << true << with(kEndParsed, {{"serviceType", "0"}});
        QTest::newRow("one car") << join(replaced(kEndFields, 8, QStringLiteral("12가3456"))) << true
                                 << with(kEndParsed, {{"carNumList", QStringLiteral("12가3456#1")}});
        // An empty car field still gives a list with one empty entry, not an empty list.
        QTest::newRow("no car: one empty entry")
            << join(replaced(kEndFields, 8, "")) << true << with(kEndParsed, {{"carNumList", "#1"}});
        QTest::newRow("Korean timestamps")
            << join(replaced(kEndFields, 4, QStringLiteral("이천십구년유월십이일열한시반"))) << true
            << with(kEndParsed, {{"time_end_Str", QStringLiteral("이천십구년유월십이일열한시반")},
                                 {"time_end_Date", QStringLiteral("이천십구.년유.월십")},
                                 {"time_end_Time", QStringLiteral("이일:열한:시반")}});

        // A failed end record reports serviceType 400000, unlike the 0 for an unknown code, and no
        // car list. The cut start and end times stay while their raw fields are empty.
        const Props failed = with(allEmpty(kEndParsed), {{"serviceType", "400000"},
                                                         {"carNumList", "<absent>"},
                                                         {"time_start_Date", "2019.06.12"},
                                                         {"time_start_Time", "09:30:05"},
                                                         {"time_end_Date", "2019.06.12"},
                                                         {"time_end_Time", "11:30:05"}});
        QTest::newRow("8 fields: failed, cut times kept") << join(kEndFields.mid(0, 8)) << false << failed;
        // With 4 fields the end timestamp at index 4 is absent, so only the start is cut.
        QTest::newRow("4 fields: failed") << join(kEndFields.mid(0, 4)) << false
                                          << with(failed, {{"time_end_Date", ""}, {"time_end_Time", ""}});
        // Empty input has no timestamp to cut, so all times are empty.
        QTest::newRow("empty: failed")
            << "" << false
            << with(allEmpty(kEndParsed), {{"serviceType", "400000"}, {"carNumList", "<absent>"}});
    }

    void endRecord()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(Props, expected);

        RecordLogCapture log;
        QVTBeaconProcess_End record;
        QCOMPARE(record.initWithString(text), ok);
        compareProps(propsOf(record), expected);
        QCOMPARE(log.lines(), ok ? QStringList() : QStringList{failedVisitLine(text)});
    }

    // The minutes are read after skipping leading blanks, tabs and ideographic spaces, plus an
    // optional sign. ASCII digits are taken until the first non-digit, no digit gives 0, and the
    // result saturates at the int range. For example, " 090" gives 90 and "2147483648" gives
    // 2147483647.
    void timeTotal_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("minutes");

        QTest::newRow("leading blank and zero") << " 090"
                                                << "90";
        QTest::newRow("045") << "045"
                             << "45";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("trailing letters") << "12abc"
                                          << "12";
        QTest::newRow("negative") << "-05"
                                  << "-5";
        QTest::newRow("plus sign") << "+7"
                                   << "7";
        QTest::newRow("minus zero") << "-0"
                                    << "0";
        QTest::newRow("no digit") << "abc"
                                  << "0";
        // Whitespace is skipped only before the sign, so "- 5" has no digit after the sign and
        // gives 0.
        QTest::newRow("blank after the sign") << "- 5"
                                              << "0";
        QTest::newRow("tab and ideographic space") << QStringLiteral("\t\u3000 45") << "45";
        // A line break is not among the skipped characters, so "\n45" gives 0.
        QTest::newRow("line break is not skipped") << "\n45"
                                                   << "0";
        // Full-width digits do not count as digits, so this field gives 0.
        QTest::newRow("full-width digits are not digits") << QStringLiteral("\uff19\uff10") << "0";
        QTest::newRow("largest") << "2147483647"
                                 << "2147483647";
        QTest::newRow("overflow saturates") << "2147483648"
                                            << "2147483647";
        // Leading zeros do not hide the overflow; the value still saturates.
        QTest::newRow("long overflow saturates") << "000099999999999999999999999"
                                                 << "2147483647";
        // The smallest int is read exactly, without saturating.
        QTest::newRow("smallest") << "-2147483648"
                                  << "-2147483648";
        QTest::newRow("negative overflow saturates") << "-99999999999"
                                                     << "-2147483648";
    }

    void timeTotal()
    {
        QFETCH(QString, field);
        QFETCH(QString, minutes);
        QVTBeaconProcess_End record;
        // Field 5 of an otherwise full end record holds the minutes, so every row parses and only
        // time_total varies.
        QVERIFY(record.initWithString(join(replaced(kEndFields, 5, field))));
        QCOMPARE(record.time_total(), minutes);
    }

    // An open-visit record parses from 5 fields. Field 11 gives "N" when it is absent, empty or
    // "0", and "Y" for any other text, including "N".
    void openVisitRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Props>("expected");

        QTest::newRow("12 fields, field 11 set") << join(kOpenFields) << true << kOpenParsed;
        QTest::newRow("12 fields, field 11 0") << join(replaced(kOpenFields, 11, "0")) << true
                                               << with(kOpenParsed, {{"two_hour_restriction", "N"}});
        QTest::newRow("12 fields, field 11 empty") << join(replaced(kOpenFields, 11, "")) << true
                                                   << with(kOpenParsed, {{"two_hour_restriction", "N"}});
        QTest::newRow("12 fields, field 11 N reads as set")
            << join(replaced(kOpenFields, 11, "N")) << true << kOpenParsed;
        QTest::newRow("11 fields keep the record")
            << join(kOpenFields.mid(0, 11)) << true << with(kOpenParsed, {{"two_hour_restriction", "N"}});
        QTest::newRow("6 fields keep the record")
            << join(kOpenFields.mid(0, 6)) << true << with(kOpenParsed, {{"two_hour_restriction", "N"}});
        QTest::newRow("5 fields") << join(kOpenFields.mid(0, 5)) << true
                                  << with(kOpenParsed, {{"two_hour_restriction", "N"}});
        // Codes 001, 002 and 003 each get a description. Any other code keeps serviceTypeStr with
        // an empty description.
        QTest::newRow("home care") << join(replaced(kOpenFields, 2, "001")) << true
                                   << with(kOpenParsed, {{"serviceTypeStr", "001"},
                                                         {"serviceTypeDesc", QStringLiteral("방문요양")}});
        QTest::newRow("home nursing") << join(replaced(kOpenFields, 2, "003")) << true
                                      << with(kOpenParsed, {{"serviceTypeStr", "003"},
                                                            {"serviceTypeDesc", QStringLiteral("방문간호")}});
        QTest::newRow("unknown service")
            << join(replaced(kOpenFields, 2, "009")) << true
            << with(kOpenParsed, {{"serviceTypeStr", "009"}, {"serviceTypeDesc", ""}});
        // With 4 fields the parse fails, but serviceTypeDesc and the cut start time are still
        // filled while the raw fields are empty.
        QTest::newRow("4 fields: failed, derived values kept")
            << join(kOpenFields.mid(0, 4)) << false
            << with(allEmpty(kOpenParsed), {{"serviceTypeDesc", QStringLiteral("방문목욕")},
                                            {"time_start_Date", "2019.06.12"},
                                            {"time_start_Time", "09:30:05"}});
        // Empty input leaves every property empty, description included.
        QTest::newRow("empty: failed") << "" << false << allEmpty(kOpenParsed);
    }

    void openVisitRecord()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(Props, expected);

        RecordLogCapture log;
        QVTBeaconProcess_NotEndStart record;
        QCOMPARE(record.initWithString(text), ok);
        compareProps(propsOf(record), expected);
        QCOMPARE(log.lines(), ok ? QStringList() : QStringList{failedVisitLine(text)});
    }

    // Timestamps count characters: a surrogate pair is one and is never cut in half.
    void timestampCountsCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date"); // "-" when nothing is cut
        QTest::addColumn<QString>("time");

        QTest::newRow("digits") << "20190612093005"
                                << "2019.06.12"
                                << "09:30:05";
        QTest::newRow("letters") << "abcdefghijklmn"
                                 << "abcd.ef.gh"
                                 << "ij:kl:mn";
        // Thirteen code units plus an emoji make 14 characters, so the text is cut and the emoji
        // ends the time whole.
        QTest::newRow("emoji last") << QStringLiteral("2019061209300\U0001F600") << "2019.06.12"
                                    << QStringLiteral("09:30:0\U0001F600");
        // Twelve digits plus an emoji are 14 code units but only 13 characters, so nothing is cut.
        QTest::newRow("14 code units with an emoji") << QStringLiteral("201906120930\U0001F600") << "-"
                                                     << "-";
        // A lone surrogate counts as one character and is kept as it is.
        QTest::newRow("unpaired surrogate is one character")
            << QStringLiteral("2019061209300") + QChar(0xD800) << "2019.06.12"
            << QStringLiteral("09:30:0") + QChar(0xD800);
        // Fifteen characters are not cut either: only exactly 14 are.
        QTest::newRow("15 characters") << "201906120930051"
                                       << "-"
                                       << "-";
    }

    void timestampCountsCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // splitTimestamp returns nothing unless the text is exactly 14 characters long.
        const auto parts = hc::model::splitTimestamp(text);
        if (date == u"-") {
            QVERIFY(!parts);
            return;
        }
        QVERIFY(parts);
        QCOMPARE(parts->date, date);
        QCOMPARE(parts->time, time);
    }

    // A record parsed again replaces everything from the earlier parse.
    void reparseReplacesContent()
    {
        // The second parse has only 2 fields and fails. Nothing from the first parse may remain:
        // serviceType is 400000, the car list is absent, and no time is cut because there is no
        // field 3.
        RecordLogCapture log;
        QVTBeaconProcess_End record;
        QVERIFY(record.initWithString(join(kEndFields)));
        QVERIFY(!record.initWithString(QStringLiteral("B^n")));
        compareProps(propsOf(record),
                     with(allEmpty(kEndParsed), {{"serviceType", "400000"}, {"carNumList", "<absent>"}}));
    }

    // Each dictionaryKey equals the record's class name.
    void dictionaryKeys()
    {
        QCOMPARE(QVTBeaconProcess_Start::dictionaryKey(), QStringLiteral("QVTBeaconProcess_Start"));
        QCOMPARE(QVTBeaconProcess_End::dictionaryKey(), QStringLiteral("QVTBeaconProcess_End"));
    }
};

QTEST_GUILESS_MAIN(TestVisitRecords)
#include "tst_visit_records.moc"
