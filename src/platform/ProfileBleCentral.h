#pragma once
// Desktop BLE central for machines without a Bluetooth adapter: it "receives" the advertisements
// listed in the device profile (ProfileDeviceSource.h), so the app can be run and shown without
// beacons nearby. The profile member is
//
//   "beacons": [ { "manufacturerData": "<hex>", "rssi": -55 }, ... ]
//
// - "manufacturerData": the advertisement's manufacturer data as hexadecimal digits (two per byte,
//   any case, no separators), company identifier first as it goes over the air; null or absent for
//   an advertisement without manufacturer data.
// - "rssi": the signal strength in dBm, a whole number from -128 to 127; null or absent for an
//   advertisement without one.
// No other members are allowed; a missing "beacons" member means no advertisements.
//
// Behaviour: every manager reports powered on at once. While it scans, it delivers the whole list,
// in order, at the start of the scan and again every interval (as beacons advertise over and over),
// until the scan stops.
#include "platform/BleCentral.h"

#include <QJsonValue>
#include <QList>

#include <chrono>

class QTimer;

namespace hc {

class ProfileBleCentralFactory : public BleCentralFactory
{
public:
    struct LoadResult
    {
        std::shared_ptr<ProfileBleCentralFactory> factory; // null on error
        QString error;
    };

    static constexpr std::chrono::milliseconds kDefaultInterval{250};

    // The "beacons" member of a device profile (undefined: none).
    static LoadResult fromJson(const QJsonValue& beacons,
                               std::chrono::milliseconds interval = kDefaultInterval);
    // The device profile file; a missing file means no advertisements. Errors name the entry.
    static LoadResult fromProfile(const QString& profilePath,
                                  std::chrono::milliseconds interval = kDefaultInterval);

    ProfileBleCentralFactory(QList<BleAdvertisement> advertisements, std::chrono::milliseconds interval);

    const QList<BleAdvertisement>& advertisements() const { return m_advertisements; }

    std::unique_ptr<BleCentral> create(BleCentralDelegate& delegate,
                                       std::shared_ptr<SerialQueue> queue) override;

private:
    const QList<BleAdvertisement> m_advertisements;
    const std::chrono::milliseconds m_interval;
};

class ProfileBleCentral : public QueuedBleCentral
{
public:
    ProfileBleCentral(QList<BleAdvertisement> advertisements, std::chrono::milliseconds interval,
                      BleCentralDelegate& delegate, std::shared_ptr<SerialQueue> queue);
    ~ProfileBleCentral() override;

    bool isScanning() const override { return m_scanning; }
    void scanForPeripherals(bool allowDuplicates) override;
    void stopScan() override;

private:
    void deliverAll();

    const QList<BleAdvertisement> m_advertisements;
    const std::chrono::milliseconds m_interval;
    QTimer* m_timer = nullptr; // lives on the queue
    bool m_scanning = false;   // queue only
};

} // namespace hc
