#pragma once
// Repeating timers driven by hand: tick() runs one round of every active timer, so no test waits
// real seconds. Destroying a timer stops it.
//
// The fake also keeps a clock of its own that only advance() moves: a timer then ticks once for
// every whole interval that has passed since it started (or last ticked on this clock), and the
// delayed calls of MainLoop::after() run when they fall due once a test has set this fake as the
// delay clock (MainLoop::setDelayClock). So a test reads a duration exactly, e.g. nothing at
// 4.999 s and the end at 5 s. tick() leaves the clock alone.
#include "platform/ui/MainLoop.h"
#include "platform/ui/TimerService.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace hc::ui {

class FakeTimerService : public TimerService, public DelayClock
{
public:
    // No longer the delay clock when it was.
    ~FakeTimerService() override;

    std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                   std::function<void()> tick) override;
    void schedule(double seconds, std::function<void()> fn, const QObject* context) override;

    // One tick of every active timer, in the order they were started. A tick may stop or start
    // timers; timers started during a round first tick in the next round.
    void tick();
    void tick(int rounds);
    // Moves the clock on by seconds (whole milliseconds) and runs what falls due on the way, in
    // the order it falls due (at the same time: in the order it was started or scheduled),
    // including what those calls start or schedule within the same span.
    void advance(double seconds);
    double now() const { return static_cast<double>(m_nowMs) / 1000.0; }
    int activeCount() const;
    int startedCount() const { return m_started; }
    int delayedCount() const { return static_cast<int>(m_delayed.size()); }

private:
    struct State
    {
        std::function<void()> fn;
        double interval = 1.0;
        bool active = true;
        long long dueMs = 0; // on the fake's clock
        unsigned long long order = 0;
    };
    struct Delayed
    {
        std::function<void()> fn;
        QPointer<QObject> context;
        bool hasContext = false;
        long long dueMs = 0;
        unsigned long long order = 0;
    };
    class Timer;
    std::vector<std::weak_ptr<State>> m_states;
    std::vector<Delayed> m_delayed;
    int m_started = 0;
    long long m_nowMs = 0;
    unsigned long long m_order = 0;
};

} // namespace hc::ui
