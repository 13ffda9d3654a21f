/*
 * Checks a text encoding that writes each three bytes as four symbols and pads the last group with
 * "{". encodeHiddenString encodes a string's UTF-8 bytes, encodeHiddenData encodes raw bytes, and
 * decodeHiddenString returns the string or an empty optional. The cases fix the padded length and
 * round trips through inserted blanks and pads. They also list the inputs the decoder refuses,
 * including bytes that are not valid UTF-8, and cover the codec's first use from many threads at
 * once.
 */
#include "platform/HiddenString.h"

#include <QtConcurrent>
#include <QtTest>

using hc::decodeHiddenData;
using hc::decodeHiddenString;
using hc::encodeHiddenData;
using hc::encodeHiddenString;

namespace {

// Spreads white space and pads between every symbol of an encoded text.
QString scatter(const QString& encoded)
{
    // The filler before symbol i is chosen by i % 4, so one group of four symbols gets a blank, a
    // line break, a pad and other white space inside it; symbol 2 is always preceded by a "{". A
    // trailing blank and pad also follow the last group.
    static const QString fillers[] = {QStringLiteral(" "), QStringLiteral("\t\n"), QStringLiteral("{"),
                                      QStringLiteral("\r\v\f")};
    QString out;
    for (qsizetype i = 0; i < encoded.size(); ++i)
        out += fillers[i % 4] + encoded.at(i);
    return out + QStringLiteral(" {\n");
}

// Widens the encoded bytes as Latin-1, so any bytes, including invalid UTF-8, can be fed to
// decodeHiddenString.
QString encodedBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(encodeHiddenData(bytes));
}

} // namespace

class TestHiddenString : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First in the file, so the tables are built by racing threads.
    void concurrentFirstUse()
    {
        const QString plain = QStringLiteral("127.0.0.1");
        const QString encoded = QStringLiteral("yQJ7IaPdyC3t");
        QList<int> runs(16);
        // Sixteen calls run on the global thread pool; the list's values are ignored, and only its
        // size sets the number of calls.
        QList<bool> results = QtConcurrent::blockingMapped(runs, [&](int) {
            return decodeHiddenString(encoded) == plain && encodeHiddenString(plain) == encoded;
        });
        QVERIFY(!results.contains(false));
    }

    void padding_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("tail");
        // With four symbols per three bytes, one byte leaves two pads, two bytes one pad and three
        // none; four bytes start a second group that again needs two.
        QTest::newRow("one byte") << QByteArray("a") << "{{";
        QTest::newRow("two bytes") << QByteArray("ab") << "{";
        QTest::newRow("three bytes") << QByteArray("abc") << "";
        QTest::newRow("four bytes") << QByteArray("abcd") << "{{";
    }
    void padding()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QString, tail);
        const QString encoded = encodedBytes(plain);
        // (n + 2) / 3 * 4 rounds up to whole groups: one byte gives 3 / 3 * 4 = 4 symbols, and
        // four bytes give 6 / 3 * 4 = 8.
        QCOMPARE(encoded.size(), (plain.size() + 2) / 3 * 4);
        QVERIFY2(encoded.endsWith(tail) && encoded.count(QLatin1Char('{')) == tail.size(),
                 qPrintable(encoded));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("one") << QStringLiteral("a");
        QTest::newRow("two") << QStringLiteral("ab");
        QTest::newRow("three") << QStringLiteral("abc");
        QTest::newRow("host") << QStringLiteral("127.0.0.1");
        QTest::newRow("path with format") << QStringLiteral("/page/noticeList?loginId=%1&pageNo=%2");
        QTest::newRow("korean") << QStringLiteral("요양보호사 한글 경로");
        QTest::newRow("outside the BMP") << QStringLiteral("emoji \U0001F600");
        QTest::newRow("leading BOM kept") << QStringLiteral("\uFEFFx");
        // The length is given, so the NUL is kept as a character instead of ending the text.
        QTest::newRow("NUL inside") << QString::fromUtf8("a\0b", 3);
        QTest::newRow("every ASCII byte") << [] {
            QString s;
            for (int c = 1; c < 128; ++c)
                s += QChar(c);
            return s;
        }();
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString encoded = encodeHiddenString(plain);
        QCOMPARE(decodeHiddenString(encoded), std::optional<QString>(plain));
        // The same text with white space and pads between every symbol must decode to the same
        // string.
        QCOMPARE(decodeHiddenString(scatter(encoded)), std::optional<QString>(plain));
    }

    void decode_data()
    {
        const QString abc = encodeHiddenString(QStringLiteral("abc"));
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("plain");
        // A null input is refused, while an empty one decodes to an empty, non-null string.
        QTest::newRow("null input") << QString() << false << QString();
        QTest::newRow("empty input") << QStringLiteral("") << true << QStringLiteral("");
        QTest::newRow("only blanks and pads") << QStringLiteral(" {{\n\t{") << true << QStringLiteral("");
        QTest::newRow("pad inside a group")
            << abc.left(1) + QStringLiteral("{{") + abc.mid(1) << true << QStringLiteral("abc");
        // A final group may stop without pads: two symbols still yield one byte, and three yield
        // two.
        QTest::newRow("2-symbol group, no pads")
            << encodeHiddenString(QStringLiteral("a")).left(2) << true << QStringLiteral("a");
        QTest::newRow("3-symbol group, no pad")
            << encodeHiddenString(QStringLiteral("ab")).left(3) << true << QStringLiteral("ab");
        // A single symbol cannot make a whole byte, so it fails whether it stands alone or after a
        // complete group.
        QTest::newRow("lone symbol") << abc.left(1) << false << QString();
        QTest::newRow("lone symbol after a group") << abc + abc.left(1) << false << QString();
        // "+" and "=" are not symbols of this encoding, and either one fails the whole decode.
        QTest::newRow("standard Base64 symbol +") << abc.left(3) + QStringLiteral("+") << false << QString();
        QTest::newRow("equals sign") << abc.left(2) + QStringLiteral("==") << false << QString();
        QTest::newRow("closing brace") << abc + QStringLiteral("}") << false << QString();
        QTest::newRow("DEL") << abc + QChar(0x7f) << false << QString();
        QTest::newRow("NUL") << abc + QChar(0) << false << QString();
        QTest::newRow("Latin-1 letter (bytes > 127)") << abc + QStringLiteral("é") << false << QString();
        QTest::newRow("Korean letter") << QStringLiteral("가") + abc << false << QString();
        // These rows encode raw bytes that are not valid UTF-8: a stray byte, a cut-off sequence,
        // an overlong form and an encoded surrogate. Each must make the string decoder fail.
        QTest::newRow("invalid UTF-8 byte") << encodedBytes("\xff") << false << QString();
        QTest::newRow("truncated UTF-8") << encodedBytes("ok\xe2\x82") << false << QString();
        QTest::newRow("overlong UTF-8") << encodedBytes("\xc0\xaf") << false << QString();
        QTest::newRow("UTF-8 surrogate") << encodedBytes("\xed\xa0\x80") << false << QString();
    }
    void decode()
    {
        QFETCH(QString, encoded);
        QFETCH(bool, valid);
        QFETCH(QString, plain);
        const std::optional<QString> decoded = decodeHiddenString(encoded);
        QCOMPARE(decoded.has_value(), valid);
        if (valid) {
            QCOMPARE(*decoded, plain);
            QVERIFY(!decoded->isNull());
        }
    }

    void bytesAbove127FailOnTheByteLevel()
    {
        for (int byte = 128; byte < 256; ++byte) {
            // Three symbols from the host's encoded form, then one byte from 128 to 255, go
            // straight to the byte decoder, which must fail each time.
            const QByteArray input = QByteArray("yQJ") + char(byte);
            QVERIFY2(!decodeHiddenData(input), qPrintable(QString::number(byte)));
        }
    }

    void concatenatedEncodingsDoNotJoin()
    {
        // The groups run on across the pads of the first text.
        const QString both =
            encodeHiddenString(QStringLiteral("a")) + encodeHiddenString(QStringLiteral("b"));
        // Only asserts that the result is not "ab"; the decode may fail or give other text.
        QVERIFY(decodeHiddenString(both) != std::optional<QString>(QStringLiteral("ab")));
    }

    void nullEncodesToNull()
    {
        // Null and empty stay distinct: a null input encodes to a null string, and an empty one to
        // a non-null empty string.
        QVERIFY(encodeHiddenString(QString()).isNull());
        QVERIFY(!encodeHiddenString(QStringLiteral("")).isNull());
    }
};

QTEST_GUILESS_MAIN(TestHiddenString)
#include "tst_hidden_string.moc"
