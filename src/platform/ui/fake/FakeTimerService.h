#pragma once
// Repeating timers driven by hand: tick() runs one round of every active timer, so no test waits
// real seconds. Destroying a timer stops it.
#include "platform/ui/TimerService.h"

#include <functional>
#include <memory>
#include <vector>

namespace hc::ui {

class FakeTimerService : public TimerService
{
public:
    std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                   std::function<void()> tick) override;

    // One tick of every active timer, in the order they were started. A tick may stop or start
    // timers; timers started during a round first tick in the next round.
    void tick();
    void tick(int rounds);
    int activeCount() const;
    int startedCount() const { return m_started; }

private:
    struct State
    {
        std::function<void()> fn;
        double interval = 1.0;
        bool active = true;
    };
    class Timer;
    std::vector<std::weak_ptr<State>> m_states;
    int m_started = 0;
};

} // namespace hc::ui
