#pragma once
// View animations with a completion: alpha, scale, position, geometry and the background colour
// of a View, all over one duration that goes through TimeScale.
//
//     Animation(0.3).alpha(popup, 1.0).backgroundColor(backdrop, c).start([] { ... });
//
// Each property animates from its value at start() to the target. The completion runs once the
// animation has finished, also when a target view was destroyed meanwhile, and always on a later
// turn of the event loop (with a scaled duration of 0 the values are set at once and the
// completion runs on the next turn).
#include <QColor>
#include <QEasingCurve>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace hc::ui {

class View;

class Animation
{
public:
    explicit Animation(double seconds);

    Animation& alpha(QWidget* view, qreal to);
    Animation& scale(QWidget* view, qreal to);
    Animation& position(QWidget* view, const QPoint& to);
    Animation& geometry(QWidget* view, const QRect& to);
    Animation& backgroundColor(View* view, const QColor& to);
    Animation& easing(const QEasingCurve& curve);

    void start(std::function<void()> completion = {});

private:
    struct Step
    {
        QPointer<QWidget> target;
        std::function<QVariant(QWidget*)> get;
        std::function<void(QWidget*, const QVariant&)> set;
        QVariant to;
    };
    double m_seconds;
    QEasingCurve m_curve = QEasingCurve::InOutQuad;
    std::vector<Step> m_steps;
};

} // namespace hc::ui
