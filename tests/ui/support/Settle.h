#pragma once
// Runs the event loop until the queued calls of the screen kit (completions, delayed calls and
// deferred deletions) have run. Tests run with the time scale at 0, so nothing waits real time.
#include <QCoreApplication>
#include <QEvent>

namespace hc::test {
inline void settle(int rounds = 12)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace hc::test
