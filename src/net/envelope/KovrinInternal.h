#pragma once
// Internal operations of the envelope, shared by the encryption, decryption and session-making
// code. Plain C++ over OpenSSL; byte strings are std::vector<unsigned char>. Secrets (keys, IVs,
// session contents) live in SecretBytes, wiped with OPENSSL_cleanse when freed.
//
// Every operation returns a result code of Kovrin.h (0, negative, or a positive library code) and
// requires its outputs to be empty on entry (-205).

#include "net/envelope/Kovrin.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kovrin {

using Bytes = std::vector<unsigned char>;

// An allocator that wipes its memory before releasing it.
template <class T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n);
    template <class U> bool operator==(const WipingAllocator<U>&) const { return true; }
};
using SecretBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

struct CipherSizes {
    int keyBytes = 0;
    int ivBytes = 0;
    int blockBytes = 0;
};
// Sizes for a cipher code; false for any code other than 32, 48, 64.
[[nodiscard]] bool cipherSizes(int code, CipherSizes& out);

} // namespace kovrin

// True when every character of text[0..n) is a decimal digit (an empty text counts as digits).
[[nodiscard]] bool Kovrin_IsDigits(const char* text, std::size_t n);

// Parses one frame at the start of text (NUL-terminated; characters after the frame are ignored).
// decoded = type, code, payload (digest removed).
[[nodiscard]] int Kovrin_ParseFrame(const char* text, kovrin::Bytes& decoded);

// Builds a frame text ("%09d" + Base64) of type, code and payload.
[[nodiscard]] int Kovrin_BuildFrame(unsigned char type, unsigned char code, const unsigned char* payload,
                                    std::size_t payloadLen, std::string& frameOut);

// Reads one field of the expected tag starting at start, with avail bytes available. On success
// value holds the value bytes and *consumed the field's whole length (13 + V).
[[nodiscard]] int Kovrin_ReadField(std::uint32_t expectedTag, const unsigned char* start, std::size_t avail,
                                   kovrin::Bytes& value, std::size_t* consumed);

// Appends nothing; writes tag (big-endian), "%09d" length and value into out (must be empty).
[[nodiscard]] int Kovrin_WriteField(std::uint32_t tag, const unsigned char* value, std::size_t len,
                                    kovrin::Bytes& out);

// key = the k bytes ending v bytes before the end of buf, iv = the last v bytes.
[[nodiscard]] int Kovrin_SplitKeyIv(int code, const unsigned char* buf, std::size_t len, kovrin::SecretBytes& key,
                                    kovrin::SecretBytes& iv);

// CBC with PKCS#7 padding under the cipher of the code.
[[nodiscard]] int Kovrin_Encrypt(int code, const kovrin::SecretBytes& key, const kovrin::SecretBytes& iv,
                                 const unsigned char* in, std::size_t inLen, kovrin::Bytes& out);
[[nodiscard]] int Kovrin_Decrypt(int code, const kovrin::SecretBytes& key, const kovrin::SecretBytes& iv,
                                 const unsigned char* in, std::size_t inLen, kovrin::SecretBytes& out);

// The device text "iPhone" + blanks to 10 bytes + bundle identifier (no terminator); -701 when no
// bundle identifier is set.
[[nodiscard]] int Kovrin_DeviceField(kovrin::Bytes& out);

// Decrypts one frame under the session string.
[[nodiscard]] int Kovrin_DecFrame(const char* session, const char* frame, kovrin::SecretBytes& plain);

// Number of complete frames in text; offset of frame index (0-based) by the same walk.
[[nodiscard]] int Kovrin_CountFrames(const char* text);
[[nodiscard]] long Kovrin_FrameOffset(const char* text, int index);

// Session making.
[[nodiscard]] int Kovrin_GenKeyAndIv(int code, kovrin::SecretBytes& keyAndIv);
[[nodiscard]] int Kovrin_VerifyCert(const unsigned char* cert, std::size_t certLen, const unsigned char* ca,
                                    std::size_t caLen);
[[nodiscard]] int Kovrin_EnvelopeKey(int code, const unsigned char* cert, std::size_t certLen,
                                     const unsigned char* content, std::size_t contentLen, kovrin::Bytes& der);
