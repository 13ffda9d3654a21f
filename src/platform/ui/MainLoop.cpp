/*
 * Keeps one process-wide time factor and one optional delay clock in atomics, and sends each
 * delayed call either to that clock or to a Qt single-shot timer. after() uses the clock only for
 * a finite positive delay, and next() is after() with zero delay.
 */
#include "platform/ui/MainLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace hc::ui {

namespace {
std::atomic<double> g_factor{1.0};
std::atomic<DelayClock*> g_delayClock{nullptr};
} // namespace

double TimeScale::factor()
{
    return g_factor.load();
}

void TimeScale::setFactor(double factor)
{
    // NaN, infinity, zero and negative factors all store 0, which makes every scaled delay 0 ms.
    g_factor.store(std::isfinite(factor) && factor > 0 ? factor : 0.0);
}

int TimeScale::milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double ms = seconds * 1000.0 * factor();
    // Capped at two billion ms so the cast stays inside int; e.g. 1.5 s at factor 1 gives 1500.
    return ms >= 2.0e9 ? 2000000000 : static_cast<int>(std::lround(ms));
}

namespace MainLoop {

void after(double seconds, std::function<void()> fn, const QObject* context)
{
    if (!fn)
        return;
    DelayClock* clock = g_delayClock.load();
    // The clock gets the unscaled seconds.
    if (clock && std::isfinite(seconds) && seconds > 0) {
        clock->schedule(seconds, std::move(fn), context);
        return;
    }
    // Without a context the application object receives the timer; if none exists, the call is
    // dropped.
    QObject* receiver = context ? const_cast<QObject*>(context) : QCoreApplication::instance();
    if (!receiver)
        return;
    QTimer::singleShot(TimeScale::milliseconds(seconds), receiver, std::move(fn));
}

void next(std::function<void()> fn, const QObject* context)
{
    after(0, std::move(fn), context);
}

void setDelayClock(DelayClock* clock)
{
    g_delayClock.store(clock);
}

DelayClock* delayClock()
{
    return g_delayClock.load();
}

} // namespace MainLoop
} // namespace hc::ui
