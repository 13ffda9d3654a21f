#pragma once
// Primitives of the envelope over OpenSSL: the loaded ciphers, a cipher run under one key, Base64,
// SHA-1, nine-digit lengths, big-endian words, fields read in place and the guard that turns an
// allocation failure into -601. Used only inside the envelope library.

#include "net/envelope/KovrinInternal.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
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
// Writes the Base64 text of n bytes and a NUL to out (base64Length(n) + 1 characters). 0 or LibBase64.
[[nodiscard]] int base64EncodeTo(const unsigned char* data, std::size_t n, char* out);
// The vector part of the two coders above and below, where the processor has one (else they
// return 0). Encode: whole 3-byte groups from the start of data, the text to out; returns the
// bytes read (a multiple of 3). Decode: whole 4-character groups from the start of text, never
// the last 4 characters (out has room for n / 4 * 3 bytes); returns the characters read (a multiple
// of 4, their bytes written) and sets bad when it stopped at a character outside the alphabet.
[[nodiscard]] std::size_t base64EncodeBulk(const unsigned char* data, std::size_t n, char* out);
[[nodiscard]] std::size_t base64DecodeBulk(const char* text, std::size_t n, unsigned char* out, bool& bad);
// Decodes n characters of strict standard Base64: a multiple of four characters of the alphabet,
// "=" only as the last one or two. out (must be empty) receives the bytes without the padding.
// 0 or LibBase64.
[[nodiscard]] int base64Decode(const char* text, std::size_t n, Bytes& out);

// Nine-digit lengths ("%09d").
inline constexpr std::size_t kLengthDigits = 9;
inline constexpr long kLengthLimit = 1000000000L;
// Value of n (at most nine) decimal digits; the caller has checked them with Kovrin_IsDigits.
inline long digitsValue(const char* text, std::size_t n)
{
    long value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}
// Kovrin_IsDigits, inline for the hot paths.
inline bool allDigits(const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(text[i] - '0') > 9)
            return false;
    }
    return true;
}
// Appends "%09d" of value (0 <= value < 1e9) to out.
void appendLengthDigits(long value, std::string& out);
void appendLengthDigits(long value, Bytes& out);
// Writes "%09d" of value (0 <= value < 1e9) to the nine characters at out (no terminator).
inline void writeLengthDigits(long value, unsigned char* out)
{
    for (std::size_t i = kLengthDigits; i > 0; --i) {
        out[i - 1] = static_cast<unsigned char>('0' + value % 10);
        value /= 10;
    }
}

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

// A field read in place: value points into the payload it was read from.
struct FieldView
{
    std::uint32_t tag = 0;
    const unsigned char* value = nullptr;
    std::size_t len = 0;
};
// Kovrin_ReadField without the copy: same checks and result codes.
[[nodiscard]] int readFieldView(std::uint32_t expectedTag, const unsigned char* start, std::size_t avail,
                                FieldView& field, std::size_t& consumed);
// readContainer without copies: the fields point into payload. countedTags names at most
// ContainerView::kMaxFields tags (more: -601, nothing read).
struct ContainerView
{
    static constexpr std::size_t kMaxFields = 8;
    std::uint32_t flags = 0;
    std::size_t count = 0;
    FieldView fields[kMaxFields];
};
[[nodiscard]] int readContainerView(const unsigned char* payload, std::size_t len,
                                    std::initializer_list<std::uint32_t> countedTags, ContainerView& out);

// Kovrin_ParseFrame of a text that ends at its first NUL or after avail characters, whichever
// comes first (a frame inside a longer byte string).
[[nodiscard]] int parseFrameText(const char* text, std::size_t avail, Bytes& decoded);

// The walk of Kovrin_CountFrames / Kovrin_FrameOffset in one pass: next() gives the offset of the
// next complete frame, npos once none is complete there. A null text, or one of 999,999,999
// characters or more, has no frame.
class FrameWalk
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    explicit FrameWalk(const char* text);
    [[nodiscard]] std::size_t next();
    // Characters of the text before its NUL (0 when it has no frame for its length).
    [[nodiscard]] std::size_t length() const { return m_length; }

private:
    const char* m_text;
    std::size_t m_length = 0;
    std::size_t m_offset = 0;
};

// CBC with PKCS#7 padding under one key and IV of a code, for any number of texts: the context is
// set up at the first text and only its IV is reset for the next ones (the key schedule is kept).
// Every text gets the checks and result codes of Kovrin_Encrypt / Kovrin_Decrypt. key and iv are
// views that must outlive the run. Not for use from two threads at once.
class CipherRun
{
public:
    CipherRun(int code, const unsigned char* key, std::size_t keyLen, const unsigned char* iv,
              std::size_t ivLen)
        : m_code(code), m_key(key), m_keyLen(keyLen), m_iv(iv), m_ivLen(ivLen)
    {
    }
    // Appends the cipher text of inLen bytes to out; on failure out keeps its former bytes.
    [[nodiscard]] int encrypt(const unsigned char* in, std::size_t inLen, Bytes& out);
    // Decrypts into out, which must be empty (-205); on failure out is left empty.
    [[nodiscard]] int decrypt(const unsigned char* in, std::size_t inLen, SecretBytes& out);
    // Decrypts into the room of capacity bytes at out, which must be at least inLen plus one
    // block (ErrFrameLength otherwise); written receives the plain text's length. On failure the
    // room may hold partial plain text, which the caller wipes.
    [[nodiscard]] int decryptTo(const unsigned char* in, std::size_t inLen, unsigned char* out,
                                std::size_t capacity, std::size_t& written);

private:
    // Context ready for a text in the direction asked; 0 or LibKeySetup.
    int start(bool encrypting, const EVP_CIPHER* cipher);

    struct CtxFree
    {
        void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
    };
    int m_code;
    const unsigned char* m_key;
    std::size_t m_keyLen;
    const unsigned char* m_iv;
    std::size_t m_ivLen;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> m_ctx;
    int m_direction = -1; // -1 none yet, 1 encrypting, 0 decrypting
};

} // namespace kovrin
