#pragma once
// Delayed calls on the main thread and the one time scale of the screens.
//
// Every animation duration and every delay of the screens goes through TimeScale. Tests set it to
// 0: delays and animations then take no time, but their completions still run asynchronously, on
// a later turn of the event loop, in the order they were scheduled.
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

namespace MainLoop {
// Runs fn after the scaled delay on the main thread. With a context, the call is dropped when the
// context has been destroyed by then.
void after(double seconds, std::function<void()> fn, const QObject* context = nullptr);
// Runs fn on the next turn of the event loop (after events already queued).
void next(std::function<void()> fn, const QObject* context = nullptr);
} // namespace MainLoop

} // namespace hc::ui
