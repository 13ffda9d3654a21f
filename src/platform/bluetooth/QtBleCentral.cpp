/*
 * Drives the machine's Bluetooth adapter through Qt Bluetooth, on top of QueuedBleCentral's queue.
 * The constructor makes the local device inside sync(), so it and its signal handlers belong to
 * the queue's thread, and reports the adapter's state at once. Scanning lazily makes one discovery
 * agent, reused by later scans. Each low-energy device seen or updated becomes one or more
 * advertisements. The destructor passes close() a step that stops and deletes both Qt objects.
 */
#include "platform/bluetooth/QtBleCentral.h"

#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>

namespace hc {
namespace {

// Unsupported when Qt finds no valid local adapter; any host mode other than powered off, whether
// connectable or discoverable, counts as powered on.
BleState stateOf(const QBluetoothLocalDevice& local)
{
    if (!local.isValid())
        return BleState::Unsupported;
    return local.hostMode() == QBluetoothLocalDevice::HostPoweredOff ? BleState::PoweredOff
                                                                     : BleState::PoweredOn;
}

} // namespace

bool QtBleCentralFactory::adapterPresent()
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

std::unique_ptr<BleCentral> QtBleCentralFactory::create(BleCentralDelegate& delegate,
                                                        std::shared_ptr<SerialQueue> queue)
{
    return std::make_unique<QtBleCentral>(delegate, std::move(queue));
}

QtBleCentral::QtBleCentral(BleCentralDelegate& delegate, std::shared_ptr<SerialQueue> queue)
    : QueuedBleCentral(delegate, std::move(queue))
{
    // sync() returns only after setUp() has run, so the first state is reported before the
    // constructor returns.
    this->queue().sync([this] { setUp(); });
}

QtBleCentral::~QtBleCentral()
{
    close([this] {
        if (m_agent)
            m_agent->stop();
        delete m_agent;
        m_agent = nullptr;
        delete m_local;
        m_local = nullptr;
    });
}

void QtBleCentral::setUp()
{
    m_local = new QBluetoothLocalDevice;
    // With m_local as the context, the handler runs on m_local's thread and is disconnected when
    // m_local is deleted.
    QObject::connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, m_local,
                     [this](QBluetoothLocalDevice::HostMode) { reportState(stateOf(*m_local)); });
    reportState(stateOf(*m_local));
}

bool QtBleCentral::isScanning() const
{
    return m_agent && m_agent->isActive();
}

void QtBleCentral::scanForPeripherals(bool /*allowDuplicates: BlueZ reports every change anyway*/)
{
    // The agent is made on the first scan only and then kept, so later scans reuse it and its
    // connections.
    if (!m_agent) {
        m_agent = m_local && m_local->isValid() ? new QBluetoothDeviceDiscoveryAgent(m_local->address())
                                                : new QBluetoothDeviceDiscoveryAgent;
        m_agent->setLowEnergyDiscoveryTimeout(0); // until stopped
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, m_agent,
                         [this](const QBluetoothDeviceInfo& info) { deviceSeen(info); });
        QObject::connect(
            m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, m_agent,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { deviceSeen(info); });
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, m_agent,
                         [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                             qCWarning(lcPlatform)
                                 << "Bluetooth discovery error" << error << m_agent->errorString();
                             // Errors that reveal the adapter's state are reported as that state;
                             // any other error is only logged.
                             switch (error) {
                             case QBluetoothDeviceDiscoveryAgent::PoweredOffError:
                                 reportState(BleState::PoweredOff);
                                 break;
                             case QBluetoothDeviceDiscoveryAgent::MissingPermissionsError:
                                 reportState(BleState::Unauthorized);
                                 break;
                             case QBluetoothDeviceDiscoveryAgent::UnsupportedPlatformError:
                             case QBluetoothDeviceDiscoveryAgent::UnsupportedDiscoveryMethod:
                             case QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError:
                                 reportState(BleState::Unsupported);
                                 break;
                             default:
                                 break;
                             }
                         });
    }
    // Starting only when idle keeps a repeated call from restarting a scan that is already
    // running.
    if (!m_agent->isActive())
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleCentral::stopScan()
{
    if (m_agent && m_agent->isActive())
        m_agent->stop();
}

void QtBleCentral::deviceSeen(const QBluetoothDeviceInfo& info)
{
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QString peripheral =
        info.address().isNull() ? info.deviceUuid().toString() : info.address().toString();
    const std::optional<int> rssi = int(info.rssi());
    const QMultiHash<quint16, QByteArray> entries = info.manufacturerData();
    // A device without manufacturer data still yields one advertisement, with no data.
    if (entries.isEmpty()) {
        reportAdvertisement({std::nullopt, rssi, peripheral});
        return;
    }
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // Each manufacturer entry becomes its own advertisement: the 16-bit company key, low byte
        // first, then the payload. For example, key 0x1234 with payload AB gives the bytes 34 12
        // AB.
        QByteArray data;
        data.append(char(it.key() & 0xFF));
        data.append(char(it.key() >> 8));
        data.append(it.value());
        reportAdvertisement({data, rssi, peripheral});
    }
}

} // namespace hc
