#pragma once
// BLE central for tests. The factory stands for the air around the phone: a test calls advertise()
// from any thread (typically a worker thread of its own) and every live fake manager that is
// scanning receives the advertisement on its queue, as a real radio would deliver it.
//
//     auto air = std::make_shared<hc::fake::FakeBleCentralFactory>();
//     // hand `air` to the code under test as its BleCentralFactory, then:
//     air->advertise({QByteArray::fromHex("..."), -50, {}});
//
// New managers report initialState() (default powered on) soon after they are made.
#include "platform/BleCentral.h"

#include <QList>

#include <atomic>
#include <mutex>

namespace hc::fake {

class FakeBleCentral;

class FakeBleCentralFactory : public BleCentralFactory
{
public:
    std::unique_ptr<BleCentral> create(BleCentralDelegate& delegate,
                                       std::shared_ptr<SerialQueue> queue) override;

    void setInitialState(BleState state);
    // Any thread: delivered to every live manager that is scanning when the report runs.
    void advertise(const BleAdvertisement& advertisement);
    // Any thread: every live manager reports the new state.
    void setState(BleState state);

    int createdCount() const { return m_created.load(); }
    int scanStarts() const { return m_scanStarts.load(); }
    int scanStops() const { return m_scanStops.load(); }
    // False once any scan was started without duplicates.
    bool everyScanAllowedDuplicates() const { return m_allDuplicates.load(); }
    // Calls of a manager's operations made outside its queue (a broken contract); should stay 0.
    int offQueueCalls() const { return m_offQueue.load(); }

private:
    friend class FakeBleCentral;
    void attach(FakeBleCentral* central);
    void detach(FakeBleCentral* central);

    std::mutex m_mutex;
    QList<FakeBleCentral*> m_live;
    BleState m_initialState = BleState::PoweredOn;
    std::atomic<int> m_created{0};
    std::atomic<int> m_scanStarts{0};
    std::atomic<int> m_scanStops{0};
    std::atomic<bool> m_allDuplicates{true};
    std::atomic<int> m_offQueue{0};
};

class FakeBleCentral : public QueuedBleCentral
{
public:
    FakeBleCentral(FakeBleCentralFactory& air, BleCentralDelegate& delegate,
                   std::shared_ptr<SerialQueue> queue);
    ~FakeBleCentral() override;

    bool isScanning() const override;
    void scanForPeripherals(bool allowDuplicates) override;
    void stopScan() override;

private:
    friend class FakeBleCentralFactory;
    void checkQueue() const;
    FakeBleCentralFactory& m_air;
    bool m_scanning = false; // queue only
};

} // namespace hc::fake
