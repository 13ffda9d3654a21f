// Providers, ciphers, SHA-1, Base64, output buffers of the envelope.

#include "net/envelope/KovrinPrimitives.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace kovrin {
namespace {

// Process-wide, loaded once and kept until the process ends: the providers and the fetched
// ciphers and digest (fetching on every call would dominate the cost of short messages).
struct Algorithms
{
    bool ok = false;
    EVP_CIPHER* tripleDes = nullptr;
    EVP_CIPHER* seed = nullptr;
    EVP_CIPHER* aria = nullptr;
    EVP_MD* sha1 = nullptr;
};

Algorithms& algorithms()
{
    static Algorithms algs;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading one provider explicitly stops "default" from loading by itself: load both.
        OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        algs.tripleDes = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
        algs.seed = EVP_CIPHER_fetch(nullptr, "SEED-CBC", nullptr);
        algs.aria = EVP_CIPHER_fetch(nullptr, "ARIA-128-CBC", nullptr);
        algs.sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        algs.ok = def && legacy && algs.tripleDes && algs.seed && algs.aria && algs.sha1;
        if (!algs.ok) {
            std::fprintf(stderr,
                         "Kovrin: cryptographic algorithms missing (default provider %s, legacy provider %s, "
                         "DES-EDE3-CBC %s, SEED-CBC %s, ARIA-128-CBC %s, SHA1 %s)\n",
                         def ? "ok" : "MISSING", legacy ? "ok" : "MISSING", algs.tripleDes ? "ok" : "MISSING",
                         algs.seed ? "ok" : "MISSING", algs.aria ? "ok" : "MISSING",
                         algs.sha1 ? "ok" : "MISSING");
        }
        ERR_clear_error();
    });
    return algs;
}

constexpr std::size_t kOutputHeader = 16; // keeps the usable part aligned like malloc's

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0xFF;
}

} // namespace

bool initialiseProviders()
{
    return algorithms().ok;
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
        return algs.seed;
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

int base64Encode(const unsigned char* data, std::size_t n, std::string& out)
{
    const std::size_t start = out.size();
    const std::size_t textLen = base64Length(n);
    out.resize(start + textLen);
    // EVP_EncodeBlock takes an int count: feed it in whole groups of three bytes.
    constexpr std::size_t kChunk = 3 * 1024 * 1024;
    std::size_t done = 0;
    std::size_t pos = start;
    while (done < n) {
        const std::size_t take = std::min(kChunk, n - done);
        // Writes 4 * ceil(take / 3) characters and a NUL, which lands on the next chunk's first
        // character or on the string's own terminator.
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + pos), data + done,
                                            static_cast<int>(take));
        if (written < 0 || static_cast<std::size_t>(written) != base64Length(take)) {
            out.resize(start);
            return libraryFailure(LibBase64);
        }
        done += take;
        pos += static_cast<std::size_t>(written);
    }
    return Ok;
}

int base64Decode(const char* text, std::size_t n, Bytes& out)
{
    if (!out.empty())
        return ErrOutputNotEmpty;
    if (n % 4 != 0 || n > INT_MAX)
        return LibBase64;
    std::size_t pads = 0;
    if (n >= 4) {
        if (text[n - 1] == '=')
            pads = text[n - 2] == '=' ? 2 : 1;
    }
    for (std::size_t i = 0; i < n - pads; ++i) {
        if (base64Value(text[i]) == 0xFF)
            return LibBase64;
    }
    if (n == 0)
        return Ok;
    out.resize(n / 4 * 3);
    // EVP_DecodeBlock counts "=" padding as zero bytes: drop them from its count.
    const int written =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text), static_cast<int>(n));
    if (written < 0 || static_cast<std::size_t>(written) != out.size()) {
        Bytes().swap(out);
        return libraryFailure(LibBase64);
    }
    out.resize(out.size() - pads);
    return Ok;
}

long digitsValue(const char* text, std::size_t n)
{
    long value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

void appendLengthDigits(long value, std::string& out)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", value);
    out.append(digits, kLengthDigits);
}

void appendLengthDigits(long value, Bytes& out)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", value);
    out.insert(out.end(), digits, digits + kLengthDigits);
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
    OPENSSL_cleanse(buffer, n);
    std::free(block);
}

int Kovrin_Encrypt(int code, const SecretBytes& key, const SecretBytes& iv, const unsigned char* in,
                   std::size_t inLen, Bytes& out)
{
    return guarded([&]() -> int {
        if (!out.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        if (!in && inLen > 0)
            return ErrNullInput;
        if (inLen >= static_cast<std::size_t>(kLengthLimit))
            return ErrPlainTooLong;
        const EVP_CIPHER* cipher = cipherFor(code);
        if (!cipher)
            return LibProviders;
        if (key.size() != static_cast<std::size_t>(sizes.keyBytes) ||
            iv.size() != static_cast<std::size_t>(sizes.ivBytes))
            return LibKeySetup;
        CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        if (!ctx || EVP_EncryptInit_ex2(ctx.get(), cipher, key.data(), iv.data(), nullptr) != 1)
            return libraryFailure(LibKeySetup);
        out.resize(inLen + static_cast<std::size_t>(sizes.blockBytes));
        static const unsigned char none = 0;
        int first = 0;
        int last = 0;
        if (EVP_EncryptUpdate(ctx.get(), out.data(), &first, in ? in : &none, static_cast<int>(inLen)) != 1 ||
            EVP_EncryptFinal_ex(ctx.get(), out.data() + first, &last) != 1) {
            Bytes().swap(out);
            return libraryFailure(LibEncrypt);
        }
        out.resize(static_cast<std::size_t>(first) + static_cast<std::size_t>(last));
        return Ok;
    });
}

int Kovrin_Decrypt(int code, const SecretBytes& key, const SecretBytes& iv, const unsigned char* in,
                   std::size_t inLen, SecretBytes& out)
{
    return guarded([&]() -> int {
        if (!out.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        if (!in && inLen > 0)
            return ErrNullInput;
        // A cipher text is whole blocks, at least one (the padding).
        if (inLen == 0 || inLen % static_cast<std::size_t>(sizes.blockBytes) != 0 || inLen > INT_MAX)
            return LibDecrypt;
        const EVP_CIPHER* cipher = cipherFor(code);
        if (!cipher)
            return LibProviders;
        if (key.size() != static_cast<std::size_t>(sizes.keyBytes) ||
            iv.size() != static_cast<std::size_t>(sizes.ivBytes))
            return LibKeySetup;
        CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        if (!ctx || EVP_DecryptInit_ex2(ctx.get(), cipher, key.data(), iv.data(), nullptr) != 1)
            return libraryFailure(LibKeySetup);
        out.resize(inLen + static_cast<std::size_t>(sizes.blockBytes));
        int first = 0;
        int last = 0;
        if (EVP_DecryptUpdate(ctx.get(), out.data(), &first, in, static_cast<int>(inLen)) != 1 ||
            EVP_DecryptFinal_ex(ctx.get(), out.data() + first, &last) != 1) {
            SecretBytes().swap(out);
            return libraryFailure(LibDecrypt);
        }
        out.resize(static_cast<std::size_t>(first) + static_cast<std::size_t>(last));
        return Ok;
    });
}
