#pragma once
// Bluetooth Low Energy central: scans for advertisements of nearby peripherals. It never connects.
//
// A manager is made by a BleCentralFactory on a serial queue (SerialQueue.h) and reports to its
// delegate on that queue only: first its state, soon after it is made, and again on every change;
// then, while it scans, every advertisement it receives (every one, also repeats of the same
// device, when the scan allows duplicates).
//
// Contract for every implementation:
// - state(), isScanning(), scanForPeripherals() and stopScan() are called on the manager's queue.
// - The destructor runs outside the queue. Callbacks already on their way run before it returns;
//   none runs after it. The delegate and the queue outlive the manager.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace hc {

class SerialQueue;

// The manager's state, numbered as the platform numbers it.
enum class BleState : int {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
};

QString bleStateName(BleState state);

// One received advertisement.
struct BleAdvertisement
{
    // The manufacturer-specific data as it came over the air: the 2-byte company identifier
    // (little-endian) followed by the company's bytes. std::nullopt when the advertisement has none.
    std::optional<QByteArray> manufacturerData;
    // Received signal strength in dBm; std::nullopt when the platform did not report one.
    std::optional<int> rssi;
    // The platform's identifier of the peripheral, only for log lines; may be empty.
    QString peripheral;
};

class BleCentral;

class BleCentralDelegate
{
public:
    virtual ~BleCentralDelegate() = default;
    // Both run on the queue of the reporting manager.
    virtual void centralManagerDidUpdateState(BleCentral& central, BleState state) = 0;
    virtual void centralManagerDidDiscover(BleCentral& central, const BleAdvertisement& advertisement) = 0;
};

class BleCentral
{
public:
    virtual ~BleCentral() = default;
    virtual BleState state() const = 0;
    virtual bool isScanning() const = 0;
    // Scans for every peripheral (no service filter).
    virtual void scanForPeripherals(bool allowDuplicates) = 0;
    virtual void stopScan() = 0;
};

class BleCentralFactory
{
public:
    virtual ~BleCentralFactory() = default;
    virtual std::unique_ptr<BleCentral> create(BleCentralDelegate& delegate,
                                               std::shared_ptr<SerialQueue> queue) = 0;
};

// Shared plumbing of the implementations: hands reports to the delegate on the queue and makes sure
// none runs once the manager is gone.
class QueuedBleCentral : public BleCentral
{
public:
    BleState state() const override { return m_state; }

protected:
    QueuedBleCentral(BleCentralDelegate& delegate, std::shared_ptr<SerialQueue> queue);
    ~QueuedBleCentral() override;

    // Called first by the destructor of every subclass: refuses further reports, then runs
    // teardown on the queue after every report already posted. Idempotent.
    void close(const std::function<void()>& teardown);

    // Any thread. The state is stored and the delegate told on the queue; nothing after close().
    void reportState(BleState state);
    // Any thread. Delivered on the queue only while the manager is scanning then.
    void reportAdvertisement(BleAdvertisement advertisement);

    SerialQueue& queue() const { return *m_queue; }
    BleCentralDelegate& delegate() const { return m_delegate; }

private:
    BleCentralDelegate& m_delegate;
    const std::shared_ptr<SerialQueue> m_queue;
    std::mutex m_closeMutex;
    bool m_closed = false;
    BleState m_state = BleState::Unknown; // queue only
};

} // namespace hc
