/*
 * Checks the helpers that shorten sensitive values before logging. maskSecret hides a secret's
 * content and length, and maskLoginID and maskToken keep only a short end or start. bodyHeadForLog
 * prints a body's size and a bounded head with control characters replaced.
 */
#include "platform/Log.h"

#include <QtTest>

class TestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskHidesEverySecret()
    {
        // Every non-empty secret becomes exactly four stars, so six characters and one give the
        // same output; null stays null.
        QCOMPARE(hc::maskSecret(QString()), QString());
        QCOMPARE(hc::maskSecret(QStringLiteral("123456")), QStringLiteral("****"));
        QCOMPARE(hc::maskSecret(QStringLiteral("1")), QStringLiteral("****"));
    }

    void loginIDShowsItsLastFourDigits_data()
    {
        QTest::addColumn<QString>("loginID");
        QTest::addColumn<QString>("shown");
        // Each character but the last four becomes a star, keeping the length; four characters or
        // fewer are all masked.
        QTest::newRow("mobile number") << "01012345678"
                                       << "*******5678";
        QTest::newRow("five characters") << "12345"
                                         << "*2345";
        QTest::newRow("four characters: all masked") << "1234"
                                                     << "****";
        QTest::newRow("one character") << "7"
                                       << "*";
        QTest::newRow("empty") << ""
                               << "";
    }
    void loginIDShowsItsLastFourDigits()
    {
        QFETCH(QString, loginID);
        QFETCH(QString, shown);
        QCOMPARE(hc::maskLoginID(loginID), shown);
    }

    void tokenShowsItsFirstEightCharacters_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("shown");
        // A token longer than eight characters shows its first eight plus "..."; eight or fewer
        // are shown unchanged.
        QTest::newRow("device token (64 hex digits)")
            << "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
            << "9f86d081...";
        QTest::newRow("session id") << "LQTavXnSe0Qb7kZ2rP4mW9yC"
                                    << "LQTavXnS...";
        QTest::newRow("nine characters") << "123456789"
                                         << "12345678...";
        QTest::newRow("eight characters: as it is") << "12345678"
                                                    << "12345678";
        QTest::newRow("empty") << ""
                               << "";
    }
    void tokenShowsItsFirstEightCharacters()
    {
        QFETCH(QString, token);
        QFETCH(QString, shown);
        QCOMPARE(hc::maskToken(token), shown);
    }

    void bodyHeadShowsLengthAndFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QByteArray() << "(0 bytes)";
        QTest::newRow("short") << QByteArray("not json") << "(8 bytes) not json";
        QTest::newRow("exactly the head") << QByteArray(64, 'a') << "(64 bytes) " + QString(64, 'a');
        QTest::newRow("cut after the head")
            << (QByteArray(64, 'a') + "SECRET") << "(70 bytes) " + QString(64, 'a') + "...";
        // Fourteen bytes: each line break, tab and control byte, and the three-byte line separator
        // at the end, becomes one ".".
        QTest::newRow("control characters and line breaks")
            << QByteArray("a\nb\rc\td\x1b[0m\xe2\x80\xa8") << "(14 bytes) a.b.c.d.[0m.";
        // "서버 점검" is four three-byte Hangul letters and one space, 13 bytes in all, and is shown
        // as text.
        QTest::newRow("Korean") << QStringLiteral("서버 점검").toUtf8() << "(13 bytes) 서버 점검";
    }
    void bodyHeadShowsLengthAndFirstBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QCOMPARE(hc::bodyHeadForLog(body), shown);
    }

    void bodyHeadIsBoundedWhateverTheBody()
    {
        const QByteArray big = QByteArray(1024 * 1024, 'x') + "TAIL";
        const QString shown = hc::bodyHeadForLog(big);
        QVERIFY(shown.startsWith(QStringLiteral("(1048580 bytes) ")));
        QVERIFY(!shown.contains(QStringLiteral("TAIL")));
        // The prefix "(1048580 bytes) " is 16 characters, so the line is at most that, the head
        // and "...".
        QVERIFY(shown.size() <= 16 + hc::kLogHeadBytes + 3);
        // A head cut inside a UTF-8 sequence still reads as text, never more than the head.
        const QByteArray korean = QStringLiteral("가").repeated(40).toUtf8(); // 120 bytes
        // A 64-byte head holds 21 whole letters (63 bytes) plus one byte of the 22nd.
        QVERIFY(hc::bodyHeadForLog(korean).startsWith(QStringLiteral("(120 bytes) ") +
                                                      QStringLiteral("가").repeated(21)));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
