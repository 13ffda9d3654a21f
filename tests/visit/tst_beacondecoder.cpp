/*
 * Exercises BeaconDecoder and BeaconConfig against the shared beacon fixtures. decryptUUID is
 * checked under several IV numbers. decode is checked on rows that vary one property of an
 * advertisement at a time, each expecting a reading with beacon ID and battery or one
 * BeaconRefusal. withinRange is checked on its own at its boundary. The configuration tests load
 * values from fake settings and secure stores, and check that a changed key, IV or UUID changes
 * what decodes.
 */
#include "platform/fake/FakeSecureStore.h"
#include "platform/fake/FakeSettingsStore.h"
#include "support/BeaconFixtures.h"
#include "visit/BeaconDecoder.h"

#include <QtTest>

using beacontest::beacon;
using beacontest::fixtures;
using beacontest::manufacturerData;
using hc::BeaconDecoder;
using hc::BeaconRefusal;

// Registered so the refusal and the advertisement can be QTest data columns.
Q_DECLARE_METATYPE(BeaconRefusal)
Q_DECLARE_METATYPE(hc::BleAdvertisement)

class TestBeaconDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decryptsUnderTheXoredIv_data()
    {
        QTest::addColumn<int>("ivNumber");
        QTest::newRow("0: base IV unchanged") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("63: every byte XOR 0x3F") << 63;
    }
    // The IV number is XORed into every byte of the base IV, so 0 leaves it unchanged and 63 flips
    // the low six bits of each byte. Decryption must give the fixture UUID as lower-case hex
    // without hyphens.
    void decryptsUnderTheXoredIv()
    {
        QFETCH(int, ivNumber);
        const BeaconDecoder decoder(beacontest::testConfig());
        const std::optional<QByteArray> plain =
            decoder.decryptUUID(fixtures().byIvNumber.at(ivNumber), ivNumber);
        QVERIFY(plain);
        QCOMPARE(plain->toHex(), fixtures().uuid.toLower().remove(u'-').toLatin1());
        // Another IV number gives another plaintext.
        QVERIFY(decoder.decryptUUID(fixtures().byIvNumber.at(ivNumber), ivNumber ^ 1) != plain);
        // Input shorter than one 16-byte block gives no plaintext.
        QVERIFY(!decoder.decryptUUID(QByteArray(15, 'x'), ivNumber));
    }

    void decode_data()
    {
        QTest::addColumn<hc::BleAdvertisement>("advertisement");
        QTest::addColumn<BeaconRefusal>("refusal");
        QTest::addColumn<QString>("beaconId");
        QTest::addColumn<int>("battery");

        const auto accepted = [](const char* name, hc::BleAdvertisement ad, const QString& id, int battery) {
            QTest::newRow(name) << ad << BeaconRefusal::None << id << battery;
        };
        // Refused rows carry an empty ID and battery 0, which decode() then skips.
        const auto refused = [](const char* name, hc::BleAdvertisement ad, BeaconRefusal why) {
            QTest::newRow(name) << ad << why << QString() << 0;
        };
        // The ID is the top 12 bits of major in decimal, its low nibble in upper-case hex, then
        // minor in decimal padded to five digits. Here 0xABC is 2748, the nibble is D and 0x2A is
        // 00042.
        const QString id = QStringLiteral("2748D00042"); // major AB CD, minor 00 2A

        accepted("iv 0", beacon(0xABCD, 0x002A, 0, -50), id, 0);
        accepted("iv 63", beacon(0xABCD, 0x002A, 63, -50), id, 0);

        // Signal range (D5).
        accepted("rssi -69 passes", beacon(0xABCD, 0x002A, 5, -69), id, 0);
        accepted("rssi -1 passes", beacon(0xABCD, 0x002A, 5, -1), id, 0);
        // Accepted RSSI runs from -69 to -1. -70 and anything at or above 0 is refused, and a
        // missing RSSI has a refusal of its own.
        refused("rssi -70 refused", beacon(0xABCD, 0x002A, 5, -70), BeaconRefusal::SignalOutOfRange);
        refused("rssi 0 refused", beacon(0xABCD, 0x002A, 5, 0), BeaconRefusal::SignalOutOfRange);
        refused("rssi 5 refused", beacon(0xABCD, 0x002A, 5, 5), BeaconRefusal::SignalOutOfRange);
        refused("rssi -128 refused", beacon(0xABCD, 0x002A, 5, -128), BeaconRefusal::SignalOutOfRange);
        refused("rssi absent refused", beacon(0xABCD, 0x002A, 5, std::nullopt), BeaconRefusal::NoRssi);

        // Range (D6) counts the IV number only; byte 25 is read unsigned.
        accepted("byte25 70, rssi -69", beacon(0xABCD, 0x002A, 70, -69), id, 1);
        // Battery is the top two bits of byte 25 and the IV number the low six. 70 is 0b01000110,
        // giving battery 1 and IV 6; 255 gives battery 3 and IV 63.
        accepted("byte25 71, rssi -69", beacon(0xABCD, 0x002A, 71, -69), id, 1);
        accepted("byte25 128, rssi -12", beacon(0xABCD, 0x002A, 128, -12), id, 2);
        accepted("byte25 255, rssi -69", beacon(0xABCD, 0x002A, 255, -69), id, 3);

        // Each battery level, at the weakest accepted signal.
        accepted("battery 0", beacon(0xABCD, 0x002A, (0 << 6) | 9, -69), id, 0);
        // (1 << 6) | 9 puts battery 1 above IV number 9.
        accepted("battery 1", beacon(0xABCD, 0x002A, (1 << 6) | 9, -69), id, 1);
        accepted("battery 2", beacon(0xABCD, 0x002A, (2 << 6) | 9, -69), id, 2);
        accepted("battery 3", beacon(0xABCD, 0x002A, (3 << 6) | 9, -69), id, 3);

        // Beacon ID text of major and minor.
        accepted("id 12 3A / 00 2A", beacon(0x123A, 0x002A, 1, -40), QStringLiteral("291A00042"), 0);
        // Zero major and minor give "0", "0" and "00000". The top 12 bits are not padded, so
        // 0x3E8F with minor 0x0100 gives 1000, F, 00256.
        accepted("id 00 00 / 00 00", beacon(0x0000, 0x0000, 1, -40), QStringLiteral("0000000"), 0);
        accepted("id 3E 8F / 01 00", beacon(0x3E8F, 0x0100, 1, -40), QStringLiteral("1000F00256"), 0);
        accepted("id FF FF / FF FF", beacon(0xFFFF, 0xFFFF, 1, -40), QStringLiteral("4095F65535"), 0);

        // Shape and authenticity.
        const QByteArray good = beacon(0xABCD, 0x002A, 5, -50).manufacturerData.value();
        refused("no manufacturer data", hc::BleAdvertisement{std::nullopt, -50, {}},
                BeaconRefusal::NoManufacturerData);
        // An empty array is refused for its length, not as missing data.
        refused("empty manufacturer data", hc::BleAdvertisement{QByteArray(), -50, {}},
                BeaconRefusal::WrongLength);
        refused("25 bytes", hc::BleAdvertisement{good.left(25), -50, {}}, BeaconRefusal::WrongLength);
        refused("27 bytes", hc::BleAdvertisement{good + '\0', -50, {}}, BeaconRefusal::WrongLength);
        // A block that decrypts properly but to a different UUID is refused.
        refused("other UUID",
                hc::BleAdvertisement{manufacturerData(fixtures().otherUuidAtIv0, 0xABCD, 0x002A, 0), -50, {}},
                BeaconRefusal::WrongUuid);
        // A ciphertext made under IV 5 but sent with IV number 6 decrypts to something other than
        // the UUID.
        refused(
            "iv number of another block",
            hc::BleAdvertisement{manufacturerData(fixtures().byIvNumber.at(5), 0xABCD, 0x002A, 6), -50, {}},
            BeaconRefusal::WrongUuid);
        // 0xC0 is IV number 0 with battery 3, and the IV 0 ciphertext still matches. The row has
        // an empty ID, so decode() checks only that a reading exists.
        refused("battery bits are not part of the IV",
                hc::BleAdvertisement{
                    manufacturerData(fixtures().byIvNumber.at(0), 0xABCD, 0x002A, 0xC0 | 0), -50, {}},
                BeaconRefusal::None);
    }
    void decode()
    {
        QFETCH(hc::BleAdvertisement, advertisement);
        QFETCH(BeaconRefusal, refusal);
        QFETCH(QString, beaconId);
        QFETCH(int, battery);

        const hc::BeaconDecodeResult result = BeaconDecoder(beacontest::testConfig()).decode(advertisement);
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(bool(result.reading), refusal == BeaconRefusal::None);
        // Rows from refused() carry an empty ID, so ID and battery are compared only for rows made
        // by accepted().
        if (result.reading && !beaconId.isEmpty()) {
            QCOMPARE(result.reading->beaconId, beaconId);
            QCOMPARE(result.reading->battery, battery);
        }
    }

    // The range test is strict and ignores the battery bits; with a valid RSSI it always holds.
    void rangeTestIsStrict_data()
    {
        QTest::addColumn<int>("byte25");
        QTest::addColumn<int>("rssi");
        QTest::addColumn<bool>("within");
        // The test is IV number minus RSSI below 140: 63 − (−76) = 139 passes and 140 does not.
        QTest::newRow("63 - -76 = 139") << 0x3F << -76 << true;
        QTest::newRow("63 - -77 = 140") << 0x3F << -77 << false;
        QTest::newRow("255: battery bits ignored, 139") << 0xFF << -76 << true;
        QTest::newRow("255: battery bits ignored, 140") << 0xFF << -77 << false;
        QTest::newRow("192 at -69") << 0xC0 << -69 << true;
    }
    void rangeTestIsStrict()
    {
        QFETCH(int, byte25);
        QFETCH(int, rssi);
        QFETCH(bool, within);
        QCOMPARE(BeaconDecoder::withinRange(quint8(byte25), rssi), within);
    }

    void configurationFromTheStores_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("errorKey"); // "" when valid
        // Nothing is stored, so every value comes from the defaults, which equal the fixture
        // values.
        QTest::newRow("all absent: defaults") << QString() << QString() << QString() << QString();
        QTest::newRow("lower-case UUID") << fixtures().uuid.toLower() << QString() << QString() << QString();
        // The UUID must keep its hyphens and hex digits. A key of 15 characters and an IV of 17
        // are refused, and so are 16-character values containing '!' or 'é'.
        QTest::newRow("UUID without hyphens")
            << QString(fixtures().uuid).remove(u'-') << QString() << QString() << "BeaconUUID";
        QTest::newRow("UUID with a non-hex digit")
            << QString(fixtures().uuid).replace(0, 1, u'G') << QString() << QString() << "BeaconUUID";
        QTest::newRow("short key") << QString() << "abcdefghijklmno" << QString() << "BeaconAESKey";
        QTest::newRow("key with a symbol") << QString() << "abcdefghijklmno!" << QString() << "BeaconAESKey";
        QTest::newRow("long IV") << QString() << QString() << "abcdefghijklmnopq"
                                 << "BeaconBaseIV";
        QTest::newRow("IV with a non-ASCII letter")
            << QString() << QString() << QString::fromUtf8("abcdefghijklmnoé") << "BeaconBaseIV";
    }
    void configurationFromTheStores()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, errorKey);

        hc::fake::FakeSettingsStore settings;
        hc::fake::FakeSecureStore secure;
        // A null string leaves the entry out of the store; this differs from storing an empty
        // text.
        if (!uuid.isNull())
            settings.setText(QStringLiteral("BeaconUUID"), uuid);
        if (!key.isNull())
            secure.setSecret(QStringLiteral("BeaconAESKey"), key);
        if (!iv.isNull())
            secure.setSecret(QStringLiteral("BeaconBaseIV"), iv);

        const hc::BeaconConfig::LoadResult loaded = hc::BeaconConfig::load(settings, secure);
        if (!errorKey.isEmpty()) {
            QVERIFY(!loaded.config);
            QVERIFY2(loaded.error.contains(errorKey), qPrintable(loaded.error));
            // The error names the failing entry but must not contain the key text itself.
            if (!key.isEmpty())
                QVERIFY(!loaded.error.contains(key)); // the key itself is never reported
            return;
        }
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        // Even when stored in lower case, the UUID reads back in the fixtures' spelling.
        QCOMPARE(loaded.config->uuid(), fixtures().uuid);
        // The defaults are the test values: the fixtures decode under them.
        const BeaconDecoder decoder(*loaded.config);
        // IV number 17 at RSSI -30 lies inside the accepted signal range and the range test.
        QVERIFY(decoder.decode(beacon(0xABCD, 0x002A, 17, -30)).reading);
    }

    void configuredValuesAreUsed()
    {
        // A beacon of the test set is refused under another key, and under another UUID.
        const BeaconDecoder otherKey(
            *hc::BeaconConfig::make(fixtures().uuid, QStringLiteral("0123456789abcdef"), fixtures().baseIv)
                 .config);
        // The same advertisement decrypts to something else under a different key or base IV, so
        // it is refused as WrongUuid.
        QCOMPARE(otherKey.decode(beacon(0xABCD, 0x002A, 0, -30)).refusal, BeaconRefusal::WrongUuid);
        const BeaconDecoder otherIv(
            *hc::BeaconConfig::make(fixtures().uuid, fixtures().key, QStringLiteral("0123456789abcdef"))
                 .config);
        QCOMPARE(otherIv.decode(beacon(0xABCD, 0x002A, 0, -30)).refusal, BeaconRefusal::WrongUuid);
        const BeaconDecoder otherUuid(
            *hc::BeaconConfig::make(QStringLiteral("0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0"), fixtures().key,
                                    fixtures().baseIv)
                 .config);
        // otherUuidAtIv0 is accepted once its own UUID is configured with the fixture key and base
        // IV.
        QVERIFY(otherUuid.decode({manufacturerData(fixtures().otherUuidAtIv0, 1, 2, 0), -30, {}}).reading);
    }
};

QTEST_GUILESS_MAIN(TestBeaconDecoder)
#include "tst_beacondecoder.moc"
