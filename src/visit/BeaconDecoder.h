#pragma once
// Checks one BLE advertisement against the beacon rules and reads the beacon ID and battery level.
//
// Manufacturer data of a beacon: exactly 26 bytes.
//   0-3    header, not examined
//   4-19   encrypted UUID: one AES-128-CBC block that must decrypt to the fixed beacon UUID
//   20-21  major M, big-endian
//   22-23  minor m, big-endian
//   24     not examined
//   25     read unsigned: bits 7-6 battery level 0-3, bits 5-0 IV number 0-63
//
// Steps, in this order; the first that fails refuses the advertisement:
//   D1 manufacturer data present and exactly 26 bytes;
//   D4 the encrypted UUID decrypts, under the key and the base IV with each byte XORed with the IV
//      number, to the fixed UUID;
//   D5 the RSSI is present and from -69 to -1 inclusive;
//   D6 IV number - RSSI < 140. Only the IV number counts here, not the battery bits, so that a
//      beacon reporting a low battery is accepted like any other and its warning can be given.
// Beacon ID: decimal of M >> 4 (no leading zeros), one upper-case hexadecimal digit of M & 0xF,
// then m in decimal padded with zeros to 5 digits: 7 to 10 characters (AB CD / 00 2A: "2748D00042").
//
// Stateless apart from the configuration: safe to use from any number of threads at once (every
// decryption has its own cipher state).
#include "platform/BleCentral.h"
#include "visit/BeaconConfig.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

struct BeaconReading
{
    QString beaconId;
    int battery = 0;  // 0-3
    int ivNumber = 0; // 0-63
};

enum class BeaconRefusal {
    None,
    NoManufacturerData,
    WrongLength,
    DecryptionFailed, // the cipher library failed; not expected
    WrongUuid,
    NoRssi,
    SignalOutOfRange,
    TooFar,
};

struct BeaconDecodeResult
{
    std::optional<BeaconReading> reading; // set when accepted
    BeaconRefusal refusal = BeaconRefusal::None;
};

class BeaconDecoder
{
public:
    static constexpr int kManufacturerDataLength = 26;

    explicit BeaconDecoder(BeaconConfig config) : m_config(std::move(config)) {}

    const BeaconConfig& config() const { return m_config; }

    BeaconDecodeResult decode(const BleAdvertisement& advertisement) const;

    // The 16 plaintext bytes of a 16-byte encrypted UUID under the IV of ivNumber (0-63; only the
    // low 6 bits are used). std::nullopt when encrypted is not 16 bytes or the cipher fails.
    std::optional<QByteArray> decryptUUID(const QByteArray& encrypted, int ivNumber) const;

    static QString beaconId(quint16 major, quint16 minor);
    // D5 and D6 for a byte 25 and an RSSI.
    static bool signalInRange(int rssi);
    static bool withinRange(quint8 byte25, int rssi);

private:
    BeaconConfig m_config;
};

} // namespace hc
