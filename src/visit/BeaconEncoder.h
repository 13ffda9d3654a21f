#pragma once
// Builds the manufacturer data of an authentic beacon under a beacon configuration, in the layout
// that BeaconDecoder reads (BeaconDecoder.h):
//
//   0-3    a fixed header, 4C 00 02 15
//   4-19   the fixed beacon UUID as one AES-128-CBC block (no padding) under the key and the base
//          IV with each byte XORed with the IV number
//   20-21  major, big-endian; 22-23 minor, big-endian
//   24     a fixed C5
//   25     battery level (0-3) in bits 7-6, IV number (0-63) in bits 5-0
//
// It lets a desktop list beacons of the configured key in its device profile (see
// `homecare --encode-beacon`). Stateless apart from the configuration; safe from any thread.
#include "visit/BeaconConfig.h"

#include <QByteArray>

#include <optional>

namespace hc {

class BeaconEncoder
{
public:
    explicit BeaconEncoder(BeaconConfig config) : m_config(std::move(config)) {}

    // The 26 bytes; std::nullopt when battery is not 0-3, ivNumber not 0-63, or the cipher
    // library fails.
    std::optional<QByteArray> manufacturerData(quint16 major, quint16 minor, int battery, int ivNumber) const;

private:
    BeaconConfig m_config;
};

} // namespace hc
