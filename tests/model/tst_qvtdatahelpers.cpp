/*
 * Runs the data helpers and the RGB565 image helpers through table-driven Qt Test cases. Each
 * _data slot fills named columns that QFETCH reads back in the slot of the same name without the
 * suffix. Base64 decoding is checked from a QString and again from its UTF-8 bytes, so both paths
 * must agree, and encoder output is fed back into the decoder. The RGB565 cases pin the two-byte
 * word layout with known colours, check that reader and writer invert each other over every 16-bit
 * word, and check that bad sizes give a null image. OptionalBytes separates a refused input (empty
 * optional) from an empty result.
 */
#include "model/QVTDataHelpers.h"
#include "model/QVTImageHelpers.h"
#include "support/OptionalMetaTypes.h"

#include <QtTest>

namespace {
// Builds a 1 x 1 ARGB32 image, so RGB565Data returns exactly one two-byte word for
// rgb565KnownColours to compare.
QImage onePixel(const QColor& color)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, color);
    return image;
}
} // namespace

class TestDataHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Padding '=' ends decoding at once, so later groups are ignored. Characters outside the
    // alphabet, including '-' and '_', are skipped. An unfinished group without '=' is dropped,
    // while with '=' two sextets give one byte ("TW=" -> "M") and one sextet gives nothing ("T="
    // -> "").
    void base64Decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalBytes>("bytes");
        QTest::newRow("one group") << "TWFu" << OptionalBytes("Man");
        QTest::newRow("three values then =") << "TWE=" << OptionalBytes("Ma");
        QTest::newRow("two values then ==") << "TQ==" << OptionalBytes("M");
        QTest::newRow("two values then one =") << "TW=" << OptionalBytes("M");
        QTest::newRow("one value then =") << "T=" << OptionalBytes("");
        // Skipped whitespace does not reset a group: " TW\nFu" still forms TWFu, and "TW E=" gives
        // Ma.
        QTest::newRow("blanks and line feeds skipped") << " TW\nFu\r\n\tTW E= " << OptionalBytes("ManMa");
        QTest::newRow("other signs skipped") << "T-W_F.u*" << OptionalBytes("Man");
        QTest::newRow("starts with =") << "=TWFu" << OptionalBytes("");
        QTest::newRow("stops at first =") << "TWFuTWE=TWFu" << OptionalBytes("ManMa");
        QTest::newRow("leftover values dropped") << "TWFuTWE" << OptionalBytes("Man");
        QTest::newRow("single leftover value") << "TWFuT" << OptionalBytes("Man");
        QTest::newRow("high bits") << "////" << OptionalBytes("\xff\xff\xff");
        QTest::newRow("zero bytes") << "AAAA" << OptionalBytes(QByteArray(3, '\0'));
        QTest::newRow("control character") << QString::fromLatin1("TW\x7f"
                                                                  "Fu")
                                           << OptionalBytes("Man");
        QTest::newRow("empty") << "" << OptionalBytes("");
        // A character above 0x7F anywhere, even after the '=', gives an empty optional rather than
        // the bytes decoded so far, unlike the skipped-sign rows, which still return a value.
        QTest::newRow("not ASCII") << "TWFu한" << OptionalBytes();
        QTest::newRow("Latin-1 letter") << QString::fromLatin1("TWFu\xe9") << OptionalBytes();
        QTest::newRow("not ASCII after =") << "TQ==한" << OptionalBytes();
    }
    // For the Latin-1 row, toUtf8 turns é into two bytes above 0x7F, so the byte path must refuse
    // it just as the text path does.
    void base64Decoding()
    {
        QFETCH(QString, text);
        QFETCH(OptionalBytes, bytes);
        QCOMPARE(QVTDataHelpers::dataWithBase64EncodedString(text), bytes);
        QCOMPARE(QVTDataHelpers::dataWithBase64EncodedString(text.toUtf8()), bytes);
    }

    // Line length 0 means no breaks. Otherwise a newline follows a group once the current line has
    // reached the length, so with 6 the line grows to 8 before breaking. When the text ends
    // exactly at a break, it ends with a newline.
    void base64Encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << 0 << "";
        QTest::newRow("one byte") << QByteArray("M") << 0 << "TQ==";
        QTest::newRow("two bytes") << QByteArray("Ma") << 0 << "TWE=";
        QTest::newRow("three bytes") << QByteArray("Man") << 0 << "TWFu";
        QTest::newRow("line after every group") << QByteArray("ManMa") << 4 << "TWFu\nTWE=\n";
        QTest::newRow("line once L reached") << QByteArray("ManManMan") << 6 << "TWFuTWFu\nTWFu";
        QTest::newRow("exact line") << QByteArray("ManMan") << 8 << "TWFuTWFu\n";
        QTest::newRow("line longer than text") << QByteArray("Man") << 76 << "TWFu";
    }
    // Every encoded text, line breaks included, must decode back to the original bytes.
    // base64Encoding is compared only on rows with line length 0.
    void base64Encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lineLength);
        QFETCH(QString, text);
        QCOMPARE(QVTDataHelpers::base64EncodingWithLineLength(bytes, lineLength), text);
        if (lineLength == 0)
            QCOMPARE(QVTDataHelpers::base64Encoding(bytes), text);
        QCOMPARE(QVTDataHelpers::dataWithBase64EncodedString(text), OptionalBytes(bytes));
    }

    // Cutting 0, 1 or 2 bytes from 256 gives lengths with remainders 1, 0 and 2 mod 3, which cover
    // the "==", no-padding and "=" endings. Once newlines are removed, the text must match Qt's
    // own toBase64.
    void base64RoundTripOfEveryByte()
    {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        for (const int cut : {0, 1, 2}) {
            const QByteArray data = bytes.left(bytes.size() - cut);
            const QString text = QVTDataHelpers::base64EncodingWithLineLength(data, 64);
            QCOMPARE(QVTDataHelpers::dataWithBase64EncodedString(text), OptionalBytes(data));
            QCOMPARE(QString(text).remove(QLatin1Char('\n')), QString::fromLatin1(data.toBase64()));
        }
    }

    // hexToString and byteToString write lower case, and both stringWithHexBytes forms write upper
    // case. byteToString of 20 bytes returns only the first 16 bytes' worth of hex.
    void hexForms()
    {
        const QByteArray bytes("\x00\xab\xff\x10", 4);
        QCOMPARE(QVTDataHelpers::hexToString(bytes), QStringLiteral("00abff10"));
        QCOMPARE(QVTDataHelpers::stringWithHexBytes1(bytes), QStringLiteral("00ABFF10"));
        QCOMPARE(QVTDataHelpers::stringWithHexBytes2(bytes), QStringLiteral("00ABFF10"));
        QCOMPARE(QVTDataHelpers::byteToString(bytes), QStringLiteral("00abff10"));
        QCOMPARE(QVTDataHelpers::byteToString(bytes.repeated(5)), QStringLiteral("00abff10").repeated(4));
        QCOMPARE(QVTDataHelpers::hexToString(QByteArray()), QString());
    }

    void utf8Text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<OptionalText>("text");
        QTest::newRow("Korean") << QByteArray("홍길동") << OptionalText("홍길동");
        QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf"
                                                            "a")
                                              << OptionalText(u"\uFEFFa"_qs);
        QTest::newRow("invalid byte") << QByteArray("a\xff") << OptionalText();
        QTest::newRow("truncated sequence") << QByteArray("\xed\x95") << OptionalText();
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << OptionalText();
        QTest::newRow("empty") << QByteArray() << OptionalText("");
    }
    void utf8Text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(OptionalText, text);
        QCOMPARE(QVTDataHelpers::toString(bytes), text);
    }

    void prefixAndSuffix_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<bool>("prefix");
        QTest::addColumn<bool>("suffix");
        QTest::newRow("both") << QByteArray("abcab") << QByteArray("ab") << true << true;
        QTest::newRow("prefix only") << QByteArray("abc") << QByteArray("ab") << true << false;
        QTest::newRow("suffix only") << QByteArray("abc") << QByteArray("bc") << false << true;
        QTest::newRow("whole") << QByteArray("abc") << QByteArray("abc") << true << true;
        QTest::newRow("longer than data") << QByteArray("ab") << QByteArray("abc") << false << false;
        QTest::newRow("empty part") << QByteArray("ab") << QByteArray() << false << false;
        QTest::newRow("embedded zero") << QByteArray("\0a\0", 3) << QByteArray("\0a", 2) << true << false;
    }
    void prefixAndSuffix()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, part);
        QFETCH(bool, prefix);
        QFETCH(bool, suffix);
        QCOMPARE(QVTDataHelpers::hasPrefix(data, part), prefix);
        QCOMPARE(QVTDataHelpers::hasSuffix(data, part), suffix);
        QCOMPARE(QVTDataHelpers::hasPrefixBytes(data, part.constData(), part.size()), prefix);
        QCOMPARE(QVTDataHelpers::hasSuffixBytes(data, part.constData(), part.size()), suffix);
        QVERIFY(!QVTDataHelpers::hasPrefixBytes(data, nullptr, 1));
    }

    void rgb565KnownColours_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QByteArray>("word");
        // Words are stored low byte first. Red is 0xF800 (top five bits) and is written 00 f8,
        // green 0x07E0 is written e0 07, and blue 0x001F is written 1f 00.
        QTest::newRow("white") << QColor(255, 255, 255) << QByteArray("\xff\xff");
        QTest::newRow("black") << QColor(0, 0, 0) << QByteArray("\x00\x00", 2);
        QTest::newRow("red") << QColor(255, 0, 0) << QByteArray("\x00\xf8", 2);
        QTest::newRow("green") << QColor(0, 255, 0) << QByteArray("\xe0\x07");
        QTest::newRow("blue") << QColor(0, 0, 255) << QByteArray("\x1f\x00", 2);
        // 128 x 31 / 255 = 15.56 -> 16; 128 x 63 / 255 = 31.62 -> 32.
        QTest::newRow("light blue rounds to nearest") << QColor(128, 128, 255) << QByteArray("\x1f\x84");
        // Premultiplied: half-transparent red stores red 128.
        QTest::newRow("half-transparent red") << QColor(255, 0, 0, 128) << QByteArray("\x00\x80", 2);
    }
    void rgb565KnownColours()
    {
        QFETCH(QColor, color);
        QFETCH(QByteArray, word);
        QCOMPARE(QVTImageHelpers::RGB565Data(onePixel(color)), OptionalBytes(word));
    }

    void rgb565ReadsWhatItWrites()
    {
        // Every 16-bit word survives image -> RGB565 -> image: reader and writer share 5-6-5.
        QByteArray words(65536 * 2, Qt::Uninitialized);
        // Word w is written low byte first, so w = 0x1234 gives bytes 34 12, the order RGB565Data
        // emits.
        for (int w = 0; w < 65536; ++w) {
            words[2 * w] = char(w & 0xff);
            words[2 * w + 1] = char(w >> 8);
        }
        // 256 x 256 gives 65,536 pixels, one for each word, so the data is exactly width x height
        // x 2 bytes.
        const QImage image = QVTImageHelpers::imageFromRGB565(words, 256, 256);
        QCOMPARE(image.size(), QSize(256, 256));
        QCOMPARE(QVTImageHelpers::RGB565Data(image), OptionalBytes(words));
    }

    // Channels of 0 or 255 map to the ends of the 5- and 6-bit ranges and back without loss, so
    // all six pixels must read back equal. Pixel i sits at column i % 3, row i / 3.
    void rgb565RoundTripKeepsPureColours()
    {
        QImage drawing(3, 2, QImage::Format_RGB32);
        const QList<QColor> colours{Qt::white, Qt::black, Qt::red, Qt::green, Qt::blue, QColor(255, 255, 0)};
        for (int i = 0; i < colours.size(); ++i)
            drawing.setPixelColor(i % 3, i / 3, colours[i]);
        const std::optional<QByteArray> pixels = QVTImageHelpers::RGB565Data(drawing);
        QVERIFY(pixels);
        QCOMPARE(pixels->size(), 3 * 2 * 2);
        QCOMPARE(pixels->mid(2, 2), QByteArray("\x00\x00", 2)); // row 0, column 1: black
        const QImage back = QVTImageHelpers::imageFromRGB565(*pixels, 3, 2);
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(back.pixelColor(i % 3, i / 3), colours[i]);
    }

    // Each row must give a null image. Widths or heights of zero or below are refused. Data
    // shorter than width x height x 2 is refused too: 2 x 2 needs 8 bytes, so 7 is short. So are
    // sizes whose product is huge or overflows int.
    void rgb565BadInput_data()
    {
        QTest::addColumn<QByteArray>("pixels");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("zero width") << QByteArray(8, '\0') << 0 << 2;
        QTest::newRow("negative height") << QByteArray(8, '\0') << 2 << -2;
        QTest::newRow("one byte short") << QByteArray(7, '\0') << 2 << 2;
        QTest::newRow("huge size, little data") << QByteArray(8, '\0') << 100000 << 100000;
        QTest::newRow("overflowing size") << QByteArray(8, '\0') << 2147483647 << 2147483647;
    }
    void rgb565BadInput()
    {
        QFETCH(QByteArray, pixels);
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(QVTImageHelpers::imageFromRGB565(pixels, width, height).isNull());
    }

    // A null image gives an empty optional, not an empty byte array.
    void rgb565OfNoImage() { QCOMPARE(QVTImageHelpers::RGB565Data(QImage()), OptionalBytes()); }
};

QTEST_GUILESS_MAIN(TestDataHelpers)
#include "tst_qvtdatahelpers.moc"
