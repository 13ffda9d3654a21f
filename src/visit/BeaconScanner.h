#pragma once
// The visit's beacon scan: collects the IDs and battery levels of the service's beacons nearby into
// a BeaconLists. The application delegate owns one and forwards its beacon operations to it.
//
// Lifecycle of a scan:
//   startPBeacon()  clears the IDs (not the battery list) and calls startBeacon().
//   startBeacon()   makes a new serial queue labelled "com.vemo.corebluetooth.queue" and a new BLE
//                   manager on it, replacing (and shutting down) the previous ones.
//   powered on      the manager's state report (on the scan queue) calls startScan(): stopScan(),
//                   then a scan for every peripheral with duplicates allowed. Other states are only
//                   logged; resetting is ignored.
//   advertisement   each one is decoded (BeaconDecoder) and an accepted beacon recorded in the
//                   lists, all on the scan queue.
//   stopPBeacon()   calls stopScan(), which stops the manager only when it is scanning. It returns
//                   once the scan has stopped: no beacon is recorded after it.
// Reports of a manager that has been replaced are ignored.
//
// Threads: the public operations may be called from any thread (the app calls them on the main
// thread); the manager is only ever used on the scan queue, and no decoding runs on the caller's
// thread. startScan() and stopScan() run on the scan queue (called elsewhere, they go there and
// wait). Destroying the scanner shuts its manager and queue down.
#include "platform/BleCentral.h"
#include "visit/BeaconDecoder.h"
#include "visit/BeaconLists.h"

#include <QMutex>

#include <memory>

namespace hc {

class SerialQueue;

class BeaconScanner : private BleCentralDelegate
{
public:
    static const QString kQueueLabel; // "com.vemo.corebluetooth.queue"

    BeaconScanner(std::shared_ptr<BleCentralFactory> factory, BeaconDecoder decoder,
                  std::shared_ptr<BeaconLists> lists);
    ~BeaconScanner() override;
    BeaconScanner(const BeaconScanner&) = delete;
    BeaconScanner& operator=(const BeaconScanner&) = delete;

    void startPBeacon();
    void stopPBeacon();
    void startBeacon();
    void startScan();
    void stopScan();
    // Only writes a log line.
    void startProcessBeacon();

    BeaconLists& lists() const { return *m_lists; }
    const BeaconDecoder& decoder() const { return m_decoder; }

    // Waits until everything already posted to the current scan queue has run (for tests and
    // orderly shutdown); returns at once when there is no queue.
    void drain();

private:
    void centralManagerDidUpdateState(BleCentral& central, BleState state) override;
    void centralManagerDidDiscover(BleCentral& central, const BleAdvertisement& advertisement) override;

    void replaceManager(bool clearIds);
    // Runs task on the current scan queue with the current manager (under m_mutex), and waits.
    void onCurrentManager(const std::function<void(BleCentral&)>& task);
    void startScanLocked(BleCentral& central);
    void stopScanLocked(BleCentral& central);

    const std::shared_ptr<BleCentralFactory> m_factory;
    const BeaconDecoder m_decoder;
    const std::shared_ptr<BeaconLists> m_lists;

    // Guards the queue and manager and the use of the manager; taken by the scan queue's tasks, so
    // it is never held while waiting for that queue.
    QMutex m_mutex;
    std::shared_ptr<SerialQueue> m_bluetoothQueue;
    std::unique_ptr<BleCentral> m_centralManager;
};

} // namespace hc
