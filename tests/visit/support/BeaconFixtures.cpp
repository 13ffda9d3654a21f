/*
 * Loads the beacon test fixtures once from a JSON file and builds advertisements from them. load()
 * reads the key, base IV, UUID and hex ciphertexts, and fixtures() caches the result in a
 * function-local static on first use. testConfig() and beacon() both draw on that cache; beacon()
 * picks its ciphertext by the IV number carried in byte 25.
 */
#include "BeaconFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace beacontest {
namespace {

Fixtures load()
{
    QFile file(QStringLiteral(HC_TEST_DATA_DIR "/beacon/ciphertexts.json"));
    // qFatal ends the whole test process, not just the calling test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open the beacon fixtures");
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Fixtures f;
    f.key = root.value(QLatin1String("key")).toString();
    f.baseIv = root.value(QLatin1String("baseIv")).toString();
    f.uuid = root.value(QLatin1String("uuid")).toString();
    f.otherUuidAtIv0 = QByteArray::fromHex(root.value(QLatin1String("otherUuidAtIv0")).toString().toLatin1());
    for (const QJsonValue& v : root.value(QLatin1String("byIvNumber")).toArray())
        f.byIvNumber.append(QByteArray::fromHex(v.toString().toLatin1()));
    // Missing or non-array entries read as empty and fail these checks, which require 64
    // ciphertexts (one per IV number) and one 16-byte block.
    if (f.byIvNumber.size() != 64 || f.otherUuidAtIv0.size() != 16)
        qFatal("damaged beacon fixtures");
    return f;
}

} // namespace

const Fixtures& fixtures()
{
    static const Fixtures f = load();
    return f;
}

hc::BeaconConfig testConfig()
{
    const Fixtures& f = fixtures();
    return *hc::BeaconConfig::make(f.uuid, f.key, f.baseIv).config;
}

QByteArray manufacturerData(const QByteArray& encryptedUuid, quint16 major, quint16 minor, quint8 byte25)
{
    QByteArray data = QByteArray::fromHex("4c000215");
    data += encryptedUuid;
    // Big-endian: major 0xABCD appends 0xAB, then 0xCD.
    data.append(char(major >> 8)).append(char(major & 0xFF));
    data.append(char(minor >> 8)).append(char(minor & 0xFF));
    data.append(char(0xC5));
    data.append(char(byte25));
    return data;
}

hc::BleAdvertisement beacon(quint16 major, quint16 minor, quint8 byte25, std::optional<int> rssi)
{
    // Only the low six bits of byte25 choose the ciphertext, so 70 uses IV number 6; the top two
    // bits pass into the data unchanged.
    return {manufacturerData(fixtures().byIvNumber.at(byte25 & 0x3F), major, minor, byte25), rssi, {}};
}

} // namespace beacontest
