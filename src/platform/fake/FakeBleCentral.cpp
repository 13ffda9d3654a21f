/*
 * Implements the test BLE central. The factory keeps a mutex-guarded list of live centrals: each
 * one attaches in its constructor and detaches in its destructor, so advertise() and setState()
 * reach exactly those. The centrals only record their scan calls in the factory's atomic counters
 * and count any call made off their queue.
 */
#include "platform/fake/FakeBleCentral.h"

#include "platform/SerialQueue.h"

namespace hc::fake {

std::unique_ptr<BleCentral> FakeBleCentralFactory::create(BleCentralDelegate& delegate,
                                                          std::shared_ptr<SerialQueue> queue)
{
    ++m_created;
    return std::make_unique<FakeBleCentral>(*this, delegate, std::move(queue));
}

void FakeBleCentralFactory::setInitialState(BleState state)
{
    std::lock_guard lock(m_mutex);
    m_initialState = state;
}

void FakeBleCentralFactory::advertise(const BleAdvertisement& advertisement)
{
    std::lock_guard lock(m_mutex);
    for (FakeBleCentral* central : std::as_const(m_live))
        central->reportAdvertisement(advertisement);
}

void FakeBleCentralFactory::setState(BleState state)
{
    std::lock_guard lock(m_mutex);
    for (FakeBleCentral* central : std::as_const(m_live))
        central->reportState(state);
}

void FakeBleCentralFactory::attach(FakeBleCentral* central)
{
    std::lock_guard lock(m_mutex);
    m_live.append(central);
    // The state is reported under the same lock that appends the central, so a concurrent
    // setState() runs either wholly before (and skips this central) or after this initial report.
    central->reportState(m_initialState);
}

void FakeBleCentralFactory::detach(FakeBleCentral* central)
{
    std::lock_guard lock(m_mutex);
    m_live.removeAll(central);
}

FakeBleCentral::FakeBleCentral(FakeBleCentralFactory& air, BleCentralDelegate& delegate,
                               std::shared_ptr<SerialQueue> queue)
    : QueuedBleCentral(delegate, std::move(queue)), m_air(air)
{
    m_air.attach(this);
}

FakeBleCentral::~FakeBleCentral()
{
    // Detached first, so no further advertisement or state is handed to a central being destroyed;
    // the lambda given to close() then clears the scanning flag.
    m_air.detach(this);
    close([this] { m_scanning = false; });
}

void FakeBleCentral::checkQueue() const
{
    if (!queue().isCurrent())
        ++m_air.m_offQueue;
}

bool FakeBleCentral::isScanning() const
{
    checkQueue();
    return m_scanning;
}

void FakeBleCentral::scanForPeripherals(bool allowDuplicates)
{
    checkQueue();
    ++m_air.m_scanStarts;
    // One scan without duplicates clears the flag for good, because nothing sets it back to true.
    if (!allowDuplicates)
        m_air.m_allDuplicates = false;
    m_scanning = true;
}

void FakeBleCentral::stopScan()
{
    checkQueue();
    ++m_air.m_scanStops;
    m_scanning = false;
}

} // namespace hc::fake
