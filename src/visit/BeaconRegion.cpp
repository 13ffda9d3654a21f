/*
 * Describes the beacon region and writes beacon log entries without any location manager.
 * startBeaconRegion() fills in the UUID and identifier. startBeaconRegionForMonitoring() adds a
 * major and minor parsed from the stored visit record. The location start/stop methods do nothing.
 * beaconLog() appends a caret-joined entry to the stored log list, using the app info's coordinate
 * and altitude and the injected time function.
 */
#include "visit/BeaconRegion.h"

#include "model/QVTAppInfo.h"
#include "model/Settings.h"

#include <limits>

namespace hc {

const QString BeaconRegion::kRegionIdentifier = QStringLiteral("vemo_beacon");

BeaconRegion::BeaconRegion(QString beaconUuid, const QVTAppInfo& appInfo,
                           std::function<QString()> currentTimeString)
    : m_beaconUuid(std::move(beaconUuid)), m_appInfo(appInfo),
      m_currentTimeString(std::move(currentTimeString))
{
}

BeaconRegionInfo BeaconRegion::startBeaconRegion()
{
    BeaconRegionInfo region;
    region.proximityUuid = m_beaconUuid;
    region.identifier = kRegionIdentifier;
    // Monitoring and ranging would start here on the location manager; there is none.
    return region;
}

BeaconRegionInfo BeaconRegion::startBeaconRegionForMonitoring()
{
    BeaconRegionInfo region = startBeaconRegion();
    const QString record = Settings::isServiceStart().value_or(QString());
    if (!record.isEmpty()) {
        const QString beaconId = record.section(QLatin1Char('^'), 0, 0);
        // Example: the record "2748D00042^…" gives left(5) "2748D", read as 2748 because parsing
        // stops at "D", and mid(5, 5) "00042", read as 42.
        region.major = leadingNumber(beaconId.left(5));
        region.minor = leadingNumber(beaconId.mid(5, 5));
    }
    return region;
}

void BeaconRegion::startProcessLocation()
{
    // Location updates would start here on the location manager; there is none.
}

void BeaconRegion::stopProcessBeacon()
{
    // Drops the location manager when there is one; there is none.
}

bool BeaconRegion::beaconLog(const QString& beaconId, const QString& allowNum, const QString& regionExitYN)
{
    const QVTCoordinate where = m_appInfo.coordinate();
    const QString entry = beaconId + u'^' + QStringLiteral("05") + u'^' + allowNum + u'^' + regionExitYN +
                          u'^' + QString::asprintf("%f", where.latitude) + u'^' +
                          QString::asprintf("%f", where.longitude) + u'^' +
                          QString::asprintf("%f", m_appInfo.altitude()) + u'^' + m_currentTimeString() + u'^';
    // The whole list is read, extended and written back; an absent list starts empty.
    QStringList list = Settings::beaconLogList().value_or(QStringList());
    list.append(entry);
    return Settings::setBeaconLogList(list);
}

int BeaconRegion::leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Checked after every digit, so value never passes int range by more than one digit; a
        // negative overflow such as "-99999999999" clamps to INT_MIN.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    // With no digits, value stays 0, so "abc" and a lone "-" both give 0.
    return int(negative ? -value : value);
}

} // namespace hc
