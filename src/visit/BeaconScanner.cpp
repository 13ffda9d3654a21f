/*
 * Runs the BLE scan that feeds BeaconLists. Each start replaces the central manager and its serial
 * queue, made by the factory with this scanner as delegate. Scan commands run synchronously on the
 * current queue, and the delegate callbacks decode advertisements and record accepted beacons. One
 * mutex guards the manager, the queue and every list update. Each callback first checks that it
 * comes from the current manager, so reports from a replaced manager are dropped.
 */
#include "visit/BeaconScanner.h"

#include "platform/Log.h"
#include "platform/SerialQueue.h"

namespace hc {

const QString BeaconScanner::kQueueLabel = QStringLiteral("com.vemo.corebluetooth.queue");

BeaconScanner::BeaconScanner(std::shared_ptr<BleCentralFactory> factory, BeaconDecoder decoder,
                             std::shared_ptr<BeaconLists> lists)
    : m_factory(std::move(factory)), m_decoder(std::move(decoder)), m_lists(std::move(lists))
{
}

BeaconScanner::~BeaconScanner()
{
    // Moved out under the lock and destroyed after it, because the manager's pending reports take
    // the same mutex in the callbacks.
    std::unique_ptr<BleCentral> central;
    std::shared_ptr<SerialQueue> queue;
    {
        QMutexLocker lock(&m_mutex);
        central = std::move(m_centralManager);
        queue = std::move(m_bluetoothQueue);
    }
    central.reset(); // runs the reports still on their way, then shuts the manager down
    queue.reset();
}

void BeaconScanner::startPBeacon()
{
    replaceManager(true);
}

void BeaconScanner::startBeacon()
{
    replaceManager(false);
}

void BeaconScanner::replaceManager(bool clearIds)
{
    std::unique_ptr<BleCentral> oldCentral;
    std::shared_ptr<SerialQueue> oldQueue;
    {
        QMutexLocker lock(&m_mutex);
        // Under the lock, so that no report of the old manager lands between the clearing and the
        // replacement.
        if (clearIds)
            m_lists->clearBeaconData();
        oldCentral = std::move(m_centralManager);
        oldQueue = std::move(m_bluetoothQueue);
        m_bluetoothQueue = std::make_shared<SerialQueue>(kQueueLabel);
        // The factory gets *this as delegate while the mutex is held; a callback from the new
        // manager that arrives now waits until this block ends and then finds its manager current.
        m_centralManager = m_factory->create(*this, m_bluetoothQueue);
    }
    // Outside the lock: the old queue's last reports need it (and are then ignored).
    oldCentral.reset();
    oldQueue.reset();
}

void BeaconScanner::stopPBeacon()
{
    stopScan();
}

void BeaconScanner::startScan()
{
    onCurrentManager([this](BleCentral& central) { startScanLocked(central); });
}

void BeaconScanner::stopScan()
{
    onCurrentManager([this](BleCentral& central) { stopScanLocked(central); });
}

void BeaconScanner::startProcessBeacon()
{
    qCInfo(lcVisit) << "startProcessBeacon";
}

void BeaconScanner::drain()
{
    std::shared_ptr<SerialQueue> queue;
    {
        QMutexLocker lock(&m_mutex);
        queue = m_bluetoothQueue;
    }
    if (queue)
        queue->sync([] {});
}

void BeaconScanner::onCurrentManager(const std::function<void(BleCentral&)>& task)
{
    std::shared_ptr<SerialQueue> queue;
    // Kept as a raw pointer only for comparison on the queue; it is never dereferenced outside the
    // lock.
    BleCentral* expected = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        queue = m_bluetoothQueue;
        expected = m_centralManager.get();
    }
    if (!queue)
        return;
    // The lock is released before sync, so the task can take the mutex on the queue thread without
    // deadlocking this thread.
    queue->sync([&] {
        QMutexLocker lock(&m_mutex);
        // The manager may have been replaced meanwhile: then this queue is no longer the scan's.
        if (m_centralManager && m_centralManager.get() == expected && m_bluetoothQueue == queue)
            task(*m_centralManager);
    });
}

void BeaconScanner::startScanLocked(BleCentral& central)
{
    // Stopping first means a start while already scanning restarts the scan.
    stopScanLocked(central);
    central.scanForPeripherals(true);
    qCInfo(lcVisit) << "beacon scan started";
}

void BeaconScanner::stopScanLocked(BleCentral& central)
{
    if (central.isScanning()) {
        central.stopScan();
        qCInfo(lcVisit) << "beacon scan stopped";
    }
}

void BeaconScanner::centralManagerDidUpdateState(BleCentral& central, BleState state)
{
    QMutexLocker lock(&m_mutex);
    if (&central != m_centralManager.get())
        return;
    switch (state) {
    case BleState::PoweredOn:
        qCInfo(lcVisit) << "Bluetooth powered on";
        startScanLocked(central);
        break;
    case BleState::Resetting:
        break;
    case BleState::PoweredOff:
    case BleState::Unauthorized:
    case BleState::Unsupported:
    case BleState::Unknown:
        qCInfo(lcVisit).noquote() << "Bluetooth" << bleStateName(state);
        break;
    }
}

void BeaconScanner::centralManagerDidDiscover(BleCentral& central, const BleAdvertisement& advertisement)
{
    // Decoding happens before the lock; it reads only the decoder's configuration, so the cipher
    // work does not hold up other reports.
    const BeaconDecodeResult result = m_decoder.decode(advertisement);
    if (!result.reading)
        return;
    QMutexLocker lock(&m_mutex);
    if (&central != m_centralManager.get())
        return;
    // Only a newly listed ID is logged; a repeat of a listed ID changes nothing.
    if (m_lists->record(result.reading->beaconId, result.reading->battery))
        qCInfo(lcVisit).noquote() << "beacon" << result.reading->beaconId << "battery"
                                  << result.reading->battery;
}

} // namespace hc
