/*
 * Named images are drawn in code on first request and kept in a process-wide cache keyed by name.
 * named() returns a cached pixmap when there is one. Otherwise it asks generate(), which maps each
 * known name to a small painter. Only non-null results are cached, so an unknown name is tried
 * again on every call. registerImage stores a given pixmap under a name and replaces any cached
 * one.
 */
#include "platform/ui/Images.h"

#include "platform/ui/Fonts.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

namespace hc::ui {

namespace {
QHash<QString, QPixmap>& cache()
{
    // A function-local static, so the cache is built on first use.
    static QHash<QString, QPixmap> images;
    return images;
}

QPixmap spinnerFrame(int frame) // frame 1..13
{
    QPixmap pixmap(42, 42);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(21, 21);
    constexpr int kDots = 13;
    for (int i = 0; i < kDots; ++i) {
        // Dots behind the newest one fade. At frame 1, dot 0 has age 0 (opaque) and dot 1 has age
        // 12 (alpha 1/13). Each following frame moves the newest dot one place clockwise.
        const int age = (frame - 1 - i + kDots) % kDots; // 0 = the newest dot
        QColor c(199, 81, 16);
        c.setAlphaF(static_cast<float>(1.0 - age / double(kDots)));
        // Dot 0 sits at the top (−90°), on a circle of radius 15 around the centre of the 42 px
        // square.
        const double angle = 2 * M_PI * i / kDots - M_PI / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(15 * std::cos(angle), 15 * std::sin(angle)), 3.2, 3.2);
    }
    return pixmap;
}

QPixmap mark(bool on)
{
    QPixmap pixmap(17, 17);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(142, 18, 14), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 1, 15, 15));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(142, 18, 14));
        p.drawEllipse(QRectF(4.5, 4.5, 8, 8));
    }
    return pixmap;
}

QPixmap titleImage()
{
    QPixmap pixmap(150, 30);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(199, 81, 16));
    p.setFont(boldSystemFont(18));
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("재가요양"));
    return pixmap;
}

QPixmap solid(const QColor& color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

QPixmap generate(const QString& name)
{
    static const QRegularExpression spinner(QStringLiteral("^progressbar_(\\d\\d)$"));
    if (const auto m = spinner.match(name); m.hasMatch()) {
        const int frame = m.captured(1).toInt();
        // The pattern needs two digits, so "progressbar_1" falls through to a null pixmap;
        // "progressbar_00" and "progressbar_14" match but are out of range.
        return frame >= 1 && frame <= 13 ? spinnerFrame(frame) : QPixmap();
    }
    if (name == QLatin1String("btn_01"))
        return mark(false);
    if (name == QLatin1String("btn_01_on"))
        return mark(true);
    if (name == QLatin1String("ios_top_02"))
        return titleImage();
    if (name == QLatin1String("ios_btn_num_empty.png"))
        return solid(QColor(80, 76, 72), QSize(10, 10));
    return QPixmap();
}
} // namespace

QPixmap Images::named(const QString& name)
{
    auto it = cache().find(name);
    if (it != cache().end())
        return *it;
    QPixmap pixmap = generate(name);
    if (!pixmap.isNull())
        cache().insert(name, pixmap);
    return pixmap;
}

void Images::registerImage(const QString& name, const QPixmap& pixmap)
{
    // Replaces any image already cached or generated under that name.
    cache().insert(name, pixmap);
}

} // namespace hc::ui
