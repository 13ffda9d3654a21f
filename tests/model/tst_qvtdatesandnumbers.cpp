/*
 * Checks the date formatting, day arithmetic and number formatting helpers of QVTExtensions. The
 * locale and time zone are pinned in initTestCase, so each expected local time is 9 hours ahead of
 * UTC and day names are Korean. Helpers that read the current time take a QVTFixedClock, which
 * lets a chosen instant stand in for now. Day offsets take and return dotted yyyy.MM.dd text
 * inside an optional, which is empty when the input is malformed or the result leaves years 1 to
 * 9999. Number cases fix truncation, clamping to the qint64 range and round-half-to-even for
 * megabytes.
 */
#include "model/QVTExtensions.h"
#include "support/KoreanLocaleAndZone.h"
#include "support/OptionalMetaTypes.h"

#include <QtTest>

#include <limits>

namespace {
// Builds the instant in UTC, so each row names the same moment whatever zone is set, and the
// expected strings show the +9 hour shift.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

class TestDatesAndNumbers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Must run before the other slots, since every expected local time and day name assumes the
    // pinned zone and locale.
    void initTestCase() { testsupport::pinKoreanLocaleAndZone(); }

    void dateForms_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("compactDateTime");
        QTest::addColumn<QString>("dotted");
        QTest::addColumn<QString>("dashed");
        // 30 December 2019 lies in the first week of 2020: the calendar year stays 2019.
        QTest::newRow("week-based year trap") << utc(2019, 12, 30, 3, 4, 5) << "20191230120405"
                                              << "2019.12.30"
                                              << "2019-12-30";
        // 15:30 UTC plus 9 hours is 00:30 the next day, so all forms show 2020-01-01 and cross
        // into the next year as well.
        QTest::newRow("UTC evening is next local day") << utc(2019, 12, 31, 15, 30, 0) << "20200101003000"
                                                       << "2020.01.01"
                                                       << "2020-01-01";
        // 15:00 UTC on 28 February 2020 is local midnight of 29 February, a leap day.
        QTest::newRow("leap day") << utc(2020, 2, 28, 15, 0, 0) << "20200229000000"
                                  << "2020.02.29"
                                  << "2020-02-29";
    }
    // compactDateTime is yyyyMMddHHmmss, and the date-only forms equal its first eight characters.
    // Each form is checked through the fixed clock and straight from the instant, so the two paths
    // must agree.
    void dateForms()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, compactDateTime);
        QFETCH(QString, dotted);
        QFETCH(QString, dashed);
        const QVTFixedClock clock(instant);
        QCOMPARE(QVTExtensions::currentTimeString(clock), compactDateTime);
        QCOMPARE(QVTExtensions::todayString(clock), compactDateTime.left(8));
        QCOMPARE(QVTExtensions::stringFromDate(instant), compactDateTime.left(8));
        QCOMPARE(QVTExtensions::stringFromTodayDate(clock), dotted);
        QCOMPARE(QVTExtensions::stringFromDateContainsDot(instant), dotted);
        QCOMPARE(QVTExtensions::stringFromDateContainsDash(instant), dashed);
    }

    // An invalid QDateTime, passed directly or as the clock's time, gives empty text rather than a
    // formatted placeholder.
    void invalidDateGivesEmptyText()
    {
        QCOMPARE(QVTExtensions::stringFromDate(QDateTime()), QString());
        QCOMPARE(QVTExtensions::stringFromDateContainsDot(QDateTime()), QString());
        QCOMPARE(QVTExtensions::stringFromDate(QDateTime(), QStringLiteral("yyyy")), QString());
        QCOMPARE(QVTExtensions::currentTimeString(QVTFixedClock(QDateTime())), QString());
    }

    // yyyy must give the calendar year, so 30 December 2019 stays 2019 even though it lies in the
    // first week of 2020. ddd gives the pinned locale's short day name.
    void patternUsesCalendarYearAndDeviceLocale()
    {
        const QDateTime instant = utc(2019, 12, 30, 3, 0, 0);
        QCOMPARE(QVTExtensions::stringFromDate(instant, QStringLiteral("yyyy-MM-dd HH:mm")),
                 QStringLiteral("2019-12-30 12:00"));
        QCOMPARE(QVTExtensions::stringFromDate(instant, QStringLiteral("yyyy년 M월 d일 (ddd)")),
                 QStringLiteral("2019년 12월 30일 (월)"));
    }

    // Accepted input is a four-digit year, a two-digit month and a two-digit day joined by dots,
    // in ASCII digits, with no surrounding text, naming a real day from year 1 to 9999. Offsets
    // count whole days. A result before 0001.01.01 or after 9999.12.31, including qint64 extremes
    // that must not overflow, gives an empty optional.
    void dayOffsets_data()
    {
        QTest::addColumn<QString>("dotted");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("back into leap day") << "2020.03.01" << qint64(-1) << OptionalText("2020.02.29");
        QTest::newRow("zero gives the same day") << "2020.03.01" << qint64(0) << OptionalText("2020.03.01");
        QTest::newRow("year end") << "2019.12.31" << qint64(1) << OptionalText("2020.01.01");
        // 2021 is not a leap year: 29 days from 31 January reach 1 March, so 30 days give 2 March.
        QTest::newRow("over a short month") << "2021.01.31" << qint64(30) << OptionalText("2021.03.02");
        // Going 366 days back from 1 March 2024 crosses 29 February 2024 and lands on 1 March
        // 2023.
        QTest::newRow("a leap year back") << "2024.03.01" << qint64(-366) << OptionalText("2023.03.01");
        QTest::newRow("last representable day") << "9999.12.30" << qint64(1) << OptionalText("9999.12.31");
        QTest::newRow("past year 9999") << "9999.12.31" << qint64(1) << OptionalText();
        QTest::newRow("before year 1") << "0001.01.01" << qint64(-1) << OptionalText();
        QTest::newRow("huge offset") << "2020.01.01" << std::numeric_limits<qint64>::max() << OptionalText();
        QTest::newRow("huge negative offset")
            << "2020.01.01" << std::numeric_limits<qint64>::min() << OptionalText();
        QTest::newRow("no such day") << "2020.02.30" << qint64(0) << OptionalText();
        QTest::newRow("dashes") << "2020-03-01" << qint64(0) << OptionalText();
        QTest::newRow("short fields") << "2020.3.1" << qint64(0) << OptionalText();
        QTest::newRow("leading blank") << " 2020.03.01" << qint64(0) << OptionalText();
        QTest::newRow("trailing text") << "2020.03.01x" << qint64(0) << OptionalText();
        QTest::newRow("full-width digits") << "２０２０.03.01" << qint64(0) << OptionalText();
        QTest::newRow("year zero") << "0000.01.01" << qint64(0) << OptionalText();
        QTest::newRow("empty") << "" << qint64(0) << OptionalText();
    }
    void dayOffsets()
    {
        QFETCH(QString, dotted);
        QFETCH(qint64, days);
        QFETCH(OptionalText, expected);
        QCOMPARE(QVTExtensions::stringDate(dotted, days), expected);
    }

    // Only ASCII digits in the yyyy.MM.dd shape are accepted. A sign, Arabic-Indic digits or the
    // compact form are refused, and so are impossible dates such as 29 February 2021.
    void dottedDateParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("day") << "2020.03.01" << true;
        QTest::newRow("year 1") << "0001.01.01" << true;
        QTest::newRow("no such day") << "2021.02.29" << false;
        QTest::newRow("month 13") << "2021.13.01" << false;
        QTest::newRow("compact") << "20210101" << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢٠.03.01") << false;
        QTest::newRow("sign") << "+020.03.01" << false;
    }
    void dottedDateParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(QVTExtensions::dateFromStringContainsDot(text).has_value(), valid);
    }

    // The parsed date is local midnight: 2020.03.01 00:00 at +9 hours is 15:00 UTC on 29 February,
    // and formatting it again gives the same text.
    void dottedDateIsLocalMidnight()
    {
        const std::optional<QDateTime> date =
            QVTExtensions::dateFromStringContainsDot(QStringLiteral("2020.03.01"));
        QVERIFY(date);
        QCOMPARE(date->toUTC(), utc(2020, 2, 29, 15, 0, 0));
        QCOMPARE(QVTExtensions::stringFromDateContainsDot(*date), QStringLiteral("2020.03.01"));
    }

    // On a daylight-saving change a day has 23 or 25 hours; offsets count calendar days.
    void dayOffsetsIgnoreDaylightSaving()
    {
        // Switches to a zone with daylight saving for this slot only. The scope guard restores the
        // pinned zone on exit, even when a failing QCOMPARE returns early, so later slots still
        // see +9 hours.
        testsupport::setLocalTimeZone("America/New_York");
        auto restore = qScopeGuard([] { testsupport::pinKoreanLocaleAndZone(); });
        const std::optional<QDateTime> fallBack =
            QVTExtensions::dateFromStringContainsDot(QStringLiteral("2021.11.07"));
        QVERIFY(fallBack);
        // The 25-hour day: 86,400 seconds after its midnight is still the same day.
        QCOMPARE(QVTExtensions::stringFromDateContainsDot(fallBack->addSecs(86400)),
                 QStringLiteral("2021.11.07"));
        // Both the 25-hour fall-back day and the 23-hour spring-forward day move by exactly one
        // calendar day in each direction.
        QCOMPARE(QVTExtensions::stringDate(QStringLiteral("2021.11.07"), 1), OptionalText("2021.11.08"));
        QCOMPARE(QVTExtensions::stringDate(QStringLiteral("2021.11.08"), -1), OptionalText("2021.11.07"));
        QCOMPARE(QVTExtensions::stringDate(QStringLiteral("2021.03.14"), 1), OptionalText("2021.03.15"));
        QCOMPARE(QVTExtensions::stringDate(QStringLiteral("2021.03.15"), -1), OptionalText("2021.03.14"));
    }

    // Text is read as an integer after leading blanks and up to the first character that cannot
    // continue it, so "1,234" gives 1. Fractions are cut toward zero, values are clamped to the
    // qint64 range, and digits are grouped by thousands. Unreadable text, NaN or an empty QVariant
    // gives 0.
    void commaStringWithObject_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numeric text, fraction cut") << QVariant(QStringLiteral("1234.56")) << "1,234";
        QTest::newRow("real number truncated") << QVariant(1234.99) << "1,234";
        QTest::newRow("negative truncates toward zero") << QVariant(-1234.9) << "-1,234";
        QTest::newRow("negative text") << QVariant(QStringLiteral("  -9876543210")) << "-9,876,543,210";
        QTest::newRow("grouped text stops at comma") << QVariant(QStringLiteral("1,234")) << "1";
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "0";
        QTest::newRow("text saturates")
            << QVariant(QStringLiteral("99999999999999999999")) << "9,223,372,036,854,775,807";
        QTest::newRow("real saturates") << QVariant(-1e30) << "-9,223,372,036,854,775,808";
        QTest::newRow("unsigned saturates")
            << QVariant(std::numeric_limits<quint64>::max()) << "9,223,372,036,854,775,807";
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "0";
        QTest::newRow("integer") << QVariant(1000000) << "1,000,000";
        QTest::newRow("nothing") << QVariant() << "0";
    }
    void commaStringWithObject()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, expected);
        QCOMPARE(QVTExtensions::commaStringWithObject(object), expected);
    }

    // At most three fraction digits are kept, rounded (1234.5678 -> 1,234.568). Trailing zeros and
    // a bare decimal point are dropped, and the integer part is grouped.
    void commaStringWithFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one fraction digit") << 1234.5 << "1,234.5";
        QTest::newRow("three digits at most") << 1234.5678 << "1,234.568";
        QTest::newRow("whole") << 1000000.0 << "1,000,000";
        QTest::newRow("small") << 0.1 << "0.1";
        QTest::newRow("negative") << -2.25 << "-2.25";
    }
    void commaStringWithFloat()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(QVTExtensions::commaStringWithFloat(value), expected);
    }

    // Bytes are divided by 1,048,576 and rounded half to even, so 1,572,864 is 1.5 and gives 2,
    // while 2,621,440 is 2.5 and also gives 2. The input is read as a leading floating-point
    // number, so 1e7 gives 9.54 and rounds to 10. Junk gives 0, and a value too large for a double
    // prints inf.
    void megaBytes_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("megaBytes");
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("one") << "1048576"
                             << "1";
        QTest::newRow("half rounds to even (down)") << "524288"
                                                    << "0";
        QTest::newRow("1.5 rounds to even (up)") << "1572864"
                                                 << "2";
        QTest::newRow("2.5 rounds to even (down)") << "2621440"
                                                   << "2";
        QTest::newRow("3.5 rounds to even (up)") << "3670016"
                                                 << "4";
        QTest::newRow("just under a half") << "1572863"
                                           << "1";
        QTest::newRow("leading number only") << " 10485760.9xyz"
                                             << "10";
        QTest::newRow("exponent") << "1e7"
                                  << "10";
        QTest::newRow("negative") << "-1048576"
                                  << "-1";
        QTest::newRow("not a number") << "abc"
                                      << "0";
        QTest::newRow("overflow") << "1e400"
                                  << "inf";
    }
    void megaBytes()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, megaBytes);
        QCOMPARE(QVTExtensions::convertByteToMegaByte(bytes), megaBytes);
    }

    // 1,099,511,627,776 bytes is 2^40, which is 2^20 = 1,048,576 megabytes, returned with commas.
    // Unreadable text gives 0.
    void megaBytesGrouped()
    {
        QCOMPARE(QVTExtensions::megaByteStringAndContainsComma(QStringLiteral("1099511627776")),
                 QStringLiteral("1,048,576"));
        QCOMPARE(QVTExtensions::megaByteStringAndContainsComma(QStringLiteral("junk")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestDatesAndNumbers)
#include "tst_qvtdatesandnumbers.moc"
