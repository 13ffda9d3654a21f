#pragma once
// Push timers fired by hand: a test fires the oldest pending timer of a label ("connect", "write",
// "read", "end") when the time it stands for has passed, so no test waits real seconds.
#include "push/PushTimers.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class FakePushTimers : public hc::push::PushTimers
{
public:
    std::unique_ptr<hc::push::PushTimer> after(std::chrono::milliseconds delay, const char* label,
                                               std::function<void()> fn) override;

    // Fires the oldest pending timer with the label; false when none is pending.
    bool fire(const QString& label);
    int pending(const QString& label) const;
    int started(const QString& label) const { return m_started.value(label); }
    // Runs the event loop (no polling pauses) until a timer of the label is pending; false after
    // timeoutMs of real time.
    bool waitForPending(const QString& label, int timeoutMs = 5000);
    // The delay the newest timer of the label was started with (0 ms when none was).
    std::chrono::milliseconds lastDelay(const QString& label) const { return m_lastDelay.value(label); }

private:
    struct Entry
    {
        QString label;
        std::function<void()> fn;
        bool alive = true;
    };
    class Handle;
    std::vector<std::shared_ptr<Entry>> m_entries;
    QHash<QString, int> m_started;
    QHash<QString, std::chrono::milliseconds> m_lastDelay;
    std::function<void(const QString&)> m_onStarted;
};
