#include "platform/ui/fake/FakeTimerService.h"

namespace hc::ui {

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
