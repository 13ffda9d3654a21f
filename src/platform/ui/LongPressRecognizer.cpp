/*
 * Detects long presses on one view. A left press starts a timer from the timer service, and the
 * timer's tick marks the press as held. A left release emits ended() only if the press was held by
 * then. Leaving the view before the time is up, or a hide or enabled change, cancels the press.
 */
#include "platform/ui/LongPressRecognizer.h"

#include "platform/ui/Services.h"
#include "platform/ui/TimerService.h"

#include <QEvent>
#include <QMouseEvent>

namespace hc::ui {

LongPressRecognizer::LongPressRecognizer(QWidget* view) : QObject(view), m_view(view)
{
    if (view)
        view->installEventFilter(this);
}

LongPressRecognizer::~LongPressRecognizer() = default;

void LongPressRecognizer::begin()
{
    cancel();
    QPointer<LongPressRecognizer> self(this);
    // The repeating timer stops itself on its first tick, so it fires once. The QPointer and
    // m_timer checks skip ticks that arrive after the recognizer is destroyed or the press is
    // cancelled.
    m_timer = Services::timers().startRepeating(m_minimum, [self] {
        if (!self || !self->m_timer)
            return;
        self->m_timer->stop();
        self->m_held = true;
    });
}

void LongPressRecognizer::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    // Clearing the flag here means a hide during a held press makes the later release report
    // nothing.
    m_held = false;
}

bool LongPressRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            begin();
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Read before cancel() clears the flag.
            const bool held = m_held;
            cancel();
            if (held)
                Q_EMIT ended();
        }
        break;
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Leaving the view cancels only before the press is held; once held, moving outside still
        // ends in ended() on release.
        if (!m_held && m_timer && !m_view->rect().contains(move->position().toPoint()))
            cancel();
        break;
    }
    case QEvent::Hide:
    case QEvent::EnabledChange:
        cancel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hc::ui
