/*
 * Backs each timer returned by QtTimerService with a QTimer that the timer object owns, so
 * destroying the timer also destroys the QTimer and its connection.
 */
#include "platform/ui/TimerService.h"

#include <QTimer>

#include <cmath>

namespace hc::ui {

namespace {
class QtRepeatingTimer : public RepeatingTimer
{
public:
    QtRepeatingTimer(double seconds, std::function<void()> tick)
    {
        // A non-finite, zero or negative interval becomes 1000 ms. For example, 0.25 s gives 250
        // ms. The 2e9 ms cap keeps the rounded value within int range.
        const double ms = std::isfinite(seconds) && seconds > 0 ? seconds * 1000.0 : 1000.0;
        m_timer.setInterval(static_cast<int>(std::lround(std::min(ms, 2.0e9))));
        m_timer.setTimerType(Qt::PreciseTimer);
        // m_timer is the connection context, so tick never runs after the timer is gone.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

std::unique_ptr<RepeatingTimer> QtTimerService::startRepeating(double intervalSeconds,
                                                               std::function<void()> tick)
{
    return std::make_unique<QtRepeatingTimer>(intervalSeconds, std::move(tick));
}

} // namespace hc::ui
