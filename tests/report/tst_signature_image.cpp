// The signature drawing and its image text: a table of drawings (none, a tap, light, dense, on
// areas of several shapes) checked for the image text's invariants (square, upright, Base64 of a
// JPEG, under the server's 2000-character limit, "+" escaped), the RGB565 round trip of the stroke
// colours, and the shrink rule at its boundary, for a drawing just over the limit and one far over.
#include "report/SignatureImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtTest>

using namespace hc;

struct Stroke
{
    QList<QPointF> points; // one point: a tap
};
Q_DECLARE_METATYPE(Stroke)

namespace {

SignatureCanvas draw(const QSize& area, const QList<Stroke>& strokes)
{
    SignatureCanvas canvas;
    for (const Stroke& s : strokes) {
        canvas.touchBegan(area, s.points.first());
        for (qsizetype i = 1; i < s.points.size(); ++i)
            canvas.touchMoved(area, s.points.at(i));
        canvas.touchEnded(area);
    }
    return canvas;
}

QList<Stroke> zigzags(const QSize& area, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<Stroke> strokes;
    for (int i = 0; i < count; ++i) {
        Stroke s;
        for (int p = 0; p < 12; ++p)
            s.points << QPointF(random.bounded(area.width()), random.bounded(area.height()));
        strokes << s;
    }
    return strokes;
}

// The longest Base64 text the server takes is 1999 characters: written out here, so that a changed
// limit in the code shows.
constexpr int kServerLimit = 2000;
const QSize kArea(320, 200);

// One pass by hand: the square of the given side as a lowest-quality JPEG, in Base64.
QByteArray jpegBase64(const QImage& drawing, int side)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(0);
    if (!writer.write(SignatureImageText::squareImage(drawing, side)))
        return QByteArray();
    return jpeg.toBase64();
}

int blueish(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 150 && c.red() < 150;
        }
    return n;
}
} // namespace

class TestSignatureImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(SignatureImageText::jpegWriterAvailable()); }

    void untouchedHasNoText()
    {
        const SignatureCanvas canvas;
        QVERIFY(!canvas.hasImage());
        const auto result = SignatureImageText::fromImage(canvas.image());
        QCOMPARE(result.status, SignatureImageText::Status::NoImage);
        QCOMPARE(result.text, QString());
    }

    void invariants_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QList<Stroke>>("strokes");
        QTest::addColumn<bool>("staysFull"); // blank or very light drawings keep side 150
        const QSize wide(320, 200), tall(180, 400), tiny(0, 0);
        QTest::newRow("touched, nothing drawn")
            << wide << QList<Stroke>{{{QPointF(5, 5), QPointF(5, 5)}}} << true;
        QTest::newRow("a tap") << wide << QList<Stroke>{{{QPointF(40, 30)}}} << true;
        QTest::newRow("a tap on an empty area") << tiny << QList<Stroke>{{{QPointF(0, 0)}}} << true;
        QTest::newRow("one line") << wide << QList<Stroke>{{{QPointF(10, 10), QPointF(300, 180)}}} << true;
        QTest::newRow("light, tall area") << tall << zigzags(tall, 2, 7) << false;
        QTest::newRow("20 strokes") << wide << zigzags(wide, 20, 11) << false;
        QTest::newRow("300 strokes") << wide << zigzags(wide, 300, 13) << false;
    }
    void invariants()
    {
        QFETCH(QSize, area);
        QFETCH(QList<Stroke>, strokes);
        QFETCH(bool, staysFull);
        const SignatureCanvas canvas = draw(area, strokes);
        QVERIFY(canvas.hasImage());
        QCOMPARE(canvas.image().size(), area.expandedTo(QSize(1, 1)));

        const auto result = SignatureImageText::fromImage(canvas.image());
        QCOMPARE(result.status, SignatureImageText::Status::Ok);
        QVERIFY(!result.text.contains(QLatin1Char('+')));
        QString base64 = result.text;
        base64.replace(QStringLiteral("%2B"), QStringLiteral("+"));
        QVERIFY(base64.size() < kServerLimit);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$")).match(base64).hasMatch());
        const QByteArray jpeg = QByteArray::fromBase64(base64.toLatin1());
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage decoded = SignatureImageText::decode(result.text);
        QCOMPARE(decoded.size(), QSize(result.side, result.side));
        QVERIFY(result.side >= SignatureImageText::kFloorSide && result.side <= SignatureImageText::kSide);
        QCOMPARE((SignatureImageText::kSide - result.side) % SignatureImageText::kStep, 0);
        if (staysFull)
            QCOMPARE(result.side, SignatureImageText::kSide);
    }

    void tapLeavesDotAndStaysUpright()
    {
        // A tap in the top-left corner of a wide area: blue at the top-left of the square.
        const QSize area(300, 100);
        const SignatureCanvas canvas = draw(area, {{{QPointF(3, 3)}}});
        QVERIFY(blueish(canvas.image()) > 0);
        const QImage square = SignatureImageText::squareImage(canvas.image(), 150);
        QVERIFY(blueish(square.copy(0, 0, 20, 20)) > 0);
        QCOMPARE(blueish(square.copy(0, 130, 150, 20)), 0);
    }

    void clearRemovesTheDrawing()
    {
        SignatureCanvas canvas = draw(QSize(100, 100), {{{QPointF(3, 3), QPointF(50, 50)}}});
        canvas.clear();
        QVERIFY(!canvas.hasImage());
        canvas.touchBegan(QSize(100, 100), QPointF(1, 1));
        QCOMPARE(blueish(canvas.image()), 0); // a fresh white bitmap
    }

    void strokeColoursSurviveRgb565()
    {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        image.setPixelColor(0, 0, QColor(0, 0, 255));
        image.setPixelColor(9, 9, QColor(0, 0, 255));
        const QImage square = SignatureImageText::squareImage(image, 10);
        QCOMPARE(square.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(square.pixelColor(0, 0), QColor(0, 0, 255));
    }

    void shrinksFromTheOriginalUntilUnderTheLimit_data()
    {
        QTest::addColumn<QList<Stroke>>("strokes");
        // Two strokes: the first pass is over the limit by a few hundred characters, so a limit
        // raised by as much would send it unshrunk.
        QTest::newRow("just over at full size") << zigzags(kArea, 2, 11);
        // Many thin crossing strokes: several passes are too long.
        QTest::newRow("far over at full size") << zigzags(kArea, 20, 11);
    }
    void shrinksFromTheOriginalUntilUnderTheLimit()
    {
        // Each later pass starts again from the original and is 5 pixels smaller; the accepted one
        // is the first under the limit the server takes.
        QFETCH(QList<Stroke>, strokes);
        const QImage drawing = draw(kArea, strokes).image();
        QVERIFY2(jpegBase64(drawing, SignatureImageText::kSide).size() >= kServerLimit,
                 "the drawing must be over the limit at full size");
        const auto result = SignatureImageText::fromImage(drawing);
        QCOMPARE(result.status, SignatureImageText::Status::Ok);
        QVERIFY(result.side < SignatureImageText::kSide);
        QString base64 = result.text;
        base64.replace(QStringLiteral("%2B"), QStringLiteral("+"));
        QVERIFY(base64.size() < kServerLimit);
        QCOMPARE(base64.toLatin1(), jpegBase64(drawing, result.side));
        // The pass one step larger was at the limit or over it.
        QVERIFY(jpegBase64(drawing, result.side + SignatureImageText::kStep).size() >= kServerLimit);
    }

    void decodeIgnoresForeignCharacters()
    {
        const auto result = SignatureImageText::fromImage(draw(QSize(50, 50), {{{QPointF(3, 3)}}}).image());
        QString noisy = result.text;
        noisy.insert(10, QStringLiteral(" \n*"));
        QVERIFY(!SignatureImageText::decode(noisy).isNull());
        QVERIFY(SignatureImageText::decode(QStringLiteral("not an image")).isNull());
        QVERIFY(SignatureImageText::decode(QString()).isNull());
    }
};

QTEST_MAIN(TestSignatureImage)
#include "tst_signature_image.moc"
