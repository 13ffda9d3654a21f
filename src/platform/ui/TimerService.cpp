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
        const double ms = std::isfinite(seconds) && seconds > 0 ? seconds * 1000.0 : 1000.0;
        m_timer.setInterval(static_cast<int>(std::lround(std::min(ms, 2.0e9))));
        m_timer.setTimerType(Qt::PreciseTimer);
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

class FakeTimerService::Timer : public RepeatingTimer
{
public:
    explicit Timer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~Timer() override { m_state->active = false; }
    void stop() override { m_state->active = false; }
    bool isActive() const override { return m_state->active; }

private:
    std::shared_ptr<State> m_state;
};

std::unique_ptr<RepeatingTimer> FakeTimerService::startRepeating(double intervalSeconds,
                                                                 std::function<void()> tick)
{
    auto state = std::make_shared<State>();
    state->fn = std::move(tick);
    state->interval = intervalSeconds;
    m_states.push_back(state);
    ++m_started;
    return std::make_unique<Timer>(state);
}

void FakeTimerService::tick()
{
    std::vector<std::shared_ptr<State>> round;
    for (const auto& weak : m_states) {
        if (auto state = weak.lock(); state && state->active)
            round.push_back(state);
    }
    for (const auto& state : round) {
        if (!state->active)
            continue;        // stopped by an earlier tick of this round
        auto fn = state->fn; // the tick may destroy its own timer
        if (fn)
            fn();
    }
    std::erase_if(m_states, [](const std::weak_ptr<State>& weak) {
        auto state = weak.lock();
        return !state || !state->active;
    });
}

void FakeTimerService::tick(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        tick();
}

int FakeTimerService::activeCount() const
{
    int count = 0;
    for (const auto& weak : m_states) {
        if (auto state = weak.lock(); state && state->active)
            ++count;
    }
    return count;
}

} // namespace hc::ui
