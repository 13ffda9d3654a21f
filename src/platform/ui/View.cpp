/*
 * Stores tags and the fill flag as dynamic properties, so these helpers work on any QWidget and
 * not only on View. Alpha and scale share one LayerEffect, installed as the widget's graphics
 * effect the first time either is set; both getters report 1 when no LayerEffect is installed.
 * View paints its own rounded background and border, and on resize gives each direct child marked
 * with the fill flag its full rect.
 */
#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace hc::ui {

namespace {
constexpr const char* kTagProperty = "hcTag";
constexpr const char* kFillsProperty = "hcFillsParent";

LayerEffect* layerOf(const QWidget* view)
{
    // qobject_cast yields null when the installed effect is of another class, so alpha() and
    // scale() report 1 in that case.
    return view ? qobject_cast<LayerEffect*>(view->graphicsEffect()) : nullptr;
}

LayerEffect* ensureLayer(QWidget* view)
{
    if (auto* effect = layerOf(view))
        return effect;
    auto* effect = new LayerEffect(view);
    view->setGraphicsEffect(effect); // takes ownership, replaces any other effect
    return effect;
}
} // namespace

void setTag(QWidget* view, int tag)
{
    if (view)
        view->setProperty(kTagProperty, tag);
}

int tag(const QWidget* view)
{
    // An unset property converts to 0, which is why untagged views report tag 0.
    return view ? view->property(kTagProperty).toInt() : 0;
}

QWidget* viewWithTag(QWidget* root, int wanted)
{
    if (!root)
        return nullptr;
    if (tag(root) == wanted)
        return root;
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Children that are top-level windows are skipped, together with their whole subtree.
        if (!widget || widget->isWindow())
            continue;
        if (QWidget* found = viewWithTag(widget, wanted))
            return found;
    }
    return nullptr;
}

void setFillsParent(QWidget* view, bool fills)
{
    if (!view)
        return;
    view->setProperty(kFillsProperty, fills);
    // The parent's size is applied at once. Later parent resizes are followed only where the
    // parent's resizeEvent applies the flag, as View's does. Clearing the flag leaves the current
    // geometry unchanged.
    if (fills && view->parentWidget())
        view->setGeometry(view->parentWidget()->rect());
}

bool fillsParent(const QWidget* view)
{
    return view && view->property(kFillsProperty).toBool();
}

void removeFromSuperview(QWidget* view)
{
    if (!view)
        return;
    // Hiding first makes the view disappear now, even though deleteLater frees it only after
    // control returns to the event loop.
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

qreal alpha(const QWidget* view)
{
    const LayerEffect* effect = layerOf(view);
    return effect ? effect->opacity() : 1.0;
}

void setAlpha(QWidget* view, qreal value)
{
    if (view)
        ensureLayer(view)->setOpacity(value);
}

qreal scale(const QWidget* view)
{
    const LayerEffect* effect = layerOf(view);
    return effect ? effect->scale() : 1.0;
}

void setScale(QWidget* view, qreal value)
{
    if (view)
        ensureLayer(view)->setScale(value);
}

void LayerEffect::setOpacity(qreal opacity)
{
    // Opacity is clamped to 0..1, and setting a value equal to the current one does nothing.
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void LayerEffect::setScale(qreal scale)
{
    // A negative scale becomes 0, which draw() skips entirely.
    scale = qMax(0.0, scale);
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    // The effect's bounding rect depends on m_scale through boundingRectFor, so Qt must be told to
    // query it again.
    updateBoundingRect();
    update();
}

QRectF LayerEffect::boundingRectFor(const QRectF& rect) const
{
    // Example: a 100 x 40 source at scale 1.5 becomes 150 x 60 around the same centre, reaching 25
    // further on the left and right and 10 further above and below.
    if (m_scale <= 1.0)
        return rect;
    const QPointF centre = rect.center();
    const QSizeF size = rect.size() * m_scale;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void LayerEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0.0 || m_scale <= 0.0)
        return;
    // At full opacity and scale 1, the source is drawn directly without being rendered to a
    // pixmap.
    if (qFuzzyCompare(m_opacity, 1.0) && qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    // Scaling is done around the centre of the source's bounding rect, and the pixmap keeps its
    // own offset.
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

View::View(QWidget* parent) : QWidget(parent) {}

void View::setBackgroundColor(const QColor& color)
{
    if (m_background == color)
        return;
    m_background = color;
    update();
}

void View::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void View::setBorderWidth(qreal width)
{
    m_borderWidth = qMax(0.0, width);
    update();
}

void View::setCornerRadius(qreal radius)
{
    m_cornerRadius = qMax(0.0, radius);
    update();
}

void View::paintEvent(QPaintEvent*)
{
    // A fully transparent background with no border paints nothing at all.
    if (m_background.alpha() == 0 && m_borderWidth <= 0)
        return;
    QPainter painter(this);
    // Antialiasing is turned on only when the corners are rounded.
    painter.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    // Inset by half the border width so the stroke stays inside the widget. For example, a width
    // of 2 insets the box by 1 on every side.
    const qreal inset = m_borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    if (m_background.alpha() > 0)
        painter.fillPath(path, m_background);
    if (m_borderWidth > 0) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.drawPath(path);
    }
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Only direct children are resized here.
        if (widget && !widget->isWindow() && fillsParent(widget))
            widget->setGeometry(rect());
    }
}

QColor backdropColor(qreal alpha)
{
    QColor color(18, 22, 33);
    // Alpha is clamped to 0..1 before it is stored.
    color.setAlphaF(static_cast<float>(qBound(0.0, alpha, 1.0)));
    return color;
}

} // namespace hc::ui
