/*
 * Covers the text helpers of QVTExtensions and the dictionary log formatter, with locale and zone
 * pinned in initTestCase. URL encoding is checked as a round trip with decoding. The urlParsing
 * rows show how an undecodable key or value changes the resulting table. Highlighting returns the
 * plain text plus runs giving start, length, bold and colour, which toHtml turns into escaped
 * markup. Resource lookup reads a file by bare name inside one folder, and the dictionary
 * description writes nested values in an indented brace form.
 */
#include "model/QVTDictionaryDescription.h"
#include "model/QVTExtensions.h"
#include "support/KoreanLocaleAndZone.h"
#include "support/OptionalMetaTypes.h"

#include <QtTest>

using OptionalTable = std::optional<QMap<QString, QString>>;
using Table = QMap<QString, QString>;
// Registers the optional table and Run types so that QTest columns and QFETCH can carry them.
Q_DECLARE_METATYPE(OptionalTable)
Q_DECLARE_METATYPE(QVTHighlightedText::Run)

namespace {
using Run = QVTHighlightedText::Run;
// Plain runs are expected in black and highlighted runs in this red, which toHtml writes as
// #fb1e1e.
const QColor kBlack(0, 0, 0);
const QColor kRed(251, 30, 30);
} // namespace

class TestTextHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testsupport::pinKoreanLocaleAndZone(); }

    // Only ASCII letters, digits and - . _ ~ stay as written. Every other character, the blank
    // included, becomes %XX in upper-case hex over its UTF-8 bytes, so each Korean syllable takes
    // three escapes.
    void urlEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("reserved signs and blank")
            << "!*'\"();:@&=+$,/?%#[] "
            << "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20";
        QTest::newRow("unreserved stay") << "AZaz09-._~"
                                         << "AZaz09-._~";
        QTest::newRow("other ASCII") << "<>\\^`{|}"
                                     << "%3C%3E%5C%5E%60%7B%7C%7D";
        QTest::newRow("Korean as UTF-8") << "홍 길동"
                                         << "%ED%99%8D%20%EA%B8%B8%EB%8F%99";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Each encoded row is decoded back, so encoding must be reversible for every input listed.
    void urlEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(QVTExtensions::urlEncodedString(text), encoded);
        QCOMPARE(QVTExtensions::urlDecodedString(encoded), OptionalText(text));
    }

    // '+' stays literal rather than becoming a blank, lower-case hex is accepted, and characters
    // that are already non-ASCII pass through. A '%' without two hex digits, or escaped bytes that
    // are not valid UTF-8 (an encoded surrogate included), gives an empty optional instead of
    // partial text.
    void urlDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalText>("decoded");
        QTest::newRow("plus stays") << "a+b" << OptionalText("a+b");
        QTest::newRow("lower-case hex") << "%ed%95%9c" << OptionalText("한");
        QTest::newRow("mixed literal and escapes") << "한%21a" << OptionalText("한!a");
        QTest::newRow("lone percent") << "100%" << OptionalText();
        QTest::newRow("one hex digit") << "%2" << OptionalText();
        QTest::newRow("not hex") << "%zz" << OptionalText();
        QTest::newRow("invalid UTF-8") << "%FF" << OptionalText();
        QTest::newRow("truncated UTF-8") << "%ED%95" << OptionalText();
        QTest::newRow("encoded surrogate") << "%ED%A0%80" << OptionalText();
        QTest::newRow("empty") << "" << OptionalText("");
    }
    void urlDecoding()
    {
        QFETCH(QString, text);
        QFETCH(OptionalText, decoded);
        QCOMPARE(QVTExtensions::urlDecodedString(text), decoded);
    }

    // The query starts after the first "://?" if there is one, otherwise after the first "://".
    // Nothing after it, or neither marker, gives an empty optional. Pieces split on '&' and then
    // at their first '='. A piece without '=' maps to an empty value, and a repeated key keeps the
    // later value.
    void urlParsing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<OptionalTable>("table");
        QTest::newRow("two pairs, second escaped")
            << "vemo://?result=Y&msg=%ED%99%8D%20%EA%B8%B8%EB%8F%99"
            << OptionalTable(Table{{"result", "Y"}, {"msg", "홍 길동"}});
        QTest::newRow("after :// when no ://?") << "app://host?x=1" << OptionalTable(Table{{"host?x", "1"}});
        QTest::newRow("://? preferred to an earlier ://")
            << "a://b://?k=v" << OptionalTable(Table{{"k", "v"}});
        QTest::newRow("ends after ://") << "vemo://" << OptionalTable();
        QTest::newRow("ends after ://?") << "vemo://?" << OptionalTable();
        QTest::newRow("no ://") << "result=Y" << OptionalTable();
        QTest::newRow("later key wins") << "a://?k=1&k=2" << OptionalTable(Table{{"k", "2"}});
        QTest::newRow("piece without =") << "a://?flag&x=" << OptionalTable(Table{{"flag", ""}, {"x", ""}});
        QTest::newRow("split at first =") << "a://?a=b=c" << OptionalTable(Table{{"a", "b=c"}});
        // "&" splits into two empty pieces, both giving the empty key, so the table holds one
        // entry.
        QTest::newRow("empty pieces") << "a://?&" << OptionalTable(Table{{"", ""}});
        // A value that fails to decode removes its key, even when an earlier piece had set it. A
        // key that fails to decode drops only its own piece.
        QTest::newRow("bad value removes key") << "a://?k=1&k=%zz" << OptionalTable(Table{});
        QTest::newRow("bad key skipped") << "a://?%zz=1&b=2" << OptionalTable(Table{{"b", "2"}});
        QTest::newRow("escaped key") << "a://?%ED%82%A4=v" << OptionalTable(Table{{"키", "v"}});
    }
    void urlParsing()
    {
        QFETCH(QString, url);
        QFETCH(OptionalTable, table);
        QCOMPARE(QVTExtensions::urlParsing(url), table);
    }

    // Each digest is 32 lower-case hex characters. The rows include the empty string and a
    // non-ASCII character.
    void md5_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("fox") << "The quick brown fox jumps over the lazy dog"
                             << "9e107d9d372bb6826bd81d3542a419d6";
        QTest::newRow("Korean as UTF-8") << "한"
                                         << "f7ad7dea32e2e9f801a2e8472e4089a5";
    }
    void md5()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(QVTExtensions::MD5Hash(text), digest);
    }

    // Characters are read two at a time as a hex number, and its low byte is kept. An unreadable
    // pair gives 0, reading stops at the first non-hex character inside a pair ("1g" -> 01), and a
    // leading blank or minus sign is accepted ("-1" -> ff). An odd last character is ignored.
    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pairs") << "0aFF7f" << QByteArray("\x0a\xff\x7f", 3);
        QTest::newRow("odd last ignored") << "abc" << QByteArray("\xab", 1);
        QTest::newRow("not hex reads 0") << "zz12" << QByteArray("\x00\x12", 2);
        QTest::newRow("stops at non-hex") << "1g" << QByteArray("\x01", 1);
        QTest::newRow("leading blank") << " f" << QByteArray("\x0f", 1);
        QTest::newRow("negative keeps low byte") << "-1" << QByteArray("\xff", 1);
        QTest::newRow("non-ASCII") << "한1" << QByteArray("\x00", 1);
        QTest::newRow("empty") << "" << QByteArray();
    }
    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QVTExtensions::toHexByte(text), bytes);
    }

    // Commas are removed. When a unit is given and found, the text is cut at its first occurrence.
    // A unit that is absent or empty leaves everything but the commas.
    void exceptCommaAndUnit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalText>("unit");
        QTest::addColumn<QString>("number");
        QTest::newRow("no unit") << "1,234,567" << OptionalText() << "1234567";
        QTest::newRow("unit") << "1,234원" << OptionalText("원") << "1234";
        QTest::newRow("first unit") << "1,234원,5원" << OptionalText("원") << "1234";
        QTest::newRow("unit missing") << "1,234" << OptionalText(" MB") << "1234";
        QTest::newRow("empty unit") << "1,2" << OptionalText("") << "12";
    }
    void exceptCommaAndUnit()
    {
        QFETCH(QString, text);
        QFETCH(OptionalText, unit);
        QFETCH(QString, number);
        QCOMPARE(QVTExtensions::stringByExceptCommaAndUnit(text, unit), number);
    }

    // Runs must cover the whole text in order with no gaps. Only the first occurrence of each word
    // is highlighted, and highlighted ranges that overlap merge into one bold red run. A missing
    // or empty word leaves one black run over the whole text.
    void highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QList<Run>>("runs");
        const Run plain{0, 0, false, 16, kBlack};
        auto runOf = [](const Run& base, qsizetype start, qsizetype length, bool bold) {
            Run run = base;
            run.start = start;
            run.length = length;
            run.bold = bold;
            run.color = bold ? kRed : kBlack;
            return run;
        };
        // Lengths count UTF-16 units: the word is 3, and the 7 units after it stay plain even
        // though the word appears again.
        QTest::newRow("first occurrence only")
            << "홍길동 님, 홍길동"
            << "홍길동" << QString() << QList<Run>{runOf(plain, 0, 3, true), runOf(plain, 3, 7, false)};
        QTest::newRow("two words") << "오늘 09:00 시작, 10:00 종료"
                                   << "09:00"
                                   << "10:00"
                                   << QList<Run>{runOf(plain, 0, 3, false), runOf(plain, 3, 5, true),
                                                 runOf(plain, 8, 5, false), runOf(plain, 13, 5, true),
                                                 runOf(plain, 18, 3, false)};
        // "bcd" covers 1 to 3 and "cde" covers 2 to 4, so the merged bold run starts at 1 with
        // length 4.
        QTest::newRow("overlapping words merge")
            << "abcdef"
            << "bcd"
            << "cde"
            << QList<Run>{runOf(plain, 0, 1, false), runOf(plain, 1, 4, true), runOf(plain, 5, 1, false)};
        QTest::newRow("missing word") << "abc"
                                      << "x" << QString() << QList<Run>{runOf(plain, 0, 3, false)};
        QTest::newRow("empty word") << "abc"
                                    << "" << QString() << QList<Run>{runOf(plain, 0, 3, false)};
    }
    // A null second word selects the one-word form. styled.text must equal the input, so
    // highlighting adds only runs.
    void highlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QList<Run>, runs);
        const QVTHighlightedText styled = second.isNull()
                                              ? QVTExtensions::makeAttStringWithRed(text, first)
                                              : QVTExtensions::makeAttStringWithRed(text, first, second);
        QCOMPARE(styled.text, text);
        QCOMPARE(styled.runs, runs);
    }

    // The text's own markup must be escaped, so "<b>" appears as &lt;b&gt; and no literal <b> is
    // emitted. The highlighted letter is wrapped in a span with the red colour.
    void highlightHtmlEscapesText()
    {
        const QString html =
            QVTExtensions::makeAttStringWithRed(QStringLiteral("<b>a</b>&x"), QStringLiteral("a")).toHtml();
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;")));
        QVERIFY(html.contains(QStringLiteral("color:#fb1e1e;\">a</span>")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
    }

    // Reads a UTF-8 file that sits directly in the given folder. Invalid UTF-8 or a missing file
    // gives an empty optional. So does any name containing a path separator, any "." or ".."
    // reference, and the empty name, even sub/inner.txt, which exists.
    void resourceFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto write = [&](const QString& name, const QByteArray& content) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        write(QStringLiteral("terms.txt"), QByteArray("약관 본문"));
        write(QStringLiteral("bad.txt"), QByteArray("\xff\xfe"));
        QCOMPARE(QVTExtensions::stringWithResourceFileName(QStringLiteral("terms.txt"), folder.path()),
                 OptionalText("약관 본문"));
        QCOMPARE(QVTExtensions::stringWithResourceFileName(QStringLiteral("bad.txt"), folder.path()),
                 OptionalText());
        QCOMPARE(QVTExtensions::stringWithResourceFileName(QStringLiteral("missing.txt"), folder.path()),
                 OptionalText());
        QDir(folder.path()).mkdir(QStringLiteral("sub"));
        write(QStringLiteral("sub/inner.txt"), QByteArray("x"));
        for (const char* name : {"sub/inner.txt", "../terms.txt", "..", ".", ""})
            QCOMPARE(QVTExtensions::stringWithResourceFileName(QString::fromLatin1(name), folder.path()),
                     OptionalText());
    }

    // Entries keep the ordered dictionary's insertion order and are indented four spaces past the
    // braces at the given level. Strings are not quoted, so the embedded quotes stay as written.
    // true prints as 1, lists as (a, b), and an empty QVariant as <null>. A nested dictionary is
    // written as its own brace block after "= ", then ';' on a new line.
    void dictionaryLogText()
    {
        QVTOrderedDictionary inner{{QStringLiteral("b"), 2}};
        const QVTOrderedDictionary dictionary{
            {QStringLiteral("이름"), QStringLiteral("홍길동 \"님\"")},
            {QStringLiteral("count"), 3},
            {QStringLiteral("ok"), true},
            {QStringLiteral("list"), QVariantList{1, QStringLiteral("둘")}},
            {QStringLiteral("nested"), QVariant::fromValue(inner)},
            {QStringLiteral("none"), QVariant()},
        };
        QCOMPARE(QVTDictionaryDescription::descriptionWithLocale(dictionary, 1),
                 QStringLiteral("    {\n"
                                "        이름 = 홍길동 \"님\";\n"
                                "        count = 3;\n"
                                "        ok = 1;\n"
                                "        list = (1, 둘);\n"
                                "        nested =     {\n"
                                "        b = 2;\n"
                                "    }\n"
                                ";\n"
                                "        none = <null>;\n"
                                "    }\n"));
        // A QVariantMap comes out in key order, a before z, and with no level given its braces
        // start at column 0 and its entries are indented four spaces.
        QCOMPARE(QVTDictionaryDescription::descriptionWithLocale(
                     QVariantMap{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("x")}}),
                 QStringLiteral("{\n    a = x;\n    z = 1;\n}\n"));
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_qvttexthelpers.moc"
