/*
 * Checks the region description BeaconRegion hands to location monitoring and the log line it
 * appends. The plain region carries only the proximity UUID and entry and exit notification. The
 * monitored region adds a major and minor read from the visit stored through
 * Settings::setServiceStart. beaconLog joins the beacon ID, its two further arguments, the app's
 * position and the injected clock's time with carets, and appends the result to the stored log
 * list.
 */
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "platform/fake/FakePlatform.h"
#include "visit/BeaconRegion.h"

#include <QtTest>

class TestBeaconRegion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monitoredRegionCarriesTheVisitBeacon_data()
    {
        QTest::addColumn<QString>("record"); // the stored visit in progress; null: none
        QTest::addColumn<int>("major");      // -1: no major and minor
        QTest::addColumn<int>("minor");
        QTest::newRow("no visit") << QString() << -1 << -1;
        QTest::newRow("empty record") << QString("") << -1 << -1;
        // The major is the decimal part before the ID's hex letter and the minor is its last five
        // digits, so 2748D00042 gives 2748 and 42, and 1A00042 gives 1 and 42.
        QTest::newRow("10-character ID") << QString("2748D00042^R0001") << 2748 << 42;
        QTest::newRow("9-character ID") << QString("291A00042^R0001") << 291 << 42;
        QTest::newRow("7-character ID") << QString("1A00042^R0001") << 1 << 42;
    }
    void monitoredRegionCarriesTheVisitBeacon()
    {
        QFETCH(QString, record);
        QFETCH(int, major);
        QFETCH(int, minor);
        // The fake platform lives for the whole case, so the Settings writes and the region both
        // run on it.
        hc::fake::ScopedFakePlatform platform;
        if (!record.isNull())
            QVERIFY(hc::Settings::setServiceStart(record));
        hc::QVTAppInfo appInfo;
        hc::BeaconRegion region(QStringLiteral("8B783FC8-942E-425C-A010-14A4C0E6C498"), appInfo,
                                [] { return QString(); });

        // Under the fake platform no location manager exists before a region is started.
        QVERIFY(!region.hasLocationManager());
        const hc::BeaconRegionInfo plain = region.startBeaconRegion();
        QCOMPARE(plain.identifier, QStringLiteral("vemo_beacon"));
        QCOMPARE(plain.proximityUuid, QStringLiteral("8B783FC8-942E-425C-A010-14A4C0E6C498"));
        QVERIFY(plain.notifyOnEntry && plain.notifyOnExit && !plain.major);

        const hc::BeaconRegionInfo monitored = region.startBeaconRegionForMonitoring();
        // With no stored visit or an empty one, both fields stay nullopt; otherwise they must
        // match the row's numbers.
        QCOMPARE(monitored.major, major < 0 ? std::nullopt : std::optional<int>(major));
        QCOMPARE(monitored.minor, minor < 0 ? std::nullopt : std::optional<int>(minor));
    }

    void beaconLogAppendsAnEntry()
    {
        hc::fake::ScopedFakePlatform platform;
        hc::QVTAppInfo appInfo;
        appInfo.setCoordinate({37.5665, 126.978});
        appInfo.setAltitude(-1.5);
        // The clock lambda supplies the entry's timestamp field as it stands.
        hc::BeaconRegion region(QStringLiteral("8B783FC8-942E-425C-A010-14A4C0E6C498"), appInfo,
                                [] { return QStringLiteral("20240102030405"); });
        // An earlier entry is seeded, so the check shows that beaconLog appends to the list
        // instead of replacing it.
        QVERIFY(hc::Settings::setBeaconLogList(QStringList{QStringLiteral("earlier")}));

        QVERIFY(region.beaconLog(QStringLiteral("2748D00042"), QStringLiteral("R0001"), QStringLiteral("Y")));
        // Latitude, longitude and altitude are written with six decimals, and the entry ends with
        // a trailing caret.
        QCOMPARE(
            hc::Settings::beaconLogList(),
            std::optional<QStringList>(
                {QStringLiteral("earlier"),
                 QStringLiteral("2748D00042^05^R0001^Y^37.566500^126.978000^-1.500000^20240102030405^")}));
    }
};

QTEST_GUILESS_MAIN(TestBeaconRegion)
#include "tst_beaconregion.moc"
