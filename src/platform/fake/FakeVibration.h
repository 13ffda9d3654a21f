#pragma once
// Vibration for tests: counts the vibrations and keeps their completions until the test ends the
// vibration with finishVibration(), so a test decides when "the vibration has ended". Main thread.
#include "platform/Vibration.h"

#include <QList>

namespace hc::fake {

class FakeVibration : public Vibration
{
public:
    void vibrate(std::function<void()> completion = {}) override
    {
        ++m_count;
        if (completion)
            m_pending.append(std::move(completion));
    }

    int count() const { return m_count; }
    qsizetype pendingCompletions() const { return m_pending.size(); }

    // Ends the oldest vibration still running: runs its completion. False when none is waiting.
    bool finishVibration()
    {
        if (m_pending.isEmpty())
            return false;
        const std::function<void()> completion = m_pending.takeFirst();
        completion();
        return true;
    }

private:
    int m_count = 0;
    QList<std::function<void()>> m_pending;
};

} // namespace hc::fake
