// Session making on arbitrary certificate frames, with the test CA as the trust anchor.
// Input byte 0 chooses the form of the rest:
//   even: the rest is the frame text as received (length digits, Base64, digest and all);
//   odd:  the rest is the decoded frame (type, code, payload), framed here with a correct digest so
//         that the container, certificate and envelope code is reached.
// The same frame also goes through the re-make mode as a stored session string.
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<unsigned char>& testCa()
{
    static const std::vector<unsigned char> ca = [] {
        // An absolute path from the build (__FILE__ may be relative, e.g. when ccache rewrites paths).
        std::ifstream in(HC_TEST_DATA_DIR "/pki/ca.der", std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (bytes.empty())
            std::abort(); // the fixture must be there
        return bytes;
    }();
    return ca;
}

// "%09d" + Base64 of body + SHA-1(body).
std::string frameOf(const std::uint8_t* body, std::size_t len)
{
    std::vector<unsigned char> bytes(body, body + len);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int dlen = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &dlen, EVP_sha1(), nullptr);
    bytes.insert(bytes.end(), digest, digest + dlen);
    std::string b64(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    b64.resize(static_cast<std::size_t>(n));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09d", n);
    return digits + b64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = kovrin::initialiseProviders();
    if (!ready)
        std::abort();
    if (size == 0)
        return 0;
    const auto& ca = testCa();
    const std::string text = (data[0] & 1) ? frameOf(data + 1, size - 1)
                                           : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

    char* session = nullptr;
    const int rc = Kovrin_MakeSessionKey(text.c_str(), &session, ca.data(), static_cast<long>(ca.size()));
    if ((rc == 0) != (session != nullptr))
        std::abort();
    Kovrin_Free(session);

    // Re-make mode: the frame as a stored session string (an output buffer of the envelope).
    char* stored = static_cast<char*>(kovrin::allocateOutput(text.size() + 1));
    if (stored == nullptr)
        return 0;
    std::memcpy(stored, text.data(), text.size());
    char* before = stored;
    const int remade = Kovrin_MakeSessionKey("x", &stored, ca.data(), static_cast<long>(ca.size()));
    if (remade != 0 && stored != before)
        std::abort();
    Kovrin_Free(stored);
    return 0;
}
