/*
 * Groups view helpers: corner masks, borders set on a kit View directly or on other widgets
 * through a rebuilt style sheet rule, a recorded scroll-to-top flag, rounded buttons and solid
 * images.
 */
#include "ui/ViewExtensions.h"

#include "platform/ui/View.h"

#include <QAbstractScrollArea>
#include <QPainterPath>
#include <QRegion>

namespace hc {

namespace ViewExtensions {

void makeRoundCorners(QWidget* view, int corners, qreal radius)
{
    if (!view || view->width() <= 0 || view->height() <= 0)
        return;
    const QRectF box(view->rect());
    // The radius is clamped to half the shorter side: a 100 x 40 view asked for 30 gets 20, and a
    // negative radius gets 0.
    const qreal r = qBound(0.0, radius, qMin(box.width(), box.height()) / 2);
    QPainterPath path;
    // Winding fill lets the squaring rectangles added below merge with the rounded shape instead
    // of punching holes where they overlap.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(box, r, r);
    // Square off the corners that stay sharp.
    if (!(corners & TopLeft))
        path.addRect(QRectF(box.left(), box.top(), r, r));
    if (!(corners & TopRight))
        path.addRect(QRectF(box.right() - r, box.top(), r, r));
    if (!(corners & BottomLeft))
        path.addRect(QRectF(box.left(), box.bottom() - r, r, r));
    if (!(corners & BottomRight))
        path.addRect(QRectF(box.right() - r, box.bottom() - r, r, r));
    // A widget mask is a region, so the merged path is simplified and flattened into an integer
    // polygon.
    view->setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
}

namespace {
void applyStyle(QWidget* view)
{
    const QColor color = view->property("hcBorderColor").value<QColor>();
    const qreal width = view->property("hcBorderWidth").toReal();
    const qreal radius = view->property("hcCornerRadius").toReal();
    QString base = view->property("hcBaseStyle").toString();
    // The widget's own style sheet is saved on the first call, so every later call rebuilds from
    // it rather than stacking border rules.
    if (!view->property("hcBaseStyle").isValid()) {
        base = view->styleSheet();
        view->setProperty("hcBaseStyle", base);
    }
    // The rule is scoped to the widget's class name; an unset colour draws black, and an unset
    // width or radius reads as 0.
    view->setStyleSheet(base +
                        QStringLiteral(" %1 { border: %2px solid %3; border-radius: %4px; }")
                            .arg(QString::fromLatin1(view->metaObject()->className()))
                            .arg(width)
                            .arg(color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("black"))
                            .arg(radius));
}
} // namespace

void setBorderColor(QWidget* view, const QColor& color)
{
    // A kit View takes the value itself; any other widget keeps it as a property so applyStyle can
    // combine all three on each call.
    if (auto* v = qobject_cast<ui::View*>(view)) {
        v->setBorderColor(color);
    } else if (view) {
        view->setProperty("hcBorderColor", color);
        applyStyle(view);
    }
}

void setBorderWidth(QWidget* view, qreal width)
{
    if (auto* v = qobject_cast<ui::View*>(view)) {
        v->setBorderWidth(width);
    } else if (view) {
        view->setProperty("hcBorderWidth", width);
        applyStyle(view);
    }
}

void setCornerRadius(QWidget* view, qreal radius)
{
    if (auto* v = qobject_cast<ui::View*>(view)) {
        v->setCornerRadius(radius);
    } else if (view) {
        view->setProperty("hcCornerRadius", radius);
        applyStyle(view);
    }
}

void disableScrollsToTopPropertyOnMeAndAllSubviews(QWidget* view)
{
    if (!view)
        return;
    if (qobject_cast<QAbstractScrollArea*>(view))
        view->setProperty("hcScrollsToTop", false);
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        disableScrollsToTopPropertyOnMeAndAllSubviews(child);
}

void enableScrollsToTop(QWidget* view)
{
    if (!view)
        return;
    // Unlike the disabling walk, only the direct children are flagged, not the view itself or
    // deeper descendants.
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QAbstractScrollArea*>(child))
            child->setProperty("hcScrollsToTop", true);
    }
}

} // namespace ViewExtensions

namespace RoundButtonCorner {
void roundTheCorner(qreal radius, const QList<QPushButton*>& buttons)
{
    for (QPushButton* button : buttons) {
        if (!button)
            continue;
        button->setStyleSheet(
            button->styleSheet() +
            QStringLiteral(" QPushButton { border-radius: %1px; padding: 10px; }").arg(radius));
        // The icon fits the size less 10 on each side: a 60 x 44 button allows at most 40 x 24; a
        // button under 20 wide or high keeps its icon size.
        const QSize room = button->size() - QSize(20, 20);
        if (!button->icon().isNull() && room.isValid())
            button->setIconSize(button->icon().actualSize(room));
    }
}
} // namespace RoundButtonCorner

namespace SampleUtils {
QPixmap imageFromColor(const QColor& color)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(color);
    return pixmap;
}
} // namespace SampleUtils

} // namespace hc
