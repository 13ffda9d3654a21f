#pragma once
// Collects the platform log lines (category "hc.platform") written while it lives, from every
// thread; every message also goes on to the handler that was installed before. One capture at a
// time.
#include "runner/LogCapture.h"

class PlatformLogCapture : public hc::test::LogCapture
{
public:
    PlatformLogCapture() : LogCapture("hc.platform", Forward::All) {}
};
