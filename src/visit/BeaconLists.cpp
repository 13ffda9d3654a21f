/*
 * Keeps the scan's IDs and battery levels as two optional strings behind one mutex. record() grows
 * both together, clearBeaconData() resets only the IDs, and every reader copies under the same
 * lock.
 */
#include "visit/BeaconLists.h"

#include <QStringList>

namespace hc {

BeaconLists::Snapshot BeaconLists::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return {m_ids, m_batteries.value_or(QString())};
}

std::optional<QString> BeaconLists::sBeaconData() const
{
    QMutexLocker lock(&m_mutex);
    return m_ids;
}

QString BeaconLists::beaconBatteryValue() const
{
    QMutexLocker lock(&m_mutex);
    return m_batteries.value_or(QString());
}

void BeaconLists::clearBeaconData()
{
    QMutexLocker lock(&m_mutex);
    m_ids.reset();
}

void BeaconLists::setBeaconBatteryValue(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_batteries = value;
}

bool BeaconLists::record(const QString& beaconId, int battery)
{
    const QString level = QString::number(battery);
    QMutexLocker lock(&m_mutex);
    // No IDs since the last clear: this acceptance replaces the battery list too, discarding any
    // value written by setBeaconBatteryValue().
    if (!m_ids) {
        m_ids = beaconId;
        m_batteries = level;
        return true;
    }
    // A duplicate is an equal ID, not an ID that merely occurs inside a listed one.
    if (m_ids->split(QLatin1Char('|')).contains(beaconId))
        return false;
    *m_ids += QLatin1Char('|') + beaconId;
    // Example: accepting "A" with level 3 and then "B" with level 1 gives "A|B" and "3|1".
    m_batteries = m_batteries.value_or(QString()) + QLatin1Char('|') + level;
    return true;
}

} // namespace hc
