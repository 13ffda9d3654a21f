// Providers, ciphers, SHA-1, Base64, output buffers of the envelope.

#include "net/envelope/KovrinPrimitives.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace kovrin {
namespace {

// Process-wide, loaded once and kept until the process ends: the providers and the fetched
// ciphers and digest (fetching on every call would dominate the cost of short messages). The
// "default" provider's algorithms are loaded by the first entry point; the "legacy" provider (a
// module of its own, for SEED alone) only when a session first uses SEED.
struct Algorithms
{
    bool ok = false;
    EVP_CIPHER* tripleDes = nullptr;
    EVP_CIPHER* aria = nullptr;
    EVP_MD* sha1 = nullptr;
};

Algorithms& algorithms()
{
    static Algorithms algs;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading one provider explicitly stops "default" from loading by itself: load it too.
        OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
        algs.tripleDes = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
        algs.aria = EVP_CIPHER_fetch(nullptr, "ARIA-128-CBC", nullptr);
        algs.sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        algs.ok = def && algs.tripleDes && algs.aria && algs.sha1;
        if (!algs.ok) {
            std::fprintf(stderr,
                         "Kovrin: cryptographic algorithms missing (default provider %s, DES-EDE3-CBC %s, "
                         "ARIA-128-CBC %s, SHA1 %s)\n",
                         def ? "ok" : "MISSING", algs.tripleDes ? "ok" : "MISSING",
                         algs.aria ? "ok" : "MISSING", algs.sha1 ? "ok" : "MISSING");
        }
        ERR_clear_error();
    });
    return algs;
}

// SEED-CBC from the "legacy" provider, loaded with the default provider's algorithms first (so
// that loading "legacy" never leaves "default" out); null when either cannot be had.
const EVP_CIPHER* seedCipher()
{
    static EVP_CIPHER* seed = nullptr;
    static std::once_flag once;
    if (!algorithms().ok)
        return nullptr;
    std::call_once(once, [] {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        seed = legacy ? EVP_CIPHER_fetch(nullptr, "SEED-CBC", nullptr) : nullptr;
        if (!seed)
            std::fprintf(stderr,
                         "Kovrin: cryptographic algorithms missing (legacy provider %s, SEED-CBC MISSING)\n",
                         legacy ? "ok" : "MISSING");
        ERR_clear_error();
    });
    return seed;
}

constexpr std::size_t kOutputHeader = 16; // keeps the usable part aligned like malloc's

// Base64 by tables (a message's text is encoded once and decoded once on each side, so this is the
// envelope's largest cost after the cipher; OpenSSL's block coder goes a character at a time and
// took a third of the work beside a fast cipher such as ARIA at 64 KiB).
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of each 12-bit value, the first in the low byte.
constexpr std::array<std::uint16_t, 4096> makeBase64Pairs()
{
    std::array<std::uint16_t, 4096> pairs{};
    for (unsigned v = 0; v < 4096; ++v)
        pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kBase64Alphabet[v >> 6]) |
                                              (static_cast<unsigned char>(kBase64Alphabet[v & 63]) << 8));
    return pairs;
}
constexpr std::array<std::uint16_t, 4096> kBase64Pairs = makeBase64Pairs();

// A character's six bits at the place of the shift within a 24-bit group; kBase64Bad for a
// character outside the alphabet.
constexpr std::uint32_t kBase64Bad = 0x80000000u;
constexpr std::array<std::uint32_t, 256> makeBase64Decode(unsigned shift)
{
    std::array<std::uint32_t, 256> table{};
    for (auto& entry : table)
        entry = kBase64Bad;
    for (unsigned v = 0; v < 64; ++v)
        table[static_cast<unsigned char>(kBase64Alphabet[v])] = v << shift;
    return table;
}
constexpr std::array<std::uint32_t, 256> kBase64Decode18 = makeBase64Decode(18);
constexpr std::array<std::uint32_t, 256> kBase64Decode12 = makeBase64Decode(12);
constexpr std::array<std::uint32_t, 256> kBase64Decode6 = makeBase64Decode(6);
constexpr std::array<std::uint32_t, 256> kBase64Decode0 = makeBase64Decode(0);

inline std::uint32_t base64Group(const unsigned char* q)
{
    return kBase64Decode18[q[0]] | kBase64Decode12[q[1]] | kBase64Decode6[q[2]] | kBase64Decode0[q[3]];
}

} // namespace

void secureWipe(void* p, std::size_t n)
{
    // Read at every call: the compiler cannot know it still is memset, so the call stays.
    static void* (*const volatile wipeWith)(void*, int, std::size_t) = std::memset;
    if (n > 0)
        wipeWith(p, 0, n);
}

bool initialiseProviders()
{
    return algorithms().ok;
}

void releaseThreadState()
{
    OPENSSL_thread_stop();
}

bool loadLegacyProvider()
{
    return seedCipher() != nullptr;
}

const EVP_CIPHER* cipherFor(int code)
{
    const Algorithms& algs = algorithms();
    if (!algs.ok)
        return nullptr;
    switch (code) {
    case TripleDes:
        return algs.tripleDes;
    case Seed:
        return seedCipher();
    case Aria128:
        return algs.aria;
    default:
        return nullptr;
    }
}

bool cipherSizes(int code, CipherSizes& out)
{
    switch (code) {
    case TripleDes:
        out = CipherSizes{24, 8, 8};
        return true;
    case Seed:
    case Aria128:
        out = CipherSizes{16, 16, 16};
        return true;
    default:
        return false;
    }
}

int libraryFailure(LibraryCode code)
{
    ERR_clear_error();
    return code;
}

int sha1(const unsigned char* data, std::size_t len, unsigned char* digest)
{
    const Algorithms& algs = algorithms();
    if (!algs.ok)
        return LibProviders;
    unsigned int written = 0;
    static const unsigned char empty = 0;
    if (EVP_Digest(data ? data : &empty, len, digest, &written, algs.sha1, nullptr) != 1 ||
        written != kDigestBytes)
        return libraryFailure(LibDigest);
    return Ok;
}

int base64EncodeTo(const unsigned char* data, std::size_t n, char* out)
{
    if (n > 0 && !data)
        return LibBase64;
    std::size_t i = base64EncodeBulk(data, n, out);
    char* o = out + i / 3 * 4;
    for (; i + 3 <= n; i += 3, o += 4) {
        const std::uint32_t group =
            (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | std::uint32_t(data[i + 2]);
        const std::uint16_t high = kBase64Pairs[group >> 12];
        const std::uint16_t low = kBase64Pairs[group & 0xFFF];
        o[0] = static_cast<char>(high & 0xFF);
        o[1] = static_cast<char>(high >> 8);
        o[2] = static_cast<char>(low & 0xFF);
        o[3] = static_cast<char>(low >> 8);
    }
    if (const std::size_t rest = n - i; rest > 0) {
        const std::uint32_t group = (std::uint32_t(data[i]) << 16) | (rest == 2 ? std::uint32_t(data[i + 1]) << 8 : 0);
        o[0] = kBase64Alphabet[group >> 18];
        o[1] = kBase64Alphabet[(group >> 12) & 63];
        o[2] = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    *o = '\0';
    return Ok;
}

int base64Encode(const unsigned char* data, std::size_t n, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + base64Length(n));
    // The string's own terminator takes the NUL written after the text.
    if (const int rc = base64EncodeTo(data, n, out.data() + start); rc != Ok) {
        out.resize(start);
        return rc;
    }
    return Ok;
}

int base64Decode(const char* text, std::size_t n, Bytes& out)
{
    if (!out.empty())
        return ErrOutputNotEmpty;
    if (n % 4 != 0 || n > INT_MAX)
        return LibBase64;
    if (n == 0)
        return Ok;
    const std::size_t pads = text[n - 1] != '=' ? 0 : text[n - 2] == '=' ? 2 : 1;
    // Every character is checked as it is decoded (a character outside the alphabet, "=" included,
    // reads as kBase64Bad); on failure the bytes written so far are wiped.
    out.resize(n / 4 * 3);
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    bool badBulk = false;
    std::size_t q = base64DecodeBulk(text, n, out.data(), badBulk);
    unsigned char* o = out.data() + q / 4 * 3;
    std::uint32_t bad = badBulk ? kBase64Bad : 0;
    // Every group but the last, then the last with its padding read as zero bits.
    for (; q + 4 < n; q += 4, o += 3) {
        const std::uint32_t group = base64Group(in + q);
        bad |= group;
        o[0] = static_cast<unsigned char>(group >> 16);
        o[1] = static_cast<unsigned char>(group >> 8);
        o[2] = static_cast<unsigned char>(group);
    }
    unsigned char last[4];
    std::memcpy(last, in + n - 4, 4);
    for (std::size_t k = 4 - pads; k < 4; ++k)
        last[k] = 'A';
    const std::uint32_t group = base64Group(last);
    bad |= group;
    o[0] = static_cast<unsigned char>(group >> 16);
    o[1] = static_cast<unsigned char>(group >> 8);
    o[2] = static_cast<unsigned char>(group);
    if (bad & kBase64Bad) {
        wipe(out);
        Bytes().swap(out);
        return LibBase64;
    }
    out.resize(out.size() - pads);
    return Ok;
}

void appendLengthDigits(long value, std::string& out)
{
    unsigned char digits[kLengthDigits];
    writeLengthDigits(value, digits);
    out.append(reinterpret_cast<const char*>(digits), kLengthDigits);
}

void appendLengthDigits(long value, Bytes& out)
{
    unsigned char digits[kLengthDigits];
    writeLengthDigits(value, digits);
    out.insert(out.end(), digits, digits + kLengthDigits);
}

int CipherRun::start(bool encrypting, const EVP_CIPHER* cipher)
{
    if (!m_ctx) {
        m_ctx.reset(EVP_CIPHER_CTX_new());
        if (!m_ctx)
            return LibKeySetup;
    }
    const int direction = encrypting ? 1 : 0;
    // Same direction as the text before: only the IV is set again, the key schedule stays.
    const int ok = m_direction == direction
                       ? EVP_CipherInit_ex2(m_ctx.get(), nullptr, nullptr, m_iv, direction, nullptr)
                       : EVP_CipherInit_ex2(m_ctx.get(), cipher, m_key, m_iv, direction, nullptr);
    if (ok != 1) {
        m_direction = -1;
        return LibKeySetup;
    }
    m_direction = direction;
    return Ok;
}

int CipherRun::encrypt(const unsigned char* in, std::size_t inLen, Bytes& out)
{
    CipherSizes sizes;
    if (!cipherSizes(m_code, sizes))
        return ErrCipherCode;
    if (!in && inLen > 0)
        return ErrNullInput;
    if (inLen >= static_cast<std::size_t>(kLengthLimit))
        return ErrPlainTooLong;
    const EVP_CIPHER* cipher = cipherFor(m_code);
    if (!cipher)
        return LibProviders;
    if (m_keyLen != static_cast<std::size_t>(sizes.keyBytes) ||
        m_ivLen != static_cast<std::size_t>(sizes.ivBytes))
        return LibKeySetup;
    if (start(true, cipher) != Ok)
        return libraryFailure(LibKeySetup);
    const std::size_t at = out.size();
    out.resize(at + inLen + static_cast<std::size_t>(sizes.blockBytes));
    static const unsigned char none = 0;
    int first = 0;
    int last = 0;
    if (EVP_EncryptUpdate(m_ctx.get(), out.data() + at, &first, in ? in : &none, static_cast<int>(inLen)) !=
            1 ||
        EVP_EncryptFinal_ex(m_ctx.get(), out.data() + at + first, &last) != 1) {
        out.resize(at);
        m_direction = -1;
        return libraryFailure(LibEncrypt);
    }
    out.resize(at + static_cast<std::size_t>(first) + static_cast<std::size_t>(last));
    return Ok;
}

int CipherRun::decrypt(const unsigned char* in, std::size_t inLen, SecretBytes& out)
{
    if (!out.empty())
        return ErrOutputNotEmpty;
    CipherSizes sizes;
    if (!cipherSizes(m_code, sizes))
        return ErrCipherCode;
    out.resize(inLen + static_cast<std::size_t>(sizes.blockBytes));
    std::size_t written = 0;
    if (const int rc = decryptTo(in, inLen, out.data(), out.size(), written); rc != Ok) {
        SecretBytes().swap(out);
        return rc;
    }
    out.resize(written);
    return Ok;
}

int CipherRun::decryptTo(const unsigned char* in, std::size_t inLen, unsigned char* out, std::size_t capacity,
                         std::size_t& written)
{
    written = 0;
    CipherSizes sizes;
    if (!cipherSizes(m_code, sizes))
        return ErrCipherCode;
    if (!in && inLen > 0)
        return ErrNullInput;
    // A cipher text is whole blocks, at least one (the padding).
    if (inLen == 0 || inLen % static_cast<std::size_t>(sizes.blockBytes) != 0 || inLen > INT_MAX)
        return LibDecrypt;
    if (!out || capacity < inLen + static_cast<std::size_t>(sizes.blockBytes))
        return ErrFrameLength;
    const EVP_CIPHER* cipher = cipherFor(m_code);
    if (!cipher)
        return LibProviders;
    if (m_keyLen != static_cast<std::size_t>(sizes.keyBytes) ||
        m_ivLen != static_cast<std::size_t>(sizes.ivBytes))
        return LibKeySetup;
    if (start(false, cipher) != Ok)
        return libraryFailure(LibKeySetup);
    int first = 0;
    int last = 0;
    if (EVP_DecryptUpdate(m_ctx.get(), out, &first, in, static_cast<int>(inLen)) != 1 ||
        EVP_DecryptFinal_ex(m_ctx.get(), out + first, &last) != 1) {
        m_direction = -1;
        return libraryFailure(LibDecrypt);
    }
    written = static_cast<std::size_t>(first) + static_cast<std::size_t>(last);
    return Ok;
}

void* allocateOutput(std::size_t n)
{
    if (n > SIZE_MAX - kOutputHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, kOutputHeader + n));
    if (!block)
        return nullptr;
    std::memcpy(block, &n, sizeof n);
    return block + kOutputHeader;
}

char* outputText(const std::string& text)
{
    auto* out = static_cast<char*>(allocateOutput(text.size() + 1));
    if (out)
        std::memcpy(out, text.data(), text.size());
    return out;
}

} // namespace kovrin

using namespace kovrin;

void Kovrin_Free(void* buffer)
{
    if (!buffer)
        return;
    unsigned char* block = static_cast<unsigned char*>(buffer) - kOutputHeader;
    std::size_t n = 0;
    std::memcpy(&n, block, sizeof n);
    secureWipe(buffer, n);
    std::free(block);
}

int Kovrin_Encrypt(int code, const SecretBytes& key, const SecretBytes& iv, const unsigned char* in,
                   std::size_t inLen, Bytes& out)
{
    return guarded([&]() -> int {
        if (!out.empty())
            return ErrOutputNotEmpty;
        CipherRun run(code, key.data(), key.size(), iv.data(), iv.size());
        return run.encrypt(in, inLen, out);
    });
}

int Kovrin_Decrypt(int code, const SecretBytes& key, const SecretBytes& iv, const unsigned char* in,
                   std::size_t inLen, SecretBytes& out)
{
    return guarded([&]() -> int {
        CipherRun run(code, key.data(), key.size(), iv.data(), iv.size());
        return run.decrypt(in, inLen, out);
    });
}
