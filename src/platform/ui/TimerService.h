#pragma once
// Repeating timers of the app (the 1-second countdowns). The desktop service uses QTimer; tests
// drive timers by hand (fake/FakeTimerService.h), so no test waits real seconds. Destroying a
// timer stops it.
#include <functional>
#include <memory>
#include <vector>

namespace hc::ui {

class RepeatingTimer
{
public:
    virtual ~RepeatingTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class TimerService
{
public:
    virtual ~TimerService() = default;
    // Calls tick every interval seconds on the main thread until stopped or destroyed.
    virtual std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                           std::function<void()> tick) = 0;
};

class QtTimerService : public TimerService
{
public:
    std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds,
                                                   std::function<void()> tick) override;
};

} // namespace hc::ui
