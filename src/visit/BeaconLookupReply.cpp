/*
 * Splits a lookup reply into its key and beacon rows and orders those rows for the recipient
 * choice. parse() strips the key and leaves the rest to the list parser. beaconChoiceEntries()
 * makes three passes over the rows, titling each through beaconChoiceTitle() and keeping its
 * index.
 */
#include "visit/BeaconLookupReply.h"

namespace hc {

BeaconLookupReply BeaconLookupReply::parse(const QString& data)
{
    BeaconLookupReply reply;
    reply.key = data.section(QLatin1Char('^'), 0, 0);
    QString rest = data;
    // An empty key gives nothing to search for, so only a leading separator is dropped, by
    // position.
    if (!reply.key.isEmpty())
        rest.remove(reply.key + QLatin1Char('^'));
    else if (rest.startsWith(QLatin1Char('^')))
        rest.remove(0, 1); // an empty key: only the separator goes
    reply.rows = QVTReciver_List_Beacon::initWithString(rest);
    return reply;
}

QString beaconChoiceTitle(const QVTReciver_Beacon& row)
{
    const QString name = row.name();
    if (name == kBeaconNoSchedule || name == kBeaconUnassigned)
        return QStringLiteral("%1 (%2)").arg(name, row.beaconID());
    // Going through UCS-4 keeps a first or last character whole when UTF-16 stores it as a
    // surrogate pair; a one-character name shows that character on both sides of "*".
    const QList<uint> points = name.toUcs4();
    if (points.isEmpty())
        return QStringLiteral("이름 없음 (%1)").arg(row.beaconID());
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points.first()), 1);
    const QString last = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points.last()), 1);
    return QStringLiteral("%1*%2 (%3)").arg(first, last, row.beaconID());
}

QList<BeaconChoiceEntry> beaconChoiceEntries(const QList<QVTReciver_Beacon>& rows)
{
    QList<BeaconChoiceEntry> entries;
    // Each pass walks all rows, and the three predicates are disjoint and together cover every
    // name, so each row appears exactly once.
    const auto group = [&](auto belongs) {
        for (int i = 0; i < rows.size(); ++i) {
            if (belongs(rows.at(i).name()))
                entries.append({rows.at(i).allowNum(), beaconChoiceTitle(rows.at(i)), i});
        }
    };
    group([](const QString& n) { return n != kBeaconNoSchedule && n != kBeaconUnassigned; });
    group([](const QString& n) { return n == kBeaconNoSchedule; });
    group([](const QString& n) { return n == kBeaconUnassigned; });
    return entries;
}

} // namespace hc
