#include "platform/ui/FaceButton.h"

#include <QProxyStyle>
#include <QStyleOption>
#include <QtTest>

using namespace hc::ui;

namespace {
// Records the palette cache key of every push button it draws.
class KeyRecordingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_PushButton)
            keys.append(option->palette.cacheKey());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QList<qint64> keys;
};

// The button drawn alone in a fresh parent of the given size.
QImage picture(QPushButton* button)
{
    button->resize(335, 60);
    return button->grab().toImage();
}
} // namespace

class TestFaceButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A face looks as the style draws a button whose palette has that button colour (white when
    // it can be pressed, grey when not).
    void looksAsAButtonOfThatColour_data()
    {
        QTest::addColumn<QColor>("face");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("grey, disabled") << QColor(QStringLiteral("gray")) << false;
        QTest::newRow("red") << QColor(142, 18, 14) << true;
    }
    void looksAsAButtonOfThatColour()
    {
        QFETCH(QColor, face);
        QFETCH(bool, enabled);
        FaceButton faced(QStringLiteral("방문요양"));
        faced.setEnabled(enabled);
        faced.setFace(face);
        QCOMPARE(faced.face(), face);
        QCOMPARE(faced.palette().color(QPalette::Button), face);

        QPushButton plain(QStringLiteral("방문요양"));
        plain.setEnabled(enabled);
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Button, face);
        palette.setColor(QPalette::Window, face);
        plain.setPalette(palette);
        QCOMPARE(picture(&faced), picture(&plain));
    }

    // Buttons of one face paint with one palette, screen after screen and paint after paint; a
    // button without a face paints as any push button.
    void buttonsOfOneFaceShareTheirPalette()
    {
        KeyRecordingStyle style;
        const auto paintKey = [&style](QPushButton& button) {
            button.setStyle(&style);
            style.keys.clear();
            picture(&button);
            picture(&button);
            button.setStyle(nullptr);
            return style.keys;
        };
        QList<qint64> white;
        for (int screen = 0; screen < 3; ++screen) {
            FaceButton button(QStringLiteral("a"));
            button.setFace(Qt::white);
            white += paintKey(button);
        }
        QCOMPARE(white.size(), 6);
        QCOMPARE(QSet<qint64>(white.begin(), white.end()).size(), 1);

        FaceButton grey(QStringLiteral("b"));
        grey.setFace(QColor(QStringLiteral("gray")));
        const QList<qint64> greyKeys = paintKey(grey);
        QCOMPARE(greyKeys.size(), 2);
        QVERIFY(greyKeys.first() != white.first());

        FaceButton none(QStringLiteral("c"));
        QVERIFY(!none.face().isValid());
        const QList<qint64> noneKeys = paintKey(none);
        QCOMPARE(noneKeys.size(), 2);
        QCOMPARE(noneKeys.first(), none.palette().cacheKey());
    }
};

QTEST_MAIN(TestFaceButton)
#include "tst_face_button.moc"
