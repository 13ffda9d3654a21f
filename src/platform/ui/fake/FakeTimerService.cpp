/*
 * A hand-driven clock for tests that keeps repeating timers and one-shot delayed calls with due
 * times in whole milliseconds. tick() fires every active timer once, ignoring time. advance()
 * moves the clock and fires due items one by one in due-time order, with ties broken by a sequence
 * number. Each timer handle owns a State of which the service keeps only a weak pointer, so
 * stopping or destroying the handle deactivates it, and dead entries are pruned after each pass.
 * On destruction the service unregisters itself as MainLoop's delay clock when it is the current
 * one.
 */
#include "platform/ui/fake/FakeTimerService.h"

#include <algorithm>
#include <cmath>

namespace hc::ui {

namespace {
// Whole milliseconds on the fake's clock; at least 1 for an interval, so a timer cannot tick
// twice at one time.
long long toMilliseconds(double seconds, long long least)
{
    // Non-finite, zero or negative seconds give least; 0.25 s gives 250, and 0.0004 s rounds to 0,
    // which an interval raises to 1.
    if (!std::isfinite(seconds) || seconds <= 0)
        return least;
    return std::max(least, static_cast<long long>(std::llround(seconds * 1000.0)));
}
} // namespace

class FakeTimerService::Timer : public RepeatingTimer
{
public:
    explicit Timer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Marks the state inactive, so a tick() round still holding the state skips it.
    ~Timer() override { m_state->active = false; }
    void stop() override { m_state->active = false; }
    bool isActive() const override { return m_state->active; }

private:
    std::shared_ptr<State> m_state;
};

FakeTimerService::~FakeTimerService()
{
    if (MainLoop::delayClock() == this)
        MainLoop::setDelayClock(nullptr);
}

std::unique_ptr<RepeatingTimer> FakeTimerService::startRepeating(double intervalSeconds,
                                                                 std::function<void()> tick)
{
    auto state = std::make_shared<State>();
    state->fn = std::move(tick);
    state->interval = intervalSeconds;
    // First due one interval from now: at 1000 ms, a 0.5 s timer is due at 1500.
    state->dueMs = m_nowMs + toMilliseconds(intervalSeconds, 1);
    // The sequence number orders items due in the same millisecond by when they were scheduled or
    // last fired.
    state->order = ++m_order;
    m_states.push_back(state);
    ++m_started;
    return std::make_unique<Timer>(state);
}

void FakeTimerService::schedule(double seconds, std::function<void()> fn, const QObject* context)
{
    Delayed delayed;
    delayed.fn = std::move(fn);
    delayed.context = const_cast<QObject*>(context);
    // A call given a context is dropped if its context tests null when due; a call without a
    // context always runs.
    delayed.hasContext = context != nullptr;
    // A delay of zero is due at the current time, so it runs on the next advance, even advance(0).
    delayed.dueMs = m_nowMs + toMilliseconds(seconds, 0);
    delayed.order = ++m_order;
    m_delayed.push_back(std::move(delayed));
}

void FakeTimerService::tick()
{
    // Snapshot first, since ticks may start or stop timers; a timer started during the round waits
    // for the next tick.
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
    // Drops expired and stopped entries.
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

void FakeTimerService::advance(double seconds)
{
    // The end is fixed once, and items scheduled while advancing also fire when due by it.
    const long long end = m_nowMs + toMilliseconds(seconds, 0);
    for (;;) {
        // The first thing due by the end: a timer's tick or a delayed call.
        std::shared_ptr<State> timer;
        auto delayed = m_delayed.end();
        // Starts past the end, so when nothing is due the loop stops.
        long long dueMs = end + 1;
        unsigned long long order = 0;
        auto earlier = [&](long long due, unsigned long long o) {
            return due < dueMs || (due == dueMs && o < order);
        };
        for (const auto& weak : m_states) {
            if (auto state = weak.lock(); state && state->active && earlier(state->dueMs, state->order)) {
                timer = state;
                dueMs = state->dueMs;
                order = state->order;
            }
        }
        for (auto it = m_delayed.begin(); it != m_delayed.end(); ++it) {
            if (earlier(it->dueMs, it->order)) {
                // A delayed call due earlier, or in the same millisecond with a smaller number,
                // replaces the timer candidate.
                timer.reset();
                delayed = it;
                dueMs = it->dueMs;
                order = it->order;
            }
        }
        if (dueMs > end)
            break;
        // The clock jumps to the item's due time before it runs, so the item sees that time.
        m_nowMs = dueMs;
        if (timer) {
            // Rescheduled before running: a 0.1 s timer advanced by 0.35 s fires at 100, 200 and
            // 300 ms, and its new number places it after items already due then.
            timer->dueMs += toMilliseconds(timer->interval, 1);
            timer->order = ++m_order;
            auto fn = timer->fn; // the tick may destroy its own timer
            if (fn)
                fn();
            continue;
        }
        // Taken out and erased before it runs, so the call can schedule more without breaking the
        // loop's iterators.
        Delayed call = std::move(*delayed);
        m_delayed.erase(delayed);
        if (call.fn && (!call.hasContext || call.context))
            call.fn();
    }
    // The clock ends exactly at the end time, even when nothing was due.
    m_nowMs = end;
    std::erase_if(m_states, [](const std::weak_ptr<State>& weak) {
        auto state = weak.lock();
        return !state || !state->active;
    });
}

int FakeTimerService::activeCount() const
{
    // Counts only timers whose state still exists and is active.
    int count = 0;
    for (const auto& weak : m_states) {
        if (auto state = weak.lock(); state && state->active)
            ++count;
    }
    return count;
}

} // namespace hc::ui
