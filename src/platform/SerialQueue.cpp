#include "platform/SerialQueue.h"

#include "platform/Log.h"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

namespace hc {

SerialQueue::SerialQueue(const QString& label) : m_label(label), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(label);
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    // Nothing is posted to the thread before its event dispatcher stands: "started" comes from the
    // new thread once the dispatcher is made. (A queue made and destroyed at once could otherwise
    // wake a dispatcher still being set up.)
    QSemaphore started;
    QObject::connect(
        m_thread.get(), &QThread::started, m_thread.get(), [&started] { started.release(); },
        Qt::DirectConnection);
    m_thread->start();
    started.acquire();
    QObject::disconnect(m_thread.get(), &QThread::started, nullptr, nullptr);
}

SerialQueue::~SerialQueue()
{
    if (isCurrent()) {
        qCWarning(lcPlatform) << "serial queue" << m_label << "destroyed on its own thread";
        (void)m_thread.release();
        return;
    }
    // Runs after every task posted so far; the context object goes with the thread's last task.
    QObject* context = m_context;
    QMetaObject::invokeMethod(
        context,
        [context] {
            delete context;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
}

void SerialQueue::async(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(
        m_context, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}

} // namespace hc
