/*
 * Hands out push timers that fire only when a test calls fire: after records each timer as a
 * shared entry and returns a handle to it, fire runs the oldest live entry of a label, and
 * destroying a handle marks its entry dead so a dropped timer never fires. waitForPending spins
 * the event loop until after reports a timer of the wanted label.
 */
#include "FakePushTimers.h"

#include <QEventLoop>
#include <QTimer>

class FakePushTimers::Handle : public hc::push::PushTimer
{
public:
    explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    ~Handle() override { m_entry->alive = false; }

private:
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<hc::push::PushTimer> FakePushTimers::after(std::chrono::milliseconds delay, const char* label,
                                                           std::function<void()> fn)
{
    auto entry = std::make_shared<Entry>(Entry{QLatin1String(label), std::move(fn)});
    m_entries.push_back(entry);
    m_started[entry->label] += 1;
    m_lastDelay[entry->label] = delay;
    auto handle = std::make_unique<Handle>(entry);
    if (m_onStarted)
        m_onStarted(entry->label);
    return handle;
}

bool FakePushTimers::fire(const QString& label)
{
    for (const std::shared_ptr<Entry>& entry : m_entries) {
        if (entry->alive && entry->label == label) {
            // Marked dead before fn runs, so a pending count taken inside fn no longer includes
            // this timer.
            entry->alive = false;
            const std::function<void()> fn = entry->fn;
            // A started timer's fn may start new ones and grow m_entries; the loop returns right
            // after, so the entry reference is not used again.
            fn();
            return true;
        }
    }
    return false;
}

int FakePushTimers::pending(const QString& label) const
{
    int n = 0;
    for (const std::shared_ptr<Entry>& entry : m_entries)
        n += entry->alive && entry->label == label ? 1 : 0;
    return n;
}

bool FakePushTimers::waitForPending(const QString& label, int timeoutMs)
{
    if (pending(label) > 0)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    m_onStarted = [&loop, label](const QString& started) {
        if (started == label)
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    loop.exec();
    m_onStarted = nullptr;
    return pending(label) > 0;
}
