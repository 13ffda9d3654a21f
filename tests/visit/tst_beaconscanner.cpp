/*
 * Drives BeaconScanner against a fake BLE central factory and against the profile-driven factory
 * used on the desktop. The fake factory counts the managers it creates, scan starts, scan stops
 * and off-queue calls. Advertisements handed to the fake air from any thread are processed when
 * drain runs, and accepted beacons are decoded under the test configuration and recorded into a
 * shared BeaconLists. startPBeacon begins a scan with the IDs cleared and stopPBeacon ends it.
 * startBeacon replaces the manager and keeps the IDs.
 */
#include "platform/ProfileBleCentral.h"
#include "platform/fake/FakeBleCentral.h"
#include "support/BeaconFixtures.h"
#include "visit/BeaconScanner.h"

#include <QtTest>

#include <atomic>
#include <thread>

using beacontest::beacon;
using hc::BeaconLists;
using hc::BeaconScanner;
using hc::BleState;
using hc::fake::FakeBleCentralFactory;

// Lets BleState serve as a QTest data column type.
Q_DECLARE_METATYPE(hc::BleState)

namespace {

// The scanner is declared last, so member order builds it after the factory and lists it is given.
// The test keeps its own shared pointers to both so it can read them.
struct Rig
{
    std::shared_ptr<FakeBleCentralFactory> air = std::make_shared<FakeBleCentralFactory>();
    std::shared_ptr<BeaconLists> lists = std::make_shared<BeaconLists>();
    BeaconScanner scanner{air, hc::BeaconDecoder(beacontest::testConfig()), lists};

    // Lets every advertisement handed to the air so far reach the scanner.
    void settle() { scanner.drain(); }
};

// Beacon A: 2748D00042, B: 291A00042.
hc::BleAdvertisement beaconA(quint8 byte25 = 0x40 | 3, int rssi = -50)
{
    // Status byte 0x40 | 3 carries battery 1 and IV number 3.
    return beacon(0xABCD, 0x002A, byte25, rssi);
}
hc::BleAdvertisement beaconB(quint8 byte25 = 0xC0 | 7, int rssi = -60)
{
    // 0xC0 | 7 carries battery 3 and IV number 7. Major 0x123A yields the ID 291A00042.
    return beacon(0x123A, 0x002A, byte25, rssi);
}

} // namespace

class TestBeaconScanner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scanCollectsUntilStopped()
    {
        Rig rig;
        rig.scanner.startPBeacon();
        rig.settle();
        QCOMPARE(rig.air->scanStarts(), 1);
        QVERIFY(rig.air->everyScanAllowedDuplicates());

        // The advertising runs on another thread and is joined before settle, so the drain sees
        // all eight advertisements.
        std::thread radio([&] {
            for (int i = 0; i < 5; ++i)
                rig.air->advertise(beaconA());
            rig.air->advertise(beaconB());
            rig.air->advertise(beacon(0x1111, 1, 0, -70)); // too weak
            rig.air->advertise(beaconA(0x00 | 3));         // A again, another battery level
        });
        radio.join();
        rig.settle();
        QCOMPARE(rig.lists->snapshot().sBeaconData, std::optional<QString>("2748D00042|291A00042"));
        // A's second level, 0, is ignored, so the battery list keeps 1 for A and 3 for B.
        QCOMPARE(rig.lists->beaconBatteryValue(), QStringLiteral("1|3"));

        rig.scanner.stopPBeacon();
        QCOMPARE(rig.air->scanStops(), 1);
        rig.air->advertise(beacon(0x2222, 2, 0, -30)); // after the stop: not recorded
        rig.settle();
        QCOMPARE(rig.lists->sBeaconData(), std::optional<QString>("2748D00042|291A00042"));

        rig.scanner.stopPBeacon(); // not scanning: the manager is not told again
        QCOMPARE(rig.air->scanStops(), 1);
        // No manager call may be counted as off-queue at any point of the test.
        QCOMPARE(rig.air->offQueueCalls(), 0);
    }

    void onlyPoweredOnStartsTheScan_data()
    {
        QTest::addColumn<BleState>("initial");
        // Every state except PoweredOn; each must hold the scan back until the central reports
        // PoweredOn.
        QTest::newRow("unknown") << BleState::Unknown;
        QTest::newRow("resetting") << BleState::Resetting;
        QTest::newRow("unsupported") << BleState::Unsupported;
        QTest::newRow("unauthorized") << BleState::Unauthorized;
        QTest::newRow("powered off") << BleState::PoweredOff;
    }
    void onlyPoweredOnStartsTheScan()
    {
        QFETCH(BleState, initial);
        Rig rig;
        rig.air->setInitialState(initial);
        rig.scanner.startPBeacon();
        rig.settle();
        // An advertisement that arrives while the central is not powered on is not recorded.
        rig.air->advertise(beaconA());
        rig.settle();
        QCOMPARE(rig.air->scanStarts(), 0);
        QCOMPARE(rig.lists->sBeaconData(), std::nullopt);
        // Stopping a scan that never started does not reach scanStop.
        rig.scanner.stopPBeacon();
        QCOMPARE(rig.air->scanStops(), 0);

        rig.air->setState(BleState::PoweredOn); // switched on during the scan
        rig.settle();
        QCOMPARE(rig.air->scanStarts(), 1);
        rig.air->advertise(beaconA());
        rig.settle();
        QCOMPARE(rig.lists->sBeaconData(), std::optional<QString>("2748D00042"));
        QCOMPARE(rig.air->offQueueCalls(), 0);
    }

    void everyScanHasANewManager()
    {
        Rig rig;
        rig.scanner.startPBeacon();
        rig.settle();
        rig.air->advertise(beaconB());
        rig.settle();
        rig.scanner.stopPBeacon();
        QCOMPARE(rig.lists->beaconBatteryValue(), QStringLiteral("3"));

        // Next scan finds nothing: the IDs are gone, the battery list stays.
        rig.scanner.startPBeacon();
        rig.settle();
        // Each startPBeacon creates a new manager, so two scans made two managers.
        QCOMPARE(rig.air->createdCount(), 2);
        QCOMPARE(rig.air->scanStarts(), 2);
        rig.scanner.stopPBeacon();
        QCOMPARE(rig.lists->sBeaconData(), std::nullopt);
        QCOMPARE(rig.lists->beaconBatteryValue(), QStringLiteral("3"));

        // startBeacon alone replaces the manager but keeps the IDs.
        rig.scanner.startPBeacon();
        rig.settle();
        rig.air->advertise(beaconA());
        rig.settle();
        rig.scanner.startBeacon();
        rig.settle();
        // The third startPBeacon and then startBeacon each create one more, making four.
        QCOMPARE(rig.air->createdCount(), 4);
        rig.air->advertise(beaconB());
        rig.settle();
        QCOMPARE(rig.lists->sBeaconData(), std::optional<QString>("2748D00042|291A00042"));
        // After the manager swap, A keeps battery 1 from 0x40 | 3 and B is added with 3.
        QCOMPARE(rig.lists->beaconBatteryValue(), QStringLiteral("1|3"));
        QCOMPARE(rig.air->offQueueCalls(), 0);
    }

    // Advertisements pour in from a worker thread while scans start and stop and a reader takes
    // the lists: every reading pairs each ID with its own battery level.
    void listsArePublishedTogether()
    {
        Rig rig;
        // Majors step by 16, so each has low nibble 0 and a distinct ID. Battery cycles as i % 4,
        // and the IV number equals i, all within range.
        constexpr int kBeacons = 24;
        QHash<QString, QString> levelOf;
        QList<hc::BleAdvertisement> ads;
        for (int i = 0; i < kBeacons; ++i) {
            const quint8 byte25 = quint8(((i % 4) << 6) | (i % 64));
            ads.append(beacon(quint16(0x1000 + i * 16), quint16(i), byte25, -40));
            // levelOf is what the reader checks against, keyed with the decoder's own ID function.
            levelOf.insert(hc::BeaconDecoder::beaconId(quint16(0x1000 + i * 16), quint16(i)),
                           QString::number(i % 4));
        }

        // These flags are shared by three threads. torn counts readings whose two lists disagree.
        std::atomic<bool> done{false};
        std::atomic<int> readings{0};
        std::atomic<int> torn{0};
        std::thread radio([&] {
            while (!done) {
                for (const hc::BleAdvertisement& ad : std::as_const(ads))
                    rig.air->advertise(ad);
                rig.scanner.drain(); // a radio does not outrun the scan queue without bound
            }
        });
        std::thread reader([&] {
            while (!done) {
                const BeaconLists::Snapshot s = rig.lists->snapshot();
                // Right after a scan start the IDs are cleared and there is nothing to check.
                if (!s.sBeaconData)
                    continue;
                ++readings;
                const QStringList ids = s.sBeaconData->split(u'|');
                const QStringList levels = s.beaconBatteryValue.split(u'|');
                // Unequal lengths or a repeated ID mean the snapshot mixed two states of the
                // lists.
                if (ids.size() != levels.size() ||
                    ids.size() != QSet<QString>(ids.begin(), ids.end()).size()) {
                    ++torn;
                    continue;
                }
                for (int i = 0; i < ids.size(); ++i)
                    if (levelOf.value(ids.at(i)) != levels.at(i))
                        ++torn;
            }
        });

        // There are twenty scans, each held open until at least three IDs are listed, so starts
        // and stops race the radio thread.
        for (int scan = 0; scan < 20; ++scan) {
            rig.scanner.startPBeacon();
            QTRY_VERIFY(rig.lists->sBeaconData().value_or(QString()).count(u'|') >= 2);
            rig.scanner.stopPBeacon();
        }
        // The reader must have checked more than 100 non-empty snapshots before the threads are
        // told to stop.
        QTRY_VERIFY(readings.load() > 100);
        done = true;
        radio.join();
        reader.join();
        QCOMPARE(torn.load(), 0);
        // Exactly one manager was created per scan.
        QCOMPARE(rig.air->createdCount(), 20);
        QCOMPARE(rig.air->offQueueCalls(), 0);
    }

    // The desktop fallback: a scan sees the beacons listed in the device profile, over and over.
    void profileBeaconsAreScanned()
    {
        const hc::BleAdvertisement a = beaconA();
        const hc::BleAdvertisement b = beaconB();
        // The second entry has null data and the third has no rssi. B appears twice, the second
        // time as upper-case hex.
        const QJsonDocument profile =
            QJsonDocument::fromJson(QStringLiteral(R"({"beacons": [
                {"manufacturerData": "%1", "rssi": -55},
                {"manufacturerData": null, "rssi": -40},
                {"manufacturerData": "%2"},
                {"manufacturerData": "%3", "rssi": -62}]})")
                                        .arg(QString::fromLatin1(a.manufacturerData->toHex()),
                                             QString::fromLatin1(b.manufacturerData->toHex()),
                                             QString::fromLatin1(b.manufacturerData->toHex().toUpper()))
                                        .toUtf8());
        const auto loaded = hc::ProfileBleCentralFactory::fromJson(
            profile.object().value(QLatin1String("beacons")), std::chrono::milliseconds(1));
        // fromJson gives either a factory or error text, which QVERIFY2 prints on failure.
        QVERIFY2(loaded.factory, qPrintable(loaded.error));

        auto lists = std::make_shared<BeaconLists>();
        BeaconScanner scanner(loaded.factory, hc::BeaconDecoder(beacontest::testConfig()), lists);
        scanner.startPBeacon();
        // There is no drain here, so QTRY polls until the profile's advertisements have come
        // through. B is listed once despite its two entries.
        QTRY_COMPARE(lists->sBeaconData(), std::optional<QString>("2748D00042|291A00042"));
        QCOMPARE(lists->beaconBatteryValue(), QStringLiteral("1|3"));
        scanner.stopPBeacon();
    }
};

QTEST_GUILESS_MAIN(TestBeaconScanner)
#include "tst_beaconscanner.moc"
