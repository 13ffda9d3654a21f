#pragma once
// The on-screen keyboard for tests: shown and hidden by hand.
#include "platform/ui/KeyboardService.h"

namespace hc::ui {

class FakeKeyboardService : public KeyboardService
{
    Q_OBJECT
public:
    using KeyboardService::KeyboardService;
    void show(int height = kDefaultHeight) { announceShown(height); }
    void hide() { announceHidden(); }
};

} // namespace hc::ui
