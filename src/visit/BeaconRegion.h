#pragma once
// The iBeacon-region and location part of the beacon code. The app never makes a location manager
// (hasLocationManager() is false), so region monitoring, ranging and location updates never start
// and no coordinate is ever obtained; the operations exist, with their effect where one remains,
// for the callers of the application delegate.
//
// - startBeaconRegion(): the region of the fixed beacon UUID, identifier "vemo_beacon", notifying
//   on entry and exit; it would be monitored and ranged by the location manager.
// - startBeaconRegionForMonitoring(): the same; when a visit is in progress (the stored record
//   beacon ID "^" recipient number is not empty) the region also carries a major and a minor, the
//   leading decimal number of the ID's first five and of its next five characters (so the major is
//   the ID's 12-bit part: "2748D00042" gives 2748 and 42).
// - startProcessLocation(), stopProcessBeacon(): act on the location manager only; nothing here.
// - beaconLog(): appends one beacon log entry to the stored list: beacon ID, "05", the recipient
//   number, "Y"/"N", latitude, longitude and altitude ("%f") and the current time, each followed
//   by "^".
#include <QString>

#include <functional>
#include <optional>

namespace hc {

class QVTAppInfo;

struct BeaconRegionInfo
{
    QString proximityUuid;
    QString identifier;
    std::optional<int> major;
    std::optional<int> minor;
    bool notifyOnEntry = true;
    bool notifyOnExit = true;
};

class BeaconRegion
{
public:
    static const QString kRegionIdentifier; // "vemo_beacon"

    // beaconUuid: the fixed beacon UUID text; appInfo: source of the last location;
    // currentTimeString: the compact date-time of now, for log entries.
    BeaconRegion(QString beaconUuid, const QVTAppInfo& appInfo, std::function<QString()> currentTimeString);

    bool hasLocationManager() const { return false; }

    BeaconRegionInfo startBeaconRegion();
    BeaconRegionInfo startBeaconRegionForMonitoring();
    void startProcessLocation();
    void stopProcessBeacon();
    // Returns false when the settings could not be written.
    bool beaconLog(const QString& beaconId, const QString& allowNum, const QString& regionExitYN);

    // The leading decimal number of text (white space skipped, optional sign, digits), 0 without one.
    static int leadingNumber(const QString& text);

private:
    const QString m_beaconUuid;
    const QVTAppInfo& m_appInfo;
    const std::function<QString()> m_currentTimeString;
};

} // namespace hc
