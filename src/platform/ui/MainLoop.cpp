#include "platform/ui/MainLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace hc::ui {

namespace {
std::atomic<double> g_factor{1.0};
}

double TimeScale::factor()
{
    return g_factor.load();
}

void TimeScale::setFactor(double factor)
{
    g_factor.store(std::isfinite(factor) && factor > 0 ? factor : 0.0);
}

int TimeScale::milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double ms = seconds * 1000.0 * factor();
    return ms >= 2.0e9 ? 2000000000 : static_cast<int>(std::lround(ms));
}

namespace MainLoop {

void after(double seconds, std::function<void()> fn, const QObject* context)
{
    if (!fn)
        return;
    QObject* receiver = context ? const_cast<QObject*>(context) : QCoreApplication::instance();
    if (!receiver)
        return;
    QTimer::singleShot(TimeScale::milliseconds(seconds), receiver, std::move(fn));
}

void next(std::function<void()> fn, const QObject* context)
{
    after(0, std::move(fn), context);
}

} // namespace MainLoop
} // namespace hc::ui
