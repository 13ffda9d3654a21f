/*
 * Checks how BeaconLists turns the beacons accepted during scans into a pipe-joined ID list and a
 * battery list kept in the same order. record adds an ID only on its first acceptance, with the
 * level it came with, in order of first arrival. clearBeaconData empties only the IDs, and the
 * battery list is then replaced at the next record. snapshot reads both lists in one call.
 */
#include "visit/BeaconLists.h"

#include <QtTest>

using hc::BeaconLists;

class TestBeaconLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Acceptances of one scan, "ID:battery" each, and the lists they leave.
    void record_data()
    {
        QTest::addColumn<QStringList>("acceptances");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("batteries");
        QTest::newRow("one") << QStringList{"2748D00042:1"} << "2748D00042"
                             << "1";
        // Repeated acceptances of one ID add no entry and do not change its level: 1, then 2, then
        // 1 leaves 1.
        QTest::newRow("one beacon many times keeps its first level")
            << QStringList{"2748D00042:1", "2748D00042:2", "2748D00042:1"} << "2748D00042"
            << "1";
        QTest::newRow("A, B, A") << QStringList{"2748D00042:0", "291A00042:3", "2748D00042:0"}
                                 << "2748D00042|291A00042"
                                 << "0|3";
        // IDs are compared whole. 291A00042 is a suffix of 1291A00042, yet it gets an entry of its
        // own, and its second acceptance, level 1, is still ignored in favour of 2.
        QTest::newRow("an ID inside a listed ID is still a beacon of its own")
            << QStringList{"1291A00042:0", "291A00042:2", "291A00042:1"} << "1291A00042|291A00042"
            << "0|2";
        QTest::newRow("a listed ID inside a new one")
            << QStringList{"291A00042:2", "1291A00042:0"} << "291A00042|1291A00042"
            << "2|0";
        // A repeat equal to a middle entry neither appends nor moves it; its level 3 is dropped
        // and 1 stays in place.
        QTest::newRow("equal to a middle entry")
            << QStringList{"1000000:0", "2000000:1", "3000000:2", "2000000:3"} << "1000000|2000000|3000000"
            << "0|1|2";
    }
    void record()
    {
        QFETCH(QStringList, acceptances);
        QFETCH(QString, ids);
        QFETCH(QString, batteries);

        BeaconLists lists;
        lists.setBeaconBatteryValue(QStringLiteral("0")); // left by an earlier tag: replaced
        for (const QString& a : acceptances)
            lists.record(a.section(u':', 0, 0), a.section(u':', 1).toInt());
        const BeaconLists::Snapshot s = lists.snapshot();
        QCOMPARE(s.sBeaconData, std::optional<QString>(ids));
        QCOMPARE(s.beaconBatteryValue, batteries);
    }

    void scanStartClearsOnlyTheIds()
    {
        BeaconLists lists;
        // A fresh BeaconLists reports no IDs as nullopt, not as an empty string.
        QCOMPARE(lists.sBeaconData(), std::nullopt);
        QCOMPARE(lists.beaconBatteryValue(), QString()); // never set
        lists.record(QStringLiteral("2748D00042"), 2);
        lists.record(QStringLiteral("291A00042"), 3);

        lists.clearBeaconData(); // next scan, nothing accepted
        QCOMPARE(lists.sBeaconData(), std::nullopt);
        QCOMPARE(lists.beaconBatteryValue(), QStringLiteral("2|3"));

        lists.clearBeaconData(); // next scan, one acceptance replaces both
        // The first acceptance after a clear must report success from record.
        QVERIFY(lists.record(QStringLiteral("291A00042"), 1));
        QCOMPARE(lists.sBeaconData(), std::optional<QString>(QStringLiteral("291A00042")));
        QCOMPARE(lists.beaconBatteryValue(), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestBeaconLists)
#include "tst_beaconlists.moc"
