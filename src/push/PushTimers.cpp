/*
 * Qt version of PushTimers: each after() returns a handle owning a single-shot precise QTimer that
 * calls fn when it fires. Destroying the handle destroys its QTimer, so a cancelled timer never
 * calls fn.
 */
#include "push/PushTimers.h"

#include <QTimer>

namespace hc::push {
namespace {

class QtTimer : public PushTimer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fn) : m_fn(std::move(fn))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // fn may destroy this handle: run a copy.
            const std::function<void()> fn = m_fn;
            fn();
        });
        m_timer.start(delay);
    }

private:
    QTimer m_timer;
    std::function<void()> m_fn;
};

} // namespace

std::unique_ptr<PushTimer> QtPushTimers::after(std::chrono::milliseconds delay, const char*,
                                               std::function<void()> fn)
{
    return std::make_unique<QtTimer>(delay, std::move(fn));
}

} // namespace hc::push
