#pragma once
// BLE central on the machine's Bluetooth adapter (QtBluetooth, BlueZ on Linux): low-energy device
// discovery without a time limit, reporting the manufacturer data and the signal strength of every
// advertisement the adapter passes on (first sightings and updates alike).
//
// State: no usable adapter reports unsupported (2), an adapter that is switched off powered off (4),
// otherwise powered on (5); later changes of the adapter's power and discovery errors (powered off,
// missing permissions, unsupported) are reported as they come.
//
// An advertisement with several manufacturer-data entries is reported once per entry, each as the
// 2-byte company identifier (little-endian) followed by its bytes. The platform always gives a
// signal strength, so the RSSI is never absent here.
//
// Part of the Bluetooth module (BluetoothModule.h), so that the app does not link QtBluetooth.
#include "platform/BleCentral.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;
class QBluetoothLocalDevice;

namespace hc {

class QtBleCentralFactory : public BleCentralFactory
{
public:
    // True when the machine has at least one Bluetooth adapter.
    static bool adapterPresent();

    std::unique_ptr<BleCentral> create(BleCentralDelegate& delegate,
                                       std::shared_ptr<SerialQueue> queue) override;
};

class QtBleCentral : public QueuedBleCentral
{
public:
    QtBleCentral(BleCentralDelegate& delegate, std::shared_ptr<SerialQueue> queue);
    ~QtBleCentral() override;

    bool isScanning() const override;
    void scanForPeripherals(bool allowDuplicates) override;
    void stopScan() override;

private:
    void setUp();
    void deviceSeen(const QBluetoothDeviceInfo& info);

    QBluetoothLocalDevice* m_local = nullptr;          // lives on the queue
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr; // lives on the queue
};

} // namespace hc
