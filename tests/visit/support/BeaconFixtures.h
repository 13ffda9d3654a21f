#pragma once
// Beacon advertisements built from the test key, base IV and UUID, with the encrypted UUIDs that
// the openssl command line computed (tests/data/beacon/ciphertexts.json, made by make-fixtures.sh).
#include "platform/BleCentral.h"
#include "visit/BeaconConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace beacontest {

struct Fixtures
{
    QString key;
    QString baseIv;
    QString uuid;
    QByteArray otherUuidAtIv0;    // another UUID, encrypted under IV number 0
    QList<QByteArray> byIvNumber; // the test UUID encrypted under IV numbers 0-63
};

// Loads the fixture file; fails the calling test (QVERIFY) when it is damaged.
const Fixtures& fixtures();
hc::BeaconConfig testConfig();

// 26 bytes of manufacturer data: a fixed 4-byte header, encrypted UUID, major and minor
// (big-endian), a fixed byte 24 and byte 25.
QByteArray manufacturerData(const QByteArray& encryptedUuid, quint16 major, quint16 minor, quint8 byte25);
// An authentic advertisement: the test UUID encrypted under the IV number of byte25.
hc::BleAdvertisement beacon(quint16 major, quint16 minor, quint8 byte25, std::optional<int> rssi);

} // namespace beacontest
