#pragma once
// Primitives of the envelope over OpenSSL: the loaded ciphers, Base64, SHA-1, nine-digit lengths,
// big-endian words and the guard that turns an allocation failure into -601. Used only inside
// the envelope library.

#include "net/envelope/KovrinInternal.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace kovrin {

// The cipher of a code (32, 48, 64), fetched once; null for another code or when the providers
// could not be loaded.
const EVP_CIPHER* cipherFor(int code);

inline constexpr std::size_t kDigestBytes = 20;
// SHA-1 of len bytes into digest (20 bytes). 0 or LibDigest.
[[nodiscard]] int sha1(const unsigned char* data, std::size_t len, unsigned char* digest);

// Length of the standard Base64 text of n bytes (with padding).
inline std::size_t base64Length(std::size_t n)
{
    return (n + 2) / 3 * 4;
}
// Appends the Base64 text (no line breaks) of n bytes to out. 0 or LibBase64.
[[nodiscard]] int base64Encode(const unsigned char* data, std::size_t n, std::string& out);
// Decodes n characters of strict standard Base64: a multiple of four characters of the alphabet,
// "=" only as the last one or two. out (must be empty) receives the bytes without the padding.
// 0 or LibBase64.
[[nodiscard]] int base64Decode(const char* text, std::size_t n, Bytes& out);

// Nine-digit lengths ("%09d").
inline constexpr std::size_t kLengthDigits = 9;
inline constexpr long kLengthLimit = 1000000000L;
// Value of n (at most nine) decimal digits; the caller has checked them with Kovrin_IsDigits.
long digitsValue(const char* text, std::size_t n);
// Appends "%09d" of value (0 <= value < 1e9) to out.
void appendLengthDigits(long value, std::string& out);
void appendLengthDigits(long value, Bytes& out);

inline std::uint32_t readBigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}
inline void appendBigEndian32(std::uint32_t v, Bytes& out)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Wipes a byte buffer that held a secret when the scope ends.
class WipeOnExit
{
public:
    explicit WipeOnExit(Bytes& bytes) : m_bytes(bytes) {}
    ~WipeOnExit() { wipe(m_bytes); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Bytes& m_bytes;
};

// Runs body and maps running out of memory to -601 (the entry points never throw).
template <class Body> int guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    } catch (const std::length_error&) {
        return ErrMemory;
    }
}

} // namespace kovrin
