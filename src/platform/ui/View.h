#pragma once
// The basic view pieces of the screen kit: view tags, a plain view that paints its own background
// colour (animatable), border and corner radius, and a per-view alpha and scale.
//
// Coordinates are logical pixels; one point of the layout rules is one logical pixel.
#include <QColor>
#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

namespace hc::ui {

// View tags: an integer per view, 0 when none was given (as every untagged view).
void setTag(QWidget* view, int tag);
int tag(const QWidget* view);

// Depth-first search for the first view with this tag: the view itself first, then each child in
// stacking order (bottom first) with its whole subtree. Hidden views are found too. Searching for
// tag 0 finds the first untagged view, which is rarely what a caller wants.
QWidget* viewWithTag(QWidget* root, int tag);

// Marks a child view to be kept at its parent's full size by kit views (View, Window).
void setFillsParent(QWidget* view, bool fills = true);
bool fillsParent(const QWidget* view);

// Removes a view from its parent and deletes it later (after the current event).
void removeFromSuperview(QWidget* view);

// Alpha and scale of a view and its subtree, as one layer effect. Alpha 1 and scale 1 draw the
// view as usual. Never use on a view that contains web content: effects do not draw over it.
qreal alpha(const QWidget* view);
void setAlpha(QWidget* view, qreal alpha);
qreal scale(const QWidget* view);
void setScale(QWidget* view, qreal scale);

// The effect behind setAlpha / setScale: draws the view at an opacity, scaled around its centre.
class LayerEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    explicit LayerEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;
};

// A plain view: transparent unless given a background colour (which may carry an alpha and can be
// animated), with an optional border and corner radius. Children marked setFillsParent() follow
// its size.
class View : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    explicit View(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_background = Qt::transparent;
    QColor m_borderColor = Qt::black;
    qreal m_borderWidth = 0;
    qreal m_cornerRadius = 0;
};

// The colour of every dimmed backdrop: RGB (18, 22, 33) at the given alpha.
QColor backdropColor(qreal alpha);

} // namespace hc::ui
