/*
 * Produces the 26-byte manufacturer data that BeaconDecoder accepts. The configured UUID bytes are
 * encrypted as one unpadded AES-128-CBC block under the base IV XORed with the IV number. The
 * block then follows the fixed header, and major, minor, the fixed byte and the packed battery/IV
 * byte are appended.
 */
#include "visit/BeaconEncoder.h"

#include <openssl/evp.h>

#include <memory>

namespace hc {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr int kEncodedBlockSize = 16;

void appendBigEndian16(QByteArray& data, quint16 value)
{
    data.append(char(value >> 8));
    data.append(char(value & 0xFF));
}

} // namespace

std::optional<QByteArray> BeaconEncoder::manufacturerData(quint16 major, quint16 minor, int battery,
                                                          int ivNumber) const
{
    // The range checks come first, so ivNumber needs no mask in the XOR and battery << 6 stays
    // within one byte; e.g. battery 2 with IV 5 packs to 0x85.
    if (battery < 0 || battery > 3 || ivNumber < 0 || ivNumber > 63)
        return std::nullopt;
    const QByteArray key = m_config.key();
    QByteArray iv = m_config.baseIv();
    for (char& byte : iv)
        byte = char(quint8(byte) ^ quint8(ivNumber));
    const QByteArray plain = m_config.uuidBytes();

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return std::nullopt;
    unsigned char out[2 * kEncodedBlockSize];
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                          kEncodedBlockSize) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &tail) != 1 || written + tail != kEncodedBlockSize)
        return std::nullopt;

    // The header goes first so the encrypted block lands at offsets 4-19, where the decoder reads
    // it.
    QByteArray data = QByteArray::fromHex("4c000215");
    data.append(reinterpret_cast<const char*>(out), kEncodedBlockSize);
    appendBigEndian16(data, major);
    appendBigEndian16(data, minor);
    data.append(char(0xC5));
    data.append(char((battery << 6) | ivNumber));
    return data;
}

} // namespace hc
