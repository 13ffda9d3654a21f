/*
 * Checks how the device profile's "beacons" member becomes the advertisement list of a BLE central
 * factory, and how that central replays the list to a delegate. Each data row writes a profile to
 * a temporary file, loads it through ProfileBleCentralFactory::fromProfile and expects either a
 * factory with a given number of advertisements or an error containing a given fragment. The
 * scanning test builds a factory directly, creates a central on a SerialQueue with a Recorder as
 * its delegate, and lets it deliver repeatedly. It then stops the scan on that queue and confirms
 * nothing more arrives.
 */
#include "platform/ProfileBleCentral.h"
#include "platform/ProfileDeviceSource.h"
#include "platform/SerialQueue.h"

#include <QtTest>

#include <mutex>

namespace {

// Callbacks arrive on the central's serial queue while the test thread reads, so every access goes
// through the mutex.
class Recorder : public hc::BleCentralDelegate
{
public:
    void centralManagerDidUpdateState(hc::BleCentral& central, hc::BleState state) override
    {
        std::lock_guard lock(mutex);
        states.append(int(state));
        // Scanning starts only once the central reports it is powered on.
        if (state == hc::BleState::PoweredOn)
            central.scanForPeripherals(true);
    }
    void centralManagerDidDiscover(hc::BleCentral&, const hc::BleAdvertisement& ad) override
    {
        std::lock_guard lock(mutex);
        seen.append(ad);
    }
    qsizetype seenCount()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }

    std::mutex mutex;
    QList<int> states;
    QList<hc::BleAdvertisement> seen;
};

} // namespace

class TestProfileBleCentral : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheBeaconsMember_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("error"); // part of the error text; "" when valid
        QTest::addColumn<int>("count");
        QTest::newRow("no member") << QByteArray(R"({"deviceName": "iPhone"})") << QString() << 0;
        QTest::newRow("empty list") << QByteArray(R"({"beacons": []})") << QString() << 0;
        // Four entries; null or absent members become nullopt rather than errors.
        QTest::newRow("entries") << QByteArray(R"({"beacons": [{"manufacturerData": "0aFF", "rssi": -60},
                                                                 {"manufacturerData": null}, {"rssi": null}, {}]})")
                                 << QString() << 4;
        QTest::newRow("not a list") << QByteArray(R"({"beacons": {}})") << "\"beacons\" must be a list" << 0;
        QTest::newRow("entry not an object")
            << QByteArray(R"({"beacons": ["0a0b"]})") << "entry 0 must be an object" << 0;
        // Entries count from 0: the empty object at 0 passes, and "abc" at 1 has an odd number of
        // hex digits.
        QTest::newRow("odd hex") << QByteArray(R"({"beacons": [{}, {"manufacturerData": "abc"}]})")
                                 << "entry 1" << 0;
        QTest::newRow("not hex") << QByteArray(R"({"beacons": [{"manufacturerData": "zz"}]})")
                                 << "manufacturerData" << 0;
        QTest::newRow("hex with spaces")
            << QByteArray(R"({"beacons": [{"manufacturerData": "0a 0b"}]})") << "manufacturerData" << 0;
        QTest::newRow("rssi fraction") << QByteArray(R"({"beacons": [{"rssi": -50.5}]})") << "rssi" << 0;
        QTest::newRow("rssi text") << QByteArray(R"({"beacons": [{"rssi": "-50"}]})") << "rssi" << 0;
        QTest::newRow("rssi too low") << QByteArray(R"({"beacons": [{"rssi": -129}]})") << "rssi" << 0;
        QTest::newRow("unknown member")
            << QByteArray(R"({"beacons": [{"txPower": 4}]})") << "unknown member \"txPower\"" << 0;
    }
    void readsTheBeaconsMember()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, error);
        QFETCH(int, count);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device-profile.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
        file.close();

        const auto loaded = hc::ProfileBleCentralFactory::fromProfile(path);
        // For error rows, there must be no factory, and the error must name the fault.
        if (!error.isEmpty()) {
            QVERIFY(!loaded.factory);
            QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
            return;
        }
        QVERIFY2(loaded.factory, qPrintable(loaded.error));
        QCOMPARE(loaded.factory->advertisements().size(), count);
        // The device source takes the same profile.
        QVERIFY2(hc::ProfileDeviceSource::load(path, dir.path()).source, "device profile refused");
        if (count == 4) {
            const QList<hc::BleAdvertisement>& ads = loaded.factory->advertisements();
            QCOMPARE(ads.at(0).manufacturerData, std::optional<QByteArray>(QByteArray::fromHex("0aff")));
            QCOMPARE(ads.at(0).rssi, std::optional<int>(-60));
            QCOMPARE(ads.at(1).manufacturerData, std::nullopt);
            QCOMPARE(ads.at(1).rssi, std::nullopt);
            QCOMPARE(ads.at(2).rssi, std::nullopt);
        }
    }

    // A missing profile file is not an error; it simply gives an empty list.
    void missingProfileMeansNoBeacons()
    {
        const auto loaded =
            hc::ProfileBleCentralFactory::fromProfile(QStringLiteral("/nonexistent/profile.json"));
        QVERIFY(loaded.factory);
        QVERIFY(loaded.factory->advertisements().isEmpty());
    }

    void deliversTheListWhileScanning()
    {
        const hc::BleAdvertisement one{QByteArray::fromHex("01"), -10, {}};
        const hc::BleAdvertisement two{std::nullopt, std::nullopt, {}};
        hc::ProfileBleCentralFactory factory({one, two}, std::chrono::milliseconds(1));
        auto queue = std::make_shared<hc::SerialQueue>(QStringLiteral("test.queue"));
        Recorder recorder;
        std::unique_ptr<hc::BleCentral> central = factory.create(recorder, queue);

        // Six deliveries means the two-entry list has been replayed at least three times.
        QTRY_VERIFY(recorder.seenCount() >= 6); // the list again and again
        // isScanning() and stopScan() run on the central's own queue.
        queue->sync([&] {
            QVERIFY(central->isScanning());
            central->stopScan();
        });
        // An empty sync drains anything queued before the stop, so the count read next is final.
        queue->sync([] {});
        const qsizetype stoppedAt = recorder.seenCount();
        QTest::qWait(20);
        // After 20 ms the count is unchanged, so no delivery came after the stop.
        QCOMPARE(recorder.seenCount(), stoppedAt);

        std::lock_guard lock(recorder.mutex);
        // Exactly one state change, PoweredOn, was reported.
        QCOMPARE(recorder.states, QList<int>{int(hc::BleState::PoweredOn)});
        // Each pass delivers the list in order, so even indexes hold the first advertisement and
        // odd indexes the second.
        for (qsizetype i = 0; i < recorder.seen.size(); ++i)
            QCOMPARE(recorder.seen.at(i).manufacturerData, (i % 2 == 0 ? one : two).manufacturerData);
    }
};

QTEST_GUILESS_MAIN(TestProfileBleCentral)
#include "tst_profileblecentral.moc"
