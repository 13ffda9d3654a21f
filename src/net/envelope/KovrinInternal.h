#pragma once
// Internal operations of the envelope, shared by the encryption, decryption and session-making
// code. Plain C++ over OpenSSL; byte strings are std::vector<unsigned char>. Secrets (keys, IVs,
// session contents) live in SecretBytes, wiped (secureWipe) when freed.
//
// Every operation returns a result code of Kovrin.h (0, negative, or a positive library code) and
// requires its outputs to be empty on entry (-205).

#include "net/envelope/Kovrin.h"

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovrin {

using Bytes = std::vector<unsigned char>;

// Overwrites n bytes at p with zeros in a way the compiler may not leave out (memset called through
// a volatile pointer: the library's fast memset, unlike a byte-by-byte loop). Null p with n 0 is
// allowed.
void secureWipe(void* p, std::size_t n);

// An allocator that wipes its memory before releasing it.
template <class T> struct WipingAllocator
{
    using value_type = T;
    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n)
    {
        secureWipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U> bool operator==(const WipingAllocator<U>&) const { return true; }
};
using SecretBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

struct CipherSizes
{
    int keyBytes = 0;
    int ivBytes = 0;
    int blockBytes = 0;
};
// Sizes for a cipher code; false for any code other than 32, 48, 64.
[[nodiscard]] bool cipherSizes(int code, CipherSizes& out);

// Positive result codes: a failure inside the cryptographic library, one fixed code per step (the
// library's own error codes may have the top bit set, so they are not passed on; its error queue
// is cleared).
enum LibraryCode : int {
    LibProviders = 1,   // a provider or one of the three ciphers could not be loaded
    LibBase64 = 2,      // Base64 text malformed (bad character, length, padding) or encoding failed
    LibDigest = 3,      // SHA-1 failed
    LibKeySetup = 4,    // cipher context, key or IV set-up failed (also key/IV of the wrong size)
    LibEncrypt = 5,     // encryption failed
    LibDecrypt = 6,     // decryption failed: cipher text length or padding check
    LibRandom = 7,      // random bytes
    LibCertificate = 8, // a certificate does not parse
    LibKeyUsage = 9,    // the recipient certificate's key usage allows no encryption
    LibVerify = 10,     // certificate path verification failed
    LibEnvelope = 11,   // building or opening the EnvelopedData failed
    LibPinnedKey =
        12, // the server certificate's public key is not the pinned one (kovrin::PinnedKeyMismatch)
};
// Clears this thread's library error queue and returns code (for a failed library step).
int libraryFailure(LibraryCode code);

// True when the flag word names tag; a two-bit tag counts when either of its bits is set.
[[nodiscard]] inline bool tagPresent(std::uint32_t flags, std::uint32_t tag)
{
    return (flags & tag) != 0;
}

struct ContainerField
{
    std::uint32_t tag = 0;
    Bytes value; // may hold key material: wipe it (wipe()) before it goes
};
// Reads a container payload (type 100): checks the header (fewer than 6 bytes, byte 0 < 2 or
// byte 1 == 0: -304), then reads as many fields as the flag word names of countedTags, one after
// another in stream order, whatever their tags (a field with another tag is still read and
// counted). A field that does not fit in the payload: -305 (tag cut off) or -209 (length digits
// cut off or not digits, value longer than what is left). fields must be empty (-205).
[[nodiscard]] int readContainer(const unsigned char* payload, std::size_t len,
                                std::initializer_list<std::uint32_t> countedTags, std::uint32_t& flags,
                                std::vector<ContainerField>& fields);
// Writes the container header 2, 1, flag word (big-endian) into out (must be empty: -205).
[[nodiscard]] int writeContainerHeader(std::uint32_t flags, Bytes& out);

// Overwrites the bytes of a buffer that held a secret (keys, IVs, decoded session strings).
inline void wipe(Bytes& b)
{
    if (!b.empty())
        secureWipe(b.data(), b.size());
}
inline void wipe(std::string& text)
{
    if (!text.empty())
        secureWipe(text.data(), text.size());
}
inline void wipe(std::vector<ContainerField>& fields)
{
    for (auto& f : fields)
        wipe(f.value);
}

// Wipes a buffer that may hold key material when the scope ends (anything wipe() takes).
template <class T> class WipeOnExit
{
public:
    explicit WipeOnExit(T& value) : m_value(value) {}
    ~WipeOnExit() { wipe(m_value); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    T& m_value;
};

// Runs body and maps running out of memory to -601 (the operations never throw).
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

// Output buffers of the public entry points: zero-filled, n bytes usable, released (and wiped)
// only with Kovrin_Free(). Null when memory runs out (-601).
[[nodiscard]] void* allocateOutput(std::size_t n);
// A NUL-terminated copy of text in an output buffer; null when memory runs out.
[[nodiscard]] char* outputText(const std::string& text);

} // namespace kovrin

// True when every character of text[0..n) is a decimal digit (an empty text counts as digits).
[[nodiscard]] bool Kovrin_IsDigits(const char* text, std::size_t n);

// Parses one frame at the start of text (NUL-terminated; characters after the frame are ignored).
// decoded = type, code, payload (digest removed); on success it holds at least type and code (a
// decoded frame of 20 or 21 bytes with a matching digest gives -202).
[[nodiscard]] int Kovrin_ParseFrame(const char* text, kovrin::Bytes& decoded);

// Builds a frame text ("%09d" + Base64) of type, code and payload.
[[nodiscard]] int Kovrin_BuildFrame(unsigned char type, unsigned char code, const unsigned char* payload,
                                    std::size_t payloadLen, std::string& frameOut);

// Reads one field of the expected tag starting at start, with avail bytes available. On success
// value holds the value bytes and *consumed (may be null) the field's whole length (13 + V).
// Tag cut off or different: -305; length digits cut off or not digits, or V longer than what
// follows: -209. Nothing is read past start + avail.
[[nodiscard]] int Kovrin_ReadField(std::uint32_t expectedTag, const unsigned char* start, std::size_t avail,
                                   kovrin::Bytes& value, std::size_t* consumed);

// Appends nothing; writes tag (big-endian), "%09d" length and value into out (must be empty).
[[nodiscard]] int Kovrin_WriteField(std::uint32_t tag, const unsigned char* value, std::size_t len,
                                    kovrin::Bytes& out);

// key = the k bytes ending v bytes before the end of buf, iv = the last v bytes. -202 when len is
// below k + v, -401 for another code.
[[nodiscard]] int Kovrin_SplitKeyIv(int code, const unsigned char* buf, std::size_t len,
                                    kovrin::SecretBytes& key, kovrin::SecretBytes& iv);

// CBC with PKCS#7 padding under the cipher of the code.
[[nodiscard]] int Kovrin_Encrypt(int code, const kovrin::SecretBytes& key, const kovrin::SecretBytes& iv,
                                 const unsigned char* in, std::size_t inLen, kovrin::Bytes& out);
[[nodiscard]] int Kovrin_Decrypt(int code, const kovrin::SecretBytes& key, const kovrin::SecretBytes& iv,
                                 const unsigned char* in, std::size_t inLen, kovrin::SecretBytes& out);

// The device text "iPhone" + blanks to 10 bytes + bundle identifier (no terminator); -701 when no
// bundle identifier is set.
[[nodiscard]] int Kovrin_DeviceField(kovrin::Bytes& out);

// Decrypts one frame under the session string: -401 when the frame's code differs from the
// session's (key and IV are sized for the session's cipher); plain holds the plain bytes only.
[[nodiscard]] int Kovrin_DecFrame(const char* session, const char* frame, kovrin::SecretBytes& plain);

// Number of complete frames in text; offset of frame index (0-based) by the same walk.
[[nodiscard]] int Kovrin_CountFrames(const char* text);
[[nodiscard]] long Kovrin_FrameOffset(const char* text, int index);

// Session making.
[[nodiscard]] int Kovrin_GenKeyAndIv(int code, kovrin::SecretBytes& keyAndIv);
[[nodiscard]] int Kovrin_VerifyCert(const unsigned char* cert, std::size_t certLen, const unsigned char* ca,
                                    std::size_t caLen);
[[nodiscard]] int Kovrin_EnvelopeKey(int code, const unsigned char* cert, std::size_t certLen,
                                     const unsigned char* content, std::size_t contentLen,
                                     kovrin::Bytes& der);
