#pragma once
// The beacon IDs accepted by the current scan and their battery levels, kept and published as one
// unit: every change and every read takes both under one lock, so a reader never sees an ID
// without its battery level.
//
// - sBeaconData: the IDs in order of first acceptance, joined by "|"; none at the start of a scan.
// - beaconBatteryValue: the battery levels (one digit each), "|"-joined, position for position;
//   reads as "" while it was never set. It is replaced by a scan's first acceptance, so a scan that
//   accepts nothing leaves the previous list.
//
// Safe to use from any thread.
#include <QMutex>
#include <QString>

#include <optional>

namespace hc {

class BeaconLists
{
public:
    struct Snapshot
    {
        std::optional<QString> sBeaconData;
        QString beaconBatteryValue; // "" while never set
    };

    // Both lists at one instant.
    Snapshot snapshot() const;
    std::optional<QString> sBeaconData() const;
    QString beaconBatteryValue() const;

    // The start of a scan: the IDs become none; the battery list stays.
    void clearBeaconData();
    // The main screen's reset of the battery list (it writes "0" when it sends a tag).
    void setBeaconBatteryValue(const QString& value);

    // Records an accepted beacon. The first acceptance since clearBeaconData() replaces both lists;
    // later ones append "|" and the ID and "|" and the battery level, unless the ID equals one
    // already listed. Returns true when the lists changed.
    bool record(const QString& beaconId, int battery);

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_ids;
    std::optional<QString> m_batteries;
};

} // namespace hc
