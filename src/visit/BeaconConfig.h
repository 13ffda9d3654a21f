#pragma once
// The beacon authenticity values: the fixed beacon UUID, the beacon AES key and the base IV. They
// must match the beacons in service, so they are configuration:
//
//   "BeaconUUID"    settings store  36 characters, hexadecimal in 8-4-4-4-12 groups with hyphens
//                                    (kept and sent upper-case)
//   "BeaconAESKey"  secure store    16 ASCII letters and digits
//   "BeaconBaseIV"  secure store    16 ASCII letters and digits
//
// An absent value takes its default: this project's own test values, made at random for it, that
// only the test beacons use. A present value that breaks its format is a configuration error named
// by its key (the value itself is never reported or logged).
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

class SecureStore;
class SettingsStore;

namespace BeaconConfigKey {
inline const QString UUID = QStringLiteral("BeaconUUID");
inline const QString AESKey = QStringLiteral("BeaconAESKey");
inline const QString BaseIV = QStringLiteral("BeaconBaseIV");
} // namespace BeaconConfigKey

struct BeaconConfigLoadResult;

class BeaconConfig
{
public:
    using LoadResult = BeaconConfigLoadResult;

    static BeaconConfig defaults();
    // From the stores, each absent value taking its default.
    static LoadResult load(const SettingsStore& settings, const SecureStore& secureStore);
    // Checks the three texts; error names the first bad one.
    static LoadResult make(const QString& uuid, const QString& key, const QString& baseIv);

    // Upper-case 8-4-4-4-12 text, as sent in the beacon lookup.
    QString uuid() const { return m_uuid; }
    // The 16 bytes the plaintext of an authentic beacon equals.
    QByteArray uuidBytes() const { return m_uuidBytes; }
    QByteArray key() const { return m_key; }       // 16 bytes; never log it
    QByteArray baseIv() const { return m_baseIv; } // 16 bytes; never log it

private:
    BeaconConfig() = default;

    QString m_uuid;
    QByteArray m_uuidBytes;
    QByteArray m_key;
    QByteArray m_baseIv;
};

struct BeaconConfigLoadResult
{
    std::optional<BeaconConfig> config; // nullopt on error
    QString error;
};

} // namespace hc
