#pragma once
// Collects the messages of the category "hc.ui" (the screens' log) while it lives; every other
// message goes on to the handler that was installed before.
#include "runner/LogCapture.h"

namespace hc::test {

class UiLogCapture : public LogCapture
{
public:
    UiLogCapture() : LogCapture("hc.ui") {}
};

} // namespace hc::test
