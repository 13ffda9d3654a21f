#pragma once
// One-shot timers of the push client: connect, write and read timeouts and the delayed end of an
// exchange. Injectable, so that no test waits the real seconds: tests install a fake that fires
// the timers by hand (StaticManager::setTimers).
//
// Contract: after() calls fn once, on the thread that called after(), when the delay has passed,
// unless the returned handle has been destroyed before (destroying it cancels the call; a handle
// may be destroyed from inside its own fn). label names the timer for tests ("connect", "write",
// "read", "end"); implementations may ignore it.
#include <chrono>
#include <functional>
#include <memory>

namespace hc::push {

class PushTimer
{
public:
    virtual ~PushTimer() = default;
};

class PushTimers
{
public:
    virtual ~PushTimers() = default;
    [[nodiscard]] virtual std::unique_ptr<PushTimer> after(std::chrono::milliseconds delay, const char* label,
                                                           std::function<void()> fn) = 0;
};

// QTimer on the calling thread's event loop.
class QtPushTimers : public PushTimers
{
public:
    std::unique_ptr<PushTimer> after(std::chrono::milliseconds delay, const char* label,
                                     std::function<void()> fn) override;
};

} // namespace hc::push
