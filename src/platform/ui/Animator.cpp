/*
 * Collects steps, each a guarded target widget with a getter, a setter and an end value. start()
 * runs the steps as one QParallelAnimationGroup of QVariantAnimations that share the duration and
 * the easing curve. Targets are held through QPointer, so a widget destroyed before start() is
 * skipped, and one destroyed later is no longer set. The completion is always passed to
 * MainLoop::next, never run inline.
 */
#include "platform/ui/Animator.h"

#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QParallelAnimationGroup>
#include <QVariantAnimation>

namespace hc::ui {

// The seconds go through TimeScale only in start().
Animation::Animation(double seconds) : m_seconds(seconds) {}

Animation& Animation::alpha(QWidget* view, qreal to)
{
    m_steps.push_back({view, [](QWidget* w) { return QVariant(hc::ui::alpha(w)); },
                       [](QWidget* w, const QVariant& v) { setAlpha(w, v.toReal()); }, QVariant(to)});
    return *this;
}

Animation& Animation::scale(QWidget* view, qreal to)
{
    m_steps.push_back({view, [](QWidget* w) { return QVariant(hc::ui::scale(w)); },
                       [](QWidget* w, const QVariant& v) { setScale(w, v.toReal()); }, QVariant(to)});
    return *this;
}

Animation& Animation::position(QWidget* view, const QPoint& to)
{
    m_steps.push_back({view, [](QWidget* w) { return QVariant(w->pos()); },
                       [](QWidget* w, const QVariant& v) { w->move(v.toPoint()); }, QVariant(to)});
    return *this;
}

Animation& Animation::geometry(QWidget* view, const QRect& to)
{
    m_steps.push_back({view, [](QWidget* w) { return QVariant(w->geometry()); },
                       [](QWidget* w, const QVariant& v) { w->setGeometry(v.toRect()); }, QVariant(to)});
    return *this;
}

Animation& Animation::backgroundColor(View* view, const QColor& to)
{
    // The casts back to View hold only because this step is added with a View*.
    m_steps.push_back(
        {view, [](QWidget* w) { return QVariant(static_cast<View*>(w)->backgroundColor()); },
         [](QWidget* w, const QVariant& v) { static_cast<View*>(w)->setBackgroundColor(v.value<QColor>()); },
         QVariant(to)});
    return *this;
}

Animation& Animation::easing(const QEasingCurve& curve)
{
    m_curve = curve;
    return *this;
}

void Animation::start(std::function<void()> completion)
{
    // A scaled duration of zero or less, or no QCoreApplication to own the group, sets every end
    // value at once.
    const int ms = TimeScale::milliseconds(m_seconds);
    if (ms <= 0 || !QCoreApplication::instance()) {
        for (const Step& step : m_steps) {
            if (step.target)
                step.set(step.target, step.to);
        }
        if (completion)
            MainLoop::next(std::move(completion));
        return;
    }
    // The group belongs to the application, not to a view, so that the completion runs even when
    // a target view is destroyed before the end.
    auto* group = new QParallelAnimationGroup(QCoreApplication::instance());
    for (const Step& step : m_steps) {
        if (!step.target)
            continue;
        auto* animation = new QVariantAnimation(group);
        animation->setDuration(ms);
        animation->setEasingCurve(m_curve);
        // The start value is read when start() runs, not when the step was added.
        animation->setStartValue(step.get(step.target));
        animation->setEndValue(step.to);
        QPointer<QWidget> target = step.target;
        auto set = step.set;
        // The connection's context is the group, so the connection goes away with the group.
        QObject::connect(animation, &QVariantAnimation::valueChanged, group,
                         [target, set](const QVariant& value) {
                             if (target)
                                 set(target, value);
                         });
        group->addAnimation(animation);
    }
    // When every target is gone there is nothing to animate, and the completion is scheduled
    // directly.
    if (group->animationCount() == 0) {
        delete group;
        if (completion)
            MainLoop::next(std::move(completion));
        return;
    }
    QObject::connect(group, &QAbstractAnimation::finished, group, [completion = std::move(completion)] {
        if (completion)
            MainLoop::next(completion);
    });
    // DeleteWhenStopped frees the group, and the animations it owns, once it stops.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace hc::ui
