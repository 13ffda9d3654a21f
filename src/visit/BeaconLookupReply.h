#pragma once
// The data of a beacon lookup reply ("14") and the recipient choice built from it.
//
// The data is "<key>^" followed by a record list of QVTReciver_Beacon rows (rows joined by "|",
// fields by "^"). parse() keeps field 0 as the key, removes every occurrence of the key followed by
// "^" from the data and parses the rest as the rows; a text the list parser refuses gives no rows
// (its failure is logged by the model). Any text is accepted; nothing here fails towards the caller.
//
// choiceEntries() builds the entries of the choice list: the recipient rows first, then the rows
// named "미계약", then those named "미등록", each group in reply order. Each entry keeps the index
// of its row, so the row chosen is the row taken (the entry's "code" is the row's allowNum).
// Titles: a recipient "<first character>*<last character> (<beaconID>)"; "미계약" and "미등록"
// "<name> (<beaconID>)"; a row without a name "이름 없음 (<beaconID>)". Characters are code points.
// Pure functions, any thread.
#include "model/RecordLists.h"

#include <QList>
#include <QString>

namespace hc {

struct BeaconLookupReply
{
    QString key;
    QList<QVTReciver_Beacon> rows;

    static BeaconLookupReply parse(const QString& data);
};

struct BeaconChoiceEntry
{
    QString code;  // the row's allowNum
    QString title; // as shown in the list
    int row = -1;  // index into the reply's rows
};

inline const QString kBeaconNoSchedule = QStringLiteral("미계약");
inline const QString kBeaconUnassigned = QStringLiteral("미등록");

QString beaconChoiceTitle(const QVTReciver_Beacon& row);
QList<BeaconChoiceEntry> beaconChoiceEntries(const QList<QVTReciver_Beacon>& rows);

} // namespace hc
