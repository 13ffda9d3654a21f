// The beacon encoder against the ciphertexts the openssl command line computed, and against the
// decoder: what it builds under a configuration is an authentic beacon under that configuration
// only.
#include "support/BeaconFixtures.h"

#include "visit/BeaconDecoder.h"
#include "visit/BeaconEncoder.h"

#include <QtTest>

using namespace hc;

class TestBeaconEncoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsWhatTheDecoderAccepts_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("battery");
        QTest::addColumn<int>("ivNumber");
        QTest::addColumn<QString>("beaconId");
        QTest::newRow("zeros") << 0 << 0 << 0 << 0 << "0000000";
        QTest::newRow("example") << 0xABCD << 0x002A << 3 << 0 << "2748D00042";
        QTest::newRow("largest") << 0xFFFF << 0xFFFF << 3 << 63 << "4095F65535";
        QTest::newRow("low battery, middle IV") << 100 << 42 << 1 << 37 << "6400042";
    }
    void buildsWhatTheDecoderAccepts()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, battery);
        QFETCH(int, ivNumber);
        QFETCH(QString, beaconId);
        const std::optional<QByteArray> data =
            BeaconEncoder(beacontest::testConfig())
                .manufacturerData(quint16(major), quint16(minor), battery, ivNumber);
        QVERIFY(data);
        // The same bytes as the fixtures, whose encrypted UUIDs the openssl command line made.
        QCOMPARE(data->toHex(),
                 beacontest::manufacturerData(beacontest::fixtures().byIvNumber.at(ivNumber), quint16(major),
                                              quint16(minor), quint8((battery << 6) | ivNumber))
                     .toHex());

        const BeaconDecodeResult decoded = BeaconDecoder(beacontest::testConfig()).decode({*data, -55, {}});
        QVERIFY(decoded.reading);
        QCOMPARE(decoded.reading->beaconId, beaconId);
        QCOMPARE(decoded.reading->battery, battery);
        QCOMPARE(decoded.reading->ivNumber, ivNumber);
    }

    void anotherKeyMakesNoBeaconOfThisOne()
    {
        const BeaconConfig test = beacontest::testConfig();
        const BeaconConfig other = *BeaconConfig::make(test.uuid(), QStringLiteral("0123456789abcdef"),
                                                       QString::fromLatin1(test.baseIv()))
                                        .config;
        const std::optional<QByteArray> data = BeaconEncoder(other).manufacturerData(1, 2, 3, 4);
        QVERIFY(data);
        QVERIFY(BeaconDecoder(other).decode({*data, -55, {}}).reading);
        QCOMPARE(BeaconDecoder(test).decode({*data, -55, {}}).refusal, BeaconRefusal::WrongUuid);
    }

    void refusesOutOfRangeBits_data()
    {
        QTest::addColumn<int>("battery");
        QTest::addColumn<int>("ivNumber");
        QTest::newRow("battery 4") << 4 << 0;
        QTest::newRow("battery -1") << -1 << 0;
        QTest::newRow("IV number 64") << 0 << 64;
        QTest::newRow("IV number -1") << 0 << -1;
    }
    void refusesOutOfRangeBits()
    {
        QFETCH(int, battery);
        QFETCH(int, ivNumber);
        QCOMPARE(BeaconEncoder(beacontest::testConfig()).manufacturerData(1, 2, battery, ivNumber),
                 std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestBeaconEncoder)
#include "tst_beaconencoder.moc"
