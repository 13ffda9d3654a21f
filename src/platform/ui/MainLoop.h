#pragma once
// Delayed calls on the main thread and the one time scale of the screens.
//
// Every animation duration and every delay of the screens goes through TimeScale. Tests set it to
// 0: delays and animations then take no time, but their completions still run asynchronously, on
// a later turn of the event loop, in the order they were scheduled. A test that reads a delay itself
// puts the delayed calls on a clock it drives by hand (MainLoop::setDelayClock).
#include <QObject>

#include <functional>

namespace hc::ui {

class TimeScale
{
public:
    static double factor();
    static void setFactor(double factor); // 1 = real time, 0 = instant (tests)
    // The scaled duration in milliseconds, never negative.
    static int milliseconds(double seconds);
};

// A clock that delayed calls wait on instead of the event loop's timers (tests drive one by hand,
// fake/FakeTimerService.h).
class DelayClock
{
public:
    virtual ~DelayClock() = default;
    // Runs fn on the main thread once seconds have passed on this clock; with a context, the call
    // is dropped when the context has been destroyed by then.
    virtual void schedule(double seconds, std::function<void()> fn, const QObject* context) = 0;
};

namespace MainLoop {
// Runs fn after the scaled delay on the main thread. With a context, the call is dropped when the
// context has been destroyed by then.
void after(double seconds, std::function<void()> fn, const QObject* context = nullptr);
// Runs fn on the next turn of the event loop (after events already queued).
void next(std::function<void()> fn, const QObject* context = nullptr);
// While a clock is set, after() with a positive delay puts the call on it with the delay as given
// (the time scale does not apply); next() and delays of 0 stay on the event loop. Null (the
// default): the event loop's timers. Main thread only; the clock must stay alive while it is set.
void setDelayClock(DelayClock* clock);
DelayClock* delayClock();
} // namespace MainLoop

} // namespace hc::ui
