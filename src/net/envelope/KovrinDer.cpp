/*
 * Writes DER by appending to byte vectors: length octets, tag-length-value elements, small
 * INTEGERs and OBJECT IDENTIFIERs, plus a reader for one element's extent and a whole-buffer
 * certificate parser. buildEnvelopedData draws a random content-encryption key and IV, encrypts
 * the content with Kovrin_Encrypt, and wraps the key under the recipient's RSA public key. It then
 * nests the structure from the inside out, because each outer length must be known before its
 * header is written. Nothing goes into the caller's vector until the last step.
 */
#include "net/envelope/KovrinDer.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <climits>

namespace kovrin::der {

namespace {

// Lets every early return in buildEnvelopedData free the public-key context.
struct PkeyCtxDeleter
{
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// Big-endian base-128 with the high bit on every byte but the last; 113549 gives 887 rem 13, then
// 6 rem 119, so the bytes are 0x86 0xF7 0x0D. Five 7-bit groups cover any 32-bit value.
void appendBase128(Bytes& out, std::uint32_t value)
{
    unsigned char tmp[5];
    int n = 0;
    // The do-while still emits one 0x00 byte for a zero value.
    do {
        tmp[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<unsigned char>(tmp[--n] | 0x80));
    out.push_back(tmp[0]);
}

// Appends the DER encoding an i2d_* function produces for obj; false when it fails.
template <class T> bool appendI2d(Bytes& out, const T* obj, int (*i2d)(const T*, unsigned char**))
{
    // The first call with a null pointer only measures; the second writes through p, which i2d
    // advances.
    const int len = i2d(obj, nullptr);
    if (len <= 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(len));
    unsigned char* p = out.data() + at;
    return i2d(obj, &p) == len;
}

// DES keys carry odd parity in the low bit of every byte.
void setOddParity(SecretBytes& key)
{
    // Counts the seven high bits and sets the low bit so the byte's total of ones is odd: 0x00
    // becomes 0x01, and 0x02 stays 0x02.
    for (auto& b : key) {
        int ones = 0;
        for (int bit = 1; bit < 8; ++bit)
            ones += (b >> bit) & 1;
        b = static_cast<unsigned char>((b & 0xFE) | ((ones % 2 == 0) ? 1 : 0));
    }
}

} // namespace

// Below 128 the short form is one byte. Otherwise it is 0x80 ORed with the count of length bytes,
// then those bytes big-endian: 300 gives 0x82 0x01 0x2C.
void appendLength(Bytes& out, std::size_t len)
{
    if (len < 0x80) {
        out.push_back(static_cast<unsigned char>(len));
        return;
    }
    unsigned char tmp[sizeof(std::size_t)];
    int n = 0;
    while (len != 0) {
        tmp[n++] = static_cast<unsigned char>(len & 0xFF);
        len >>= 8;
    }
    out.push_back(static_cast<unsigned char>(0x80 | n));
    while (n > 0)
        out.push_back(tmp[--n]);
}

void appendTlv(Bytes& out, unsigned char tag, const unsigned char* content, std::size_t len)
{
    out.push_back(tag);
    appendLength(out, len);
    // With zero length, content may be null and is never touched.
    if (len != 0)
        out.insert(out.end(), content, content + len);
}

void appendTlv(Bytes& out, unsigned char tag, const Bytes& content)
{
    appendTlv(out, tag, content.data(), content.size());
}

// Minimal big-endian bytes, with a 0x00 prepended when the top bit is set so the value stays
// non-negative: 0 gives 02 01 00, and 128 gives 02 02 00 80.
void appendSmallInteger(Bytes& out, unsigned value)
{
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<unsigned char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    if (content.front() & 0x80)
        content.insert(content.begin(), 0x00);
    appendTlv(out, Integer, content);
}

Bytes encodeOid(std::initializer_list<std::uint32_t> arcs)
{
    Bytes out;
    if (arcs.size() < 2)
        return out;
    auto it = arcs.begin();
    const std::uint32_t first = *it++;
    const std::uint32_t second = *it++;
    // The first two arcs share one number, first*40+second, so arcs 0 and 1 allow a second arc up
    // to 39. The last test keeps 2*40+second inside 32 bits. For example, 1.2 gives 42 (0x2A).
    if (first > 2 || (first < 2 && second > 39) || second > UINT32_MAX - 80)
        return out;
    appendBase128(out, first * 40 + second);
    for (; it != arcs.end(); ++it)
        appendBase128(out, *it);
    return out;
}

void appendOid(Bytes& out, std::initializer_list<std::uint32_t> arcs)
{
    appendTlv(out, ObjectId, encodeOid(arcs));
}

Bytes contentEncryptionOid(int code)
{
    switch (code) {
    case TripleDes:
        return encodeOid({1, 2, 840, 113549, 3, 7});
    case Seed:
        return encodeOid({1, 2, 410, 200004, 1, 4});
    case Aria128:
        return encodeOid({1, 2, 410, 100001, 1, 20});
    default:
        return {};
    }
}

const char* cipherName(int code)
{
    switch (code) {
    case TripleDes:
        return "DES-EDE3-CBC";
    case Seed:
        return "SEED-CBC";
    case Aria128:
        return "ARIA-128-CBC";
    default:
        return nullptr;
    }
}

// Rejects the multi-byte tag form (low five tag bits all set) and the 0x80 indefinite-length byte.
std::size_t elementLength(const unsigned char* data, std::size_t len)
{
    if (data == nullptr || len < 2 || (data[0] & 0x1F) == 0x1F)
        return 0;
    std::size_t header = 2;
    std::size_t contentLen = data[1];
    if (contentLen == 0x80)
        return 0; // indefinite length is not DER
    if (contentLen > 0x80) {
        const std::size_t n = contentLen & 0x7F;
        // At most sizeof(size_t)-1 length bytes, so the shifts below cannot lose high bits; the
        // len test keeps those bytes inside the buffer.
        if (n > sizeof(std::size_t) - 1 || len < 2 + n)
            return 0;
        contentLen = 0;
        for (std::size_t i = 0; i < n; ++i)
            contentLen = (contentLen << 8) | data[2 + i];
        header += n;
    }
    // Compared as len - header so the addition cannot overflow; header ≤ len holds by the checks
    // above. For example, 30 82 01 00 needs len ≥ 260 and returns 260.
    if (contentLen > len - header)
        return 0;
    return header + contentLen;
}

X509Ptr parseCertificate(const unsigned char* der, std::size_t len)
{
    // d2i_X509 takes a long length.
    if (der == nullptr || len == 0 || len > static_cast<std::size_t>(LONG_MAX))
        return nullptr;
    const unsigned char* p = der;
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(len)));
    // d2i advances p; stopping short of the end means trailing bytes, which rejects the
    // certificate.
    if (cert && p != der + len)
        cert.reset();
    return cert;
}

int buildEnvelopedData(int code, X509* recipient, const unsigned char* content, std::size_t contentLen,
                       Bytes& der)
{
    if (!der.empty())
        return ErrOutputNotEmpty;
    CipherSizes sizes;
    if (!cipherSizes(code, sizes))
        return ErrCipherCode;
    if (recipient == nullptr || content == nullptr || contentLen == 0)
        return libraryFailure(LibEnvelope);

    // Fresh content-encryption key and IV, independent of the session key.
    SecretBytes cek(static_cast<std::size_t>(sizes.keyBytes));
    SecretBytes iv(static_cast<std::size_t>(sizes.ivBytes));
    if (RAND_bytes(cek.data(), static_cast<int>(cek.size())) != 1 ||
        RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1)
        return libraryFailure(LibRandom);
    // Parity is set after the random draw, so the seven high bits of each byte stay random.
    if (code == TripleDes)
        setOddParity(cek);

    Bytes encryptedContent;
    // encryptedContent is fresh and empty, as Kovrin_Encrypt requires.
    if (int rc = Kovrin_Encrypt(code, cek, iv, content, contentLen, encryptedContent); rc != 0)
        return rc;

    // The content-encryption key under the recipient's RSA key, RSAES-PKCS1-v1_5.
    EVP_PKEY* publicKey = X509_get0_pubkey(recipient);
    if (publicKey == nullptr)
        return libraryFailure(LibCertificate);
    PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey, nullptr));
    std::size_t encKeyLen = 0;
    // Sizing call: the first encrypt with a null buffer reports the maximum output length, and the
    // second call reports the length actually written.
    if (!pctx || EVP_PKEY_encrypt_init(pctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(pctx.get(), nullptr, &encKeyLen, cek.data(), cek.size()) <= 0)
        return libraryFailure(LibEnvelope);
    Bytes encryptedKey(encKeyLen);
    if (EVP_PKEY_encrypt(pctx.get(), encryptedKey.data(), &encKeyLen, cek.data(), cek.size()) <= 0)
        return libraryFailure(LibEnvelope);
    encryptedKey.resize(encKeyLen);

    // IssuerAndSerialNumber.
    Bytes issuerAndSerial;
    // The issuer Name DER followed by the serial INTEGER; the pair is wrapped in a SEQUENCE below.
    if (!appendI2d<X509_NAME>(issuerAndSerial, X509_get_issuer_name(recipient), i2d_X509_NAME) ||
        !appendI2d<ASN1_INTEGER>(issuerAndSerial, X509_get0_serialNumber(recipient), i2d_ASN1_INTEGER))
        return libraryFailure(LibEnvelope);

    Bytes rsaAlgorithm;
    appendOid(rsaAlgorithm, {1, 2, 840, 113549, 1, 1, 1});
    appendTlv(rsaAlgorithm, Null, nullptr, 0);

    Bytes ktri;
    appendSmallInteger(ktri, 0);
    appendTlv(ktri, Sequence, issuerAndSerial);
    appendTlv(ktri, Sequence, rsaAlgorithm);
    appendTlv(ktri, OctetString, encryptedKey);

    Bytes ktriSequence;
    appendTlv(ktriSequence, Sequence, ktri);

    Bytes contentAlgorithm;
    appendTlv(contentAlgorithm, ObjectId, contentEncryptionOid(code));
    appendTlv(contentAlgorithm, OctetString, iv.data(), iv.size());

    Bytes encryptedContentInfo;
    appendOid(encryptedContentInfo, {1, 2, 840, 113549, 1, 7, 1});
    appendTlv(encryptedContentInfo, Sequence, contentAlgorithm);
    appendTlv(encryptedContentInfo, ContextPrimitive0, encryptedContent);

    Bytes envelopedData;
    appendSmallInteger(envelopedData, 0);
    appendTlv(envelopedData, Set, ktriSequence);
    appendTlv(envelopedData, Sequence, encryptedContentInfo);

    Bytes envelopedSequence;
    appendTlv(envelopedSequence, Sequence, envelopedData);

    Bytes contentInfo;
    appendOid(contentInfo, {1, 2, 840, 113549, 1, 7, 3});
    appendTlv(contentInfo, ContextConstructed0, envelopedSequence);

    // der is written only here, so every failure above leaves it empty.
    appendTlv(der, Sequence, contentInfo);
    return Ok;
}

} // namespace kovrin::der
