/*
 * Names manager states for log lines and carries out QueuedBleCentral's reporting. Reports from
 * any thread are posted to the serial queue while the close mutex is held. Once close() has set
 * the closed flag, no new report is posted, and the queue runs teardown after the reports already
 * posted.
 */
#include "platform/BleCentral.h"

#include "platform/Log.h"
#include "platform/SerialQueue.h"

namespace hc {

QString bleStateName(BleState state)
{
    switch (state) {
    case BleState::Unknown:
        return QStringLiteral("unknown");
    case BleState::Resetting:
        return QStringLiteral("resetting");
    case BleState::Unsupported:
        return QStringLiteral("unsupported");
    case BleState::Unauthorized:
        return QStringLiteral("unauthorized");
    case BleState::PoweredOff:
        return QStringLiteral("powered off");
    case BleState::PoweredOn:
        return QStringLiteral("powered on");
    }
    // A value outside the enum, such as 7, reads as "state 7".
    return QStringLiteral("state %1").arg(int(state));
}

QueuedBleCentral::QueuedBleCentral(BleCentralDelegate& delegate, std::shared_ptr<SerialQueue> queue)
    : m_delegate(delegate), m_queue(std::move(queue))
{
}

QueuedBleCentral::~QueuedBleCentral()
{
    close({});
}

void QueuedBleCentral::close(const std::function<void()>& teardown)
{
    {
        std::lock_guard lock(m_closeMutex);
        if (m_closed)
            return;
        m_closed = true;
    }
    m_queue->sync([&teardown] {
        if (teardown)
            teardown();
    });
}

void QueuedBleCentral::reportState(BleState state)
{
    // The lock stays held while posting, so close() cannot set the flag between this check and the
    // post.
    std::lock_guard lock(m_closeMutex);
    if (m_closed)
        return;
    m_queue->async([this, state] {
        m_state = state;
        m_delegate.centralManagerDidUpdateState(*this, state);
    });
}

void QueuedBleCentral::reportAdvertisement(BleAdvertisement advertisement)
{
    std::lock_guard lock(m_closeMutex);
    if (m_closed)
        return;
    m_queue->async([this, advertisement = std::move(advertisement)] {
        // Scanning is checked when the report runs on the queue, not when it is posted, so an
        // advertisement posted just before stopScan() is dropped.
        if (isScanning())
            m_delegate.centralManagerDidDiscover(*this, advertisement);
    });
}

} // namespace hc
