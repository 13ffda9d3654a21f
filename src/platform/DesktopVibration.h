#pragma once
// Desktop vibration: the desktop cannot vibrate, so a vibration is a log line ("vibration (none on
// the desktop)" in the platform category) and ends at once: the completion runs on the next turn
// of the main thread's event loop. Needs a QCoreApplication.
#include "platform/Vibration.h"

namespace hc {

class DesktopVibration : public Vibration
{
public:
    void vibrate(std::function<void()> completion = {}) override;
};

} // namespace hc
