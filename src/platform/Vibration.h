#pragma once
// The phone's vibration (the system sound that vibrates).
//
// Contract: vibrate() is called on the main thread and returns at once. The completion, when given,
// runs on the main thread once the vibration has ended, on a later turn of the event loop (never
// inside vibrate()). Repeating a vibration after a pause is the caller's business.
#include <functional>

namespace hc {

class Vibration
{
public:
    virtual ~Vibration() = default;
    virtual void vibrate(std::function<void()> completion = {}) = 0;
};

} // namespace hc
