#pragma once
// Collects the lines written to the model log (category "hc.model") while it lives; every other
// message goes on to the handler that was installed before. One capture at a time.
#include "runner/LogCapture.h"

class RecordLogCapture : public hc::test::LogCapture
{
public:
    RecordLogCapture() : LogCapture("hc.model") {}
};
