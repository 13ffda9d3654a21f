/*
 * Turns the "beacons" member of the device profile into a factory holding a checked list of
 * advertisements, and the factory makes a ProfileBleCentral for each delegate and queue, every one
 * starting from that same list and interval. fromProfile reads the file through readDeviceProfile
 * and hands the member to fromJson, which rejects the whole list at the first bad entry with a
 * message naming it. A central reports powered on when built. scanForPeripherals creates its timer
 * on first use, delivers the list at once and then on every timeout until stopScan. The destructor
 * hands the timer's deletion to close.
 */
#include "platform/ProfileBleCentral.h"

#include "platform/ProfileDeviceSource.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace hc {
namespace {

// The "device profile: " prefix makes these errors read like those of ProfileDeviceSource::load.
ProfileBleCentralFactory::LoadResult beaconProfileFailure(const QString& error)
{
    return {nullptr, QStringLiteral("device profile: ") + error};
}

// Accepts an even count of ASCII hex digits in either case, so "4C0002" passes as three bytes and
// "4C0" fails on its odd length. Unlike the NFC check, the empty text passes here.
bool isBeaconHexText(const QString& text)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

ProfileBleCentralFactory::LoadResult ProfileBleCentralFactory::fromJson(const QJsonValue& beacons,
                                                                        std::chrono::milliseconds interval)
{
    QList<BleAdvertisement> advertisements;
    // Only an absent member gives the empty list; a null "beacons" is not an array and fails.
    if (beacons.isUndefined())
        return {std::make_shared<ProfileBleCentralFactory>(advertisements, interval), {}};
    if (!beacons.isArray())
        return beaconProfileFailure(QStringLiteral("\"beacons\" must be a list"));
    const QJsonArray list = beacons.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("\"beacons\" entry %1").arg(i);
        if (!list.at(i).isObject())
            return beaconProfileFailure(where + QStringLiteral(" must be an object"));
        const QJsonObject entry = list.at(i).toObject();
        BleAdvertisement advertisement;
        // Members are checked one at a time, and any key other than the two names fails the load,
        // so a misspelt "RSSI" is an error rather than ignored.
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it) {
            const QJsonValue value = it.value();
            if (it.key() == QLatin1String("manufacturerData")) {
                // Null leaves the field as it was built, the same as an absent member.
                if (value.isNull())
                    continue;
                if (!value.isString() || !isBeaconHexText(value.toString()))
                    return beaconProfileFailure(
                        where + QStringLiteral(": \"manufacturerData\" must be hexadecimal digits, "
                                               "two per byte, or null"));
                advertisement.manufacturerData = QByteArray::fromHex(value.toString().toLatin1());
            } else if (it.key() == QLatin1String("rssi")) {
                if (value.isNull())
                    continue;
                // The fallback 1000 lies outside the range, but the isDouble test rejects a
                // non-number first. For example, -55 passes, -55.5 fails the whole-number test,
                // and 200 fails the range.
                const double number = value.toDouble(1000);
                if (!value.isDouble() || number != int(number) || number < -128 || number > 127)
                    return beaconProfileFailure(
                        where + QStringLiteral(": \"rssi\" must be a whole number from -128 to 127, "
                                               "or null"));
                advertisement.rssi = int(number);
            } else {
                return beaconProfileFailure(where + QStringLiteral(": unknown member \"%1\"").arg(it.key()));
            }
        }
        // The index gives each entry its own peripheral name ("profile-beacon-0",
        // "profile-beacon-1", ...), so entries with equal data are still distinct peripherals.
        advertisement.peripheral = QStringLiteral("profile-beacon-%1").arg(i);
        advertisements.append(advertisement);
    }
    return {std::make_shared<ProfileBleCentralFactory>(advertisements, interval), {}};
}

// Errors from readDeviceProfile already name the profile and pass on unprefixed. A missing file
// gives an empty object, whose absent "beacons" is undefined and so gives no advertisements.
ProfileBleCentralFactory::LoadResult ProfileBleCentralFactory::fromProfile(const QString& profilePath,
                                                                           std::chrono::milliseconds interval)
{
    QString error;
    const std::optional<QJsonObject> profile = readDeviceProfile(profilePath, &error);
    if (!profile)
        return {nullptr, error};
    return fromJson(profile->value(QLatin1String("beacons")), interval);
}

ProfileBleCentralFactory::ProfileBleCentralFactory(QList<BleAdvertisement> advertisements,
                                                   std::chrono::milliseconds interval)
    : m_advertisements(std::move(advertisements)), m_interval(interval)
{
}

std::unique_ptr<BleCentral> ProfileBleCentralFactory::create(BleCentralDelegate& delegate,
                                                             std::shared_ptr<SerialQueue> queue)
{
    return std::make_unique<ProfileBleCentral>(m_advertisements, m_interval, delegate, std::move(queue));
}

ProfileBleCentral::ProfileBleCentral(QList<BleAdvertisement> advertisements,
                                     std::chrono::milliseconds interval, BleCentralDelegate& delegate,
                                     std::shared_ptr<SerialQueue> queue)
    : QueuedBleCentral(delegate, std::move(queue)), m_advertisements(std::move(advertisements)),
      m_interval(interval)
{
    // There is no adapter to wait for, so the state is powered on from construction.
    reportState(BleState::PoweredOn);
}

ProfileBleCentral::~ProfileBleCentral()
{
    // The timer is deleted and nulled and the scan flag cleared, so no later timeout can call
    // deliverAll on this object.
    close([this] {
        delete m_timer;
        m_timer = nullptr;
        m_scanning = false;
    });
}

void ProfileBleCentral::scanForPeripherals(bool /*allowDuplicates*/)
{
    // The timer is made on the first scan and reused by later ones. Its own object is the
    // connection's context, so the connection ends with it. allowDuplicates is ignored because
    // every round repeats the whole list anyway.
    if (!m_timer) {
        m_timer = new QTimer;
        m_timer->setInterval(m_interval);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { deliverAll(); });
    }
    m_scanning = true;
    // start() restarts a running timer, so a repeated scan call delivers at once and the next
    // round comes a full interval later.
    m_timer->start();
    // The first round does not wait for the interval: with the default 250 ms, rounds come at 0,
    // 250, 500 ms and so on.
    deliverAll();
}

void ProfileBleCentral::stopScan()
{
    // The timer stays allocated for the next scan; only the destructor deletes it.
    m_scanning = false;
    if (m_timer)
        m_timer->stop();
}

void ProfileBleCentral::deliverAll()
{
    // Each round delivers the whole list in profile order. An empty list delivers nothing, though
    // the timer still ticks.
    for (const BleAdvertisement& advertisement : m_advertisements)
        reportAdvertisement(advertisement);
}

} // namespace hc
