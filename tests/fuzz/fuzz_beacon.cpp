// Feeds arbitrary advertisements to the beacon decoder under the test configuration.
//
// Input layout: byte 0 flags (bit 0: manufacturer data present, bit 1: RSSI present), byte 1 the
// RSSI as a signed byte, the rest the manufacturer data. Every accepted advertisement must carry a
// well-formed ID and a battery level 0-3 and must pass the signal rules.
#include "visit/BeaconDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const hc::BeaconDecoder decoder(hc::BeaconConfig::defaults());
    if (size < 2)
        return 0;
    hc::BleAdvertisement advertisement;
    if (data[0] & 1)
        advertisement.manufacturerData =
            QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    if (data[0] & 2)
        advertisement.rssi = int(int8_t(data[1]));

    const hc::BeaconDecodeResult result = decoder.decode(advertisement);
    if (result.reading) {
        const QString& id = result.reading->beaconId;
        if (id.size() < 7 || id.size() > 10 || result.reading->battery < 0 || result.reading->battery > 3)
            std::abort();
        if (advertisement.manufacturerData->size() != 26 || !advertisement.rssi || *advertisement.rssi > -1 ||
            *advertisement.rssi < -69)
            std::abort();
    }
    return 0;
}
