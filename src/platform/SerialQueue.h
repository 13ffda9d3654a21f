#pragma once
// A serial work queue on a thread of its own: tasks run one at a time, in the order they were
// posted, on that thread, which also runs a Qt event loop (timers and objects that need one live
// there through context()).
//
// Contract:
// - async() and sync() may be called from any thread. sync() called on the queue itself runs the
//   task at once (no deadlock); called elsewhere it waits until the task has run. The caller of
//   sync() must not hold anything a task on this queue may wait for.
// - The destructor runs every task posted before it, then ends the thread and waits for it. It must
//   not run on the queue's own thread (it logs and leaves the thread running in that case).
// - Needs a QCoreApplication instance.
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace hc {

class SerialQueue
{
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const { return m_label; }
    void async(std::function<void()> task);
    void sync(const std::function<void()>& task);
    bool isCurrent() const;
    // An object living on the queue's thread: the parent or context for objects that need its
    // event loop. Valid until the destructor.
    QObject* context() const { return m_context; }

private:
    const QString m_label;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr;
};

} // namespace hc
