#pragma once
// End-to-end encryption envelope: public entry points.
//
// Plain C++ over OpenSSL libcrypto, no Qt. Every function keeps no state between calls and may run
// on any thread. Result codes: 0 success, a negative code from the table below, or a positive
// failure code of the cryptographic library.
//
//   -201 required input null or empty / no complete frame      -207 plain input >= 1e9 bytes
//   -202 frame length digits <= 0, short text, short frame     -208 Base64 text >= 1e9 characters
//   -203 SHA-1 digest mismatch                                 -209 length digits not all digits
//   -205 output not empty on entry / container field exists    -302 frame type not accepted
//   -304 container header fails its tests                      -305 unexpected field tag
//   -401 cipher code not 32, 48 or 64                          -601 allocation failed
//   -701 app information (bundle identifier) missing
//
// Wire format (a frame, "KovrinFrame"):
//   9 decimal digits N ("%09d"), then N characters of standard Base64 (no line breaks) decoding to
//   byte 0 frame type, byte 1 cipher code, payload, then SHA-1 (20 bytes) over type, code, payload.
//   Characters after the N Base64 characters are ignored by a reader of one frame.
// Container payload (frame type 100): byte 0 = 2 (reader: >= 2), byte 1 = 1 (reader: != 0),
//   bytes 2-5 big-endian flag word (OR of the tags present), then fields back to back.
// Field ("KovrinField"): 4-byte big-endian tag, 9 decimal digits V, V value bytes.
//
// Output buffers are allocated by the function that fills them and released with Kovrin_Free().
// An output pointer must be null on entry (else -205), except the session output of
// Kovrin_MakeSessionKey, whose non-null value selects the re-make mode.

#include <cstddef>

namespace kovrin {
enum ResultCode : int {
    Ok = 0,
    ErrNullInput = -201,
    ErrFrameLength = -202,
    ErrDigest = -203,
    ErrOutputNotEmpty = -205,
    ErrPlainTooLong = -207,
    ErrFrameTooLong = -208,
    ErrNotDigits = -209,
    ErrFrameType = -302,
    ErrContainerHeader = -304,
    ErrFieldTag = -305,
    ErrCipherCode = -401,
    ErrMemory = -601,
    ErrNoAppInfo = -701,
};

// Cipher codes (byte 1 of every frame).
enum CipherCode : int { TripleDes = 32, Seed = 48, Aria128 = 64 };

// Field tags.
enum FieldTag : unsigned {
    TagServerCert = 0x00010000u,
    TagOption = 0x00020000u,
    TagKeyIv = 0x00040000u,
    TagEnvelopedKey = 0x01000100u,
    TagCipherText = 0x02000200u,
    TagExtra = 0x04000400u,
    TagDevice = 0x08000800u,
    TagSkipped = 0x10001000u,
};

// Sets the bundle identifier used for the device field ("iPhone" + 4 blanks + id). Until it is
// set, a session that asks for the device field fails with -701. Safe from any thread.
void setBundleIdentifier(const char* bundleId);

// The frame types a session may be made from. ContainerOnly: type 100 alone; a frame of type 0,
// 2 or 3 (whose session carries its key and IV in clear in every message it encrypts) gives -302.
// AnyType: types 0, 2, 3 and 100.
enum class SessionFrames : int { ContainerOnly, AnyType };

// What a session set-up checks beyond the path to the CA certificate.
struct SessionChecks
{
    SessionFrames accepted = SessionFrames::ContainerOnly;
    // Null: no pin. Else 32 bytes: the SHA-256 of the server certificate's SubjectPublicKeyInfo
    // (DER) must equal them, or the set-up fails with PinnedKeyMismatch before any key is wrapped.
    const unsigned char* serverKeySha256 = nullptr;
};
// The positive result code of a server certificate whose public key is not the pinned one.
inline constexpr int PinnedKeyMismatch = 12;

// Loads OpenSSL's "default" provider and fetches DES-EDE3-CBC, ARIA-128-CBC and SHA-1, once.
// Returns false when one of them cannot be had. Called by every entry point; call it at start-up
// to fail loudly before any thread uses the envelope. Safe from any thread.
[[nodiscard]] bool initialiseProviders();

// Loads the "legacy" provider (a module of its own) and fetches SEED-CBC, once: the envelope does
// so itself the first time a session uses SEED, so a process whose sessions never do leaves it
// unloaded. Returns false when SEED cannot be had. Safe from any thread; the first call of several
// threads at once loads it once. Call it before opening SEED-encrypted data with stock OpenSSL
// functions (CMS_decrypt()).
[[nodiscard]] bool loadLegacyProvider();

// Frees the calling thread's OpenSSL state (its random generators and error queue); the next use
// on that thread makes it again. Call it when a pooled thread finishes a piece of envelope work:
// a pooled thread can still be ending when the process exits, and the state it holds then shows
// as leaked.
void releaseThreadState();
} // namespace kovrin

// Writes "2.0.0.7" and its terminator into buf (at least 8 bytes); returns buf.
char* Kovrin_GetVersion(char* buf);

// Encrypts plainLen (> 0) bytes under the session string into one frame text (NUL-terminated).
// Session type 2: a type-2 frame of the cipher text. Type 3: a type-3 frame holding the session's
// frame text (characters after it are not part of it) and an inner type-3 frame of the cipher text.
// Type 100: a container with the enveloped key (only when the session holds a non-empty one), the
// cipher text, the extra block when option byte 0 is 1 (the option bytes from offset 20 on,
// encrypted; a shorter option value gives an empty plain block, so one block of padding), and the
// device field when option byte 1 is 1 (-701 without a bundle identifier). A session without a
// key-and-IV field, or shorter than key and IV, gives -202; a field running past its container
// -305 or -209. The output never holds the key-and-IV field.
[[nodiscard]] int Kovrin_EncData1(const char* session, const unsigned char* plain, long plainLen,
                                  char** frameOut);

// Decrypts a text of one or more frames. On success *plainOut holds the concatenated plain bytes
// followed by one NUL byte and *plainLenOut their count (the plain bytes may contain NUL). Only
// complete frames from the start count (a truncated last frame is left out; no complete frame:
// -201). A frame whose cipher code differs from the session's gives -401; every length inside a
// frame (a type-3 session length, container fields, the inner frame) is checked against what is
// there: -202 / -209 / -305, never a read past the end. The first failing frame ends the call and
// leaves *plainOut null.
[[nodiscard]] int Kovrin_DecData(const char* session, const char* text, unsigned char** plainOut,
                                 long* plainLenOut);

// Makes a session string from the server's certificate frame, verifying the server certificate
// against caCert. *sessionInOut null: a new session (the normal mode). Non-null: re-make mode.
// Accepts every frame type (SessionFrames::AnyType).
[[nodiscard]] int Kovrin_MakeSessionKey(const char* serverFrame, char** sessionInOut,
                                        const unsigned char* caCert, long caCertLen);
// The same, accepting only the frame types of accepted (in re-make mode: the type of the session
// string given). A frame of a type not accepted gives -302 before any key is made.
[[nodiscard]] int Kovrin_MakeSessionKeyAccepting(const char* serverFrame, char** sessionInOut,
                                                 const unsigned char* caCert, long caCertLen,
                                                 kovrin::SessionFrames accepted);
// The same with the checks of kovrin::SessionChecks (the pin is not looked at in re-make mode,
// which checks no certificate).
[[nodiscard]] int Kovrin_MakeSessionKeyChecked(const char* serverFrame, char** sessionInOut,
                                               const unsigned char* caCert, long caCertLen,
                                               const kovrin::SessionChecks& checks);

// Releases an output buffer of the functions above, wiping it first. Null is allowed.
void Kovrin_Free(void* buffer);
