// The trainee's QR text check (what may go out as "63") and the reading of the day ("62" data).
#include "visit/TraineeAttendanceText.h"

#include <QtTest>

using namespace hc;

// Tests isSendableQrText and readTraineeDay directly on string input.
class TestTraineeAttendanceText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows trace the limits: at least 4 UTF-16 code units, at most 256 UTF-8 bytes, and no
    // caret, pipe or control character. 85 Hangul syllables take 255 bytes and pass; 86 take 258
    // and fail.
    void sendableTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("3 characters") << QStringLiteral("ABC") << false;
        QTest::newRow("4 characters") << QStringLiteral("ABCD") << true;
        // Three syllables are 9 UTF-8 bytes but only 3 code units, so the minimum is counted in
        // code units, not bytes.
        QTest::newRow("3 Hangul syllables (9 bytes)") << QStringLiteral("출석코") << false;
        QTest::newRow("4 Hangul syllables") << QStringLiteral("출석코드") << true;
        // One character outside the BMP counts two code units.
        QTest::newRow("2 code units + 1 supplementary") << QStringLiteral("AB\U0001F600") << true;
        // Caret and pipe are the field and record separators, and either one makes the text
        // unsendable.
        QTest::newRow("field separator") << QStringLiteral("EDU^1^2") << false;
        QTest::newRow("record separator") << QStringLiteral("EDU|0001") << false;
        QTest::newRow("line feed") << QStringLiteral("EDU-0001\n") << false;
        QTest::newRow("NUL") << QStringLiteral("EDU-").append(QChar(0)) << false;
        // U+0085 is refused like NUL and line feed, so C1 controls count as control characters
        // too.
        QTest::newRow("C1 control") << QStringLiteral("EDU-\u0085") << false;
        // A space is not a control character and is allowed inside the text.
        QTest::newRow("blank inside") << QStringLiteral("EDU 0001") << true;
        QTest::newRow("URL") << QStringLiteral("https://example.invalid/a?b=c&d=e") << true;
        QTest::newRow("256 bytes") << QString(256, u'A') << true;
        QTest::newRow("257 bytes") << QString(257, u'A') << false;
        QTest::newRow("86 Hangul (258 bytes)") << QString(86, u'가') << false;
        QTest::newRow("85 Hangul (255 bytes)") << QString(85, u'가') << true;
    }
    void sendableTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, sendable);
        QCOMPARE(isSendableQrText(text), sendable);
    }

    // Data reads as four caret-separated fields. The first two, joined by one space, form the
    // message. A mark field equal to exactly 1 becomes O, and anything else becomes empty.
    void traineeDay_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("first only") << "치매교육^2026.12.14^1^0" << true << "치매교육 2026.12.14"
                                    << "O"
                                    << "";
        QTest::newRow("second only") << "a^b^0^1" << true << "a b"
                                     << ""
                                     << "O";
        QTest::newRow("both") << "a^b^1^1" << true << "a b"
                              << "O"
                              << "O";
        QTest::newRow("none") << "a^b^0^0" << true << "a b"
                              << ""
                              << "";
        // A leading blank or zero makes a mark not exactly 1, so both marks stay empty.
        QTest::newRow("mark not exactly 1") << "a^b^ 1^01" << true << "a b"
                                            << ""
                                            << "";
        // Fields past the fourth are ignored.
        QTest::newRow("trailing separator") << "a^b^1^0^" << true << "a b"
                                            << "O"
                                            << "";
        // Four empty fields still read, and the message is a single space.
        QTest::newRow("empty fields") << "^^^" << true << " "
                                      << ""
                                      << "";
        // %1 and %2 stay literal, so no argument substitution is applied to the fields.
        QTest::newRow("placeholders kept") << "%1^%2^1^0" << true << "%1 %2"
                                           << "O"
                                           << "";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
        // Fewer than four fields give no day.
        QTest::newRow("three fields") << "a^b^1" << false << ""
                                      << ""
                                      << "";
        QTest::newRow("one field") << "a" << false << ""
                                   << ""
                                   << "";
    }
    void traineeDay()
    {
        QFETCH(QString, data);
        QFETCH(bool, read);
        const std::optional<TraineeDay> day = readTraineeDay(data);
        QCOMPARE(day.has_value(), read);
        // Rows that do not read have no fields to compare.
        if (!day)
            return;
        QTEST(day->message, "message");
        QTEST(day->first, "first");
        QTEST(day->second, "second");
        // hasAttendance holds exactly when either mark is set.
        QCOMPARE(day->hasAttendance(), !day->first.isEmpty() || !day->second.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTraineeAttendanceText)
#include "tst_trainee_attendance_text.moc"
