// Decrypts arbitrary text under a fixed valid session (a container with an enveloped key, option
// bytes and key and IV, code 48), and parses it as one frame. Either must end in a result code,
// never a crash, an over-read or a leak.
//
// Input byte 0 selects the mode: even, the rest is the text itself; odd, the rest is a frame body
// (type, code, payload) that is wrapped here with its digest and Base64, so that the fuzzer gets
// past the digest check into the message types, containers and inner frames.

#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Built with make-frames.sh's inputs: key 00..0f, IV a0..af, option bytes 01 01 ... "extra-block:42".
const char kSession[] =
    "000000192ZDACAQEGAQABAAEAMDAwMDAwMDExMAkCAQAEBEhFTE8AAgAAMDAwMDAwMDM0AQEAAAAAAAAAAAAAAAAAAAAAAABleHRyYS1"
    "ibG9jazo0MgAEAAAwMDAwMDAwMzIAAQIDBAUGBwgJCgsMDQ4PoKGio6SlpqeoqaqrrK2ur67Y0fMhb8mE71jtk8Wc7njhu35j";

// "%09d" + Base64(body + SHA-1(body)), written without the envelope's own frame writer.
std::string wrapFrame(const uint8_t* body, size_t len)
{
    std::string bytes(reinterpret_cast<const char*>(body), len);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (EVP_Digest(body, len, digest, &digestLen, EVP_sha1(), nullptr) != 1)
        std::abort();
    bytes.append(reinterpret_cast<const char*>(digest), digestLen);
    std::string base64((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    base64.resize(static_cast<size_t>(n));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09d", n);
    return digits + base64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (!kovrin::initialiseProviders())
            std::abort();
        kovrin::setBundleIdentifier("org.example.homecare");
        char* frame = nullptr; // the session must be usable, or the run proves nothing
        const unsigned char x = 'x';
        if (Kovrin_EncData1(kSession, &x, 1, &frame) != kovrin::Ok)
            std::abort();
        Kovrin_Free(frame);
        return true;
    }();
    (void)ready;

    if (size == 0)
        return 0;
    // A NUL-terminated text.
    const std::string text = (data[0] & 1) ? wrapFrame(data + 1, size - 1)
                                           : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

    unsigned char* plain = nullptr;
    long plainLen = 0;
    const int rc = Kovrin_DecData(kSession, text.c_str(), &plain, &plainLen);
    if (rc == kovrin::Ok) {
        if (!plain || plainLen < 0 || plain[plainLen] != 0)
            std::abort();
    } else if (plain) {
        std::abort(); // a failure leaves the output empty
    }
    Kovrin_Free(plain);

    kovrin::Bytes decoded;
    const int parsed = Kovrin_ParseFrame(text.c_str(), decoded);
    if ((parsed == kovrin::Ok) != !decoded.empty())
        std::abort();
    if (parsed == kovrin::Ok && decoded.size() < 2)
        std::abort();
    return 0;
}
