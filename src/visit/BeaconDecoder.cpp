/*
 * Decodes one advertisement. decode() checks the length, reads major, minor and byte 25, and
 * decrypts bytes 4-19 through decryptUUID(). It compares the plaintext with the configured UUID
 * bytes, then applies the RSSI checks, returning the first refusal met. decryptUUID() makes a
 * fresh OpenSSL context per call and derives the IV from the base IV and the 6-bit IV number, so
 * calls share no mutable state.
 */
#include "visit/BeaconDecoder.h"

#include <openssl/evp.h>

#include <memory>

namespace hc {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr int kDecodedBlockSize = 16;

quint16 bigEndian16(const QByteArray& data, int at)
{
    return quint16((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
}

} // namespace

std::optional<QByteArray> BeaconDecoder::decryptUUID(const QByteArray& encrypted, int ivNumber) const
{
    if (encrypted.size() != kDecodedBlockSize)
        return std::nullopt;
    const QByteArray key = m_config.key();
    QByteArray iv = m_config.baseIv();
    for (char& byte : iv)
        byte = char(quint8(byte) ^ quint8(ivNumber & 0x3F));

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return std::nullopt;
    // Padding is off because the input is exactly one block; with padding on, DecryptFinal would
    // expect a pad and fail or shorten the output.
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return std::nullopt;
    // Room for two blocks, as OpenSSL may write up to the input length plus one block across
    // update and final.
    unsigned char out[2 * kDecodedBlockSize];
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(encrypted.constData()),
                          kDecodedBlockSize) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), out + written, &tail) != 1)
        return std::nullopt;
    if (written + tail != kDecodedBlockSize)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(out), kDecodedBlockSize);
}

QString BeaconDecoder::beaconId(quint16 major, quint16 minor)
{
    // Example: major 0xABCD (43981) gives 43981 >> 4 = 2748 and "D"; minor 0x002A gives "00042";
    // together "2748D00042".
    return QString::number(major >> 4) + QString::number(major & 0xF, 16).toUpper() +
           QStringLiteral("%1").arg(minor, 5, 10, QLatin1Char('0'));
}

bool BeaconDecoder::signalInRange(int rssi)
{
    return rssi >= -69 && rssi <= -1;
}

bool BeaconDecoder::withinRange(quint8 byte25, int rssi)
{
    const int ivNumber = byte25 & 0x3F;
    // Example: IV number 10 with RSSI -60 gives 10 + 60 = 70, below 140, so accepted.
    return ivNumber - rssi < 140;
}

BeaconDecodeResult BeaconDecoder::decode(const BleAdvertisement& advertisement) const
{
    // D1
    if (!advertisement.manufacturerData)
        return {std::nullopt, BeaconRefusal::NoManufacturerData};
    const QByteArray& data = *advertisement.manufacturerData;
    if (data.size() != kManufacturerDataLength)
        return {std::nullopt, BeaconRefusal::WrongLength};

    // D2, D3
    const quint8 byte25 = quint8(data.at(25));
    BeaconReading reading;
    reading.ivNumber = byte25 & 0x3F;
    reading.battery = byte25 >> 6;
    reading.beaconId = beaconId(bigEndian16(data, 20), bigEndian16(data, 22));

    // D4
    const std::optional<QByteArray> plain = decryptUUID(data.mid(4, kDecodedBlockSize), reading.ivNumber);
    if (!plain)
        return {std::nullopt, BeaconRefusal::DecryptionFailed};
    // Without padding, a wrong key or IV does not make decryption fail but yields other bytes, so
    // this comparison is what refuses a beacon of another configuration.
    if (*plain != m_config.uuidBytes())
        return {std::nullopt, BeaconRefusal::WrongUuid};

    // D5, D6
    if (!advertisement.rssi)
        return {std::nullopt, BeaconRefusal::NoRssi};
    if (!signalInRange(*advertisement.rssi))
        return {std::nullopt, BeaconRefusal::SignalOutOfRange};
    if (!withinRange(byte25, *advertisement.rssi))
        return {std::nullopt, BeaconRefusal::TooFar};
    return {reading, BeaconRefusal::None};
}

} // namespace hc
