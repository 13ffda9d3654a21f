/*
 * Shrinks the label's font one size at a time until the title fits the contents width, then elides
 * what still overflows; painting uses both results.
 */
#include "ui/TitleLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace hc {

QFont TitleLabel::fittedFont() const
{
    QFont fitted = font();
    const int width = contentsRect().width();
    const bool pixels = fitted.pixelSize() > 0;
    // Keeps the font's own unit: a pixel-sized font shrinks in pixels and a point-sized one in
    // whole points, so 17.5 pt starts at 18.
    int size = pixels ? fitted.pixelSize() : qRound(fitted.pointSizeF());
    while (size > kMinimumPixelSize && QFontMetrics(fitted).horizontalAdvance(text()) > width) {
        --size;
        pixels ? fitted.setPixelSize(size) : fitted.setPointSize(size);
    }
    return fitted;
}

QString TitleLabel::shownText() const
{
    // Elides with the fitted font, so only text still too wide at the smallest size loses its end.
    return QFontMetrics(fittedFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TitleLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setFont(fittedFont());
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace hc
