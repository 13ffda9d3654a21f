// The server half of the envelope (stand-in and tests).
#include "net/envelope/KovrinServer.h"

#include "net/envelope/KovrinDer.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

namespace kovrin::server {

namespace {

// Frame lengths are nine decimal digits. digitsValue, frameTextOf and splitType3Payload all read
// this fixed width.
constexpr std::size_t kDigits = 9;

// Deleter for BioPtr, so a BIO is freed on every early return inside the guarded lambdas below.
struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
// Deleter for CmsPtr, so a parsed CMS structure is freed however unwrapEnvelopedKey returns.
struct CmsFree
{
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// Value of nine characters known to be digits.
std::size_t digitsValue(const unsigned char* p)
{
    // Accumulates from left to right, so "000000042" gives 42. It does no digit check of its own,
    // and the largest value, 999,999,999, fits in size_t.
    std::size_t v = 0;
    for (std::size_t i = 0; i < kDigits; ++i)
        v = v * 10 + static_cast<std::size_t>(p[i] - '0');
    return v;
}

// The frame text at the start of text (nine digits and the characters they announce), for a
// text that Kovrin_ParseFrame has accepted.
std::string frameTextOf(const char* text)
{
    // For the text "000000012" followed by 12 characters, the result is those 21 characters.
    // Anything after the frame is dropped. This relies on Kovrin_ParseFrame having checked that
    // the n characters exist.
    const std::size_t n = digitsValue(reinterpret_cast<const unsigned char*>(text));
    return std::string(text, kDigits + n);
}

// key = first k bytes, iv = next v bytes of content (key followed by IV, exactly k + v bytes).
int keysFromContent(int code, const SecretBytes& content, SessionKeys& out)
{
    // The cipher code is checked before the sizes are used. An unknown code gives ErrCipherCode,
    // and nothing is written to out.
    CipherSizes sizes;
    if (!cipherSizes(code, sizes))
        return ErrCipherCode;
    const auto k = static_cast<std::size_t>(sizes.keyBytes);
    const auto v = static_cast<std::size_t>(sizes.ivBytes);
    // The content must be exactly the key plus the IV. For sizes of 16 and 16, only 32 bytes pass;
    // 31 or 33 give LibEnvelope, and out is untouched.
    if (content.size() != k + v)
        return libraryFailure(LibEnvelope);
    out.code = code;
    // The first k bytes become the key and the rest the IV. out is written only after every check
    // has passed.
    out.key.assign(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(k));
    out.iv.assign(content.begin() + static_cast<std::ptrdiff_t>(k), content.end());
    return Ok;
}

bool sessionEmpty(const SessionKeys& s)
{
    // Output sessions must be fresh. Any set member makes the callers return ErrOutputNotEmpty
    // before they do any work.
    return s.code == 0 && s.key.empty() && s.iv.empty() && s.sessionText.empty();
}

int decryptWith(const SessionKeys& session, int frameCode, const Bytes& cipher, SecretBytes& plain)
{
    // The frame's cipher code must match the session's. An empty cipher text is rejected here,
    // before Kovrin_Decrypt is reached.
    if (session.code != frameCode)
        return ErrCipherCode;
    if (cipher.empty())
        return ErrNullInput;
    return Kovrin_Decrypt(frameCode, session.key, session.iv, cipher.data(), cipher.size(), plain);
}

// Copies all four members, so sessionText travels with the key and IV into requests and replies.
void copySession(const SessionKeys& from, SessionKeys& to)
{
    to.code = from.code;
    to.key = from.key;
    to.iv = from.iv;
    to.sessionText = from.sessionText;
}

// Splits a type-3 request payload into the sender's session text and the inner frame text.
int splitType3Payload(const Bytes& decoded, std::string& sessionText, std::string& inner)
{
    // decoded holds the type and code bytes and then the payload. The payload is nine digits m,
    // then m characters of session frame text, then the inner frame text, which takes the rest and
    // may be empty.
    const unsigned char* payload = decoded.data() + 2;
    const std::size_t len = decoded.size() - 2;
    // len is checked against kDigits first, so the later len - kDigits cannot wrap.
    if (len < kDigits || !Kovrin_IsDigits(reinterpret_cast<const char*>(payload), kDigits))
        return ErrNotDigits;
    const std::size_t m = digitsValue(payload);
    // For len 30 and m 12, the session text is 21 characters (digits included) and the inner text
    // is 9 characters. m = 0, or m larger than 21 here, gives ErrFrameLength.
    if (m == 0 || m > len - kDigits)
        return ErrFrameLength;
    // The session text keeps its own nine-digit prefix, so sessionFromSessionString can parse it
    // as a complete frame.
    sessionText.assign(reinterpret_cast<const char*>(payload), kDigits + m);
    inner.assign(reinterpret_cast<const char*>(payload) + kDigits + m, len - kDigits - m);
    return Ok;
}

} // namespace

void registerAriaAlias()
{
    // std::call_once runs the body only once per process, even when several threads call at the
    // same time.
    static std::once_flag once;
    std::call_once(once, [] {
        // Loads the built-in ciphers so that SN_aria_128_cbc resolves when the alias is added
        // below.
        OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
        static const char oid[] = "1.2.410.100001.1.20";
        static const char shortName[] = "ARIA-128-CBC-KR";
        // The object is created only when the OID text is not yet known, so a repeated
        // registration is not attempted.
        if (OBJ_txt2nid(oid) == NID_undef)
            OBJ_create(oid, shortName, "aria-128-cbc (1.2.410.100001.1.20)");
        EVP_add_cipher_alias(SN_aria_128_cbc, shortName);
        // Empties the OpenSSL error queue of anything these calls left, so later error checks do
        // not see stale entries.
        ERR_clear_error();
    });
}

// Types 0, 2 and 3 carry the raw DER as their payload and refuse an option. Type 100 wraps the
// certificate, and the option when one is given, in a container. Any other type gives
// ErrFrameType, and the code is checked before the type.
int makeCertificateFrame(const Bytes& certDer, int code, std::string& frameOut, int frameType,
                         const Bytes* option)
{
    return guarded([&]() -> int {
        if (!frameOut.empty())
            return ErrOutputNotEmpty;
        if (certDer.empty())
            return ErrNullInput;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        const auto type = static_cast<unsigned char>(frameType);
        const auto c = static_cast<unsigned char>(code);
        if (frameType == 0 || frameType == 2 || frameType == 3) {
            if (option != nullptr)
                return ErrFrameType;
            return Kovrin_BuildFrame(type, c, certDer.data(), certDer.size(), frameOut);
        }
        if (frameType != 100)
            return ErrFrameType;
        Bytes payload;
        // The header flags announce the fields that follow, so TagOption is set exactly when an
        // option field is appended below.
        if (int rc = writeContainerHeader(TagServerCert | (option ? TagOption : 0u), payload); rc != 0)
            return rc;
        Bytes field;
        if (int rc = Kovrin_WriteField(TagServerCert, certDer.data(), certDer.size(), field); rc != 0)
            return rc;
        payload.insert(payload.end(), field.begin(), field.end());
        if (option != nullptr) {
            // field is emptied before reuse, so only the option field is appended after the
            // certificate field.
            field.clear();
            if (int rc = Kovrin_WriteField(TagOption, option->data(), option->size(), field); rc != 0)
                return rc;
            payload.insert(payload.end(), field.begin(), field.end());
        }
        return Kovrin_BuildFrame(type, c, payload.data(), payload.size(), frameOut);
    });
}

// Members are assigned only after every check has passed, so a failed load keeps any identity
// loaded before. The key must be RSA and must match the certificate.
int ServerIdentity::load(const Bytes& certDer, const std::string& keyPem)
{
    return guarded([&]() -> int {
        der::X509Ptr cert = der::parseCertificate(certDer.data(), certDer.size());
        // BIO_new_mem_buf takes an int length, so a longer PEM text is refused.
        if (!cert || keyPem.empty() || keyPem.size() > static_cast<std::size_t>(INT_MAX))
            return libraryFailure(LibCertificate);
        BioPtr bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
        std::unique_ptr<EVP_PKEY, PkeyFree> key(
            bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA ||
            X509_check_private_key(cert.get(), key.get()) != 1)
            return libraryFailure(LibCertificate);
        m_certDer = certDer;
        m_cert.reset(cert.release());
        m_key = std::move(key);
        return Ok;
    });
}

// Reads both files whole in binary mode. A missing file gives LibCertificate, and an empty one
// fails inside load.
int ServerIdentity::loadFiles(const std::string& certDerPath, const std::string& keyPemPath)
{
    return guarded([&]() -> int {
        std::ifstream certFile(certDerPath, std::ios::binary);
        std::ifstream keyFile(keyPemPath, std::ios::binary);
        if (!certFile || !keyFile)
            return libraryFailure(LibCertificate);
        const Bytes cert((std::istreambuf_iterator<char>(certFile)), std::istreambuf_iterator<char>());
        std::string pem((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
        const int rc = load(cert, pem);
        // The PEM text is wiped whether load succeeded or not.
        OPENSSL_cleanse(pem.data(), pem.size());
        return rc;
    });
}

// content must be empty on entry. The DER must be exactly one enveloped-data ContentInfo, which is
// decrypted with the loaded key and certificate.
int ServerIdentity::unwrapEnvelopedKey(const unsigned char* der, std::size_t len, SecretBytes& content) const
{
    return guarded([&]() -> int {
        if (!content.empty())
            return ErrOutputNotEmpty;
        // d2i_CMS_ContentInfo takes a long length, hence the LONG_MAX bound.
        if (!isLoaded() || der == nullptr || len == 0 || len > static_cast<std::size_t>(LONG_MAX))
            return libraryFailure(LibEnvelope);
        if (!initialiseProviders())
            return libraryFailure(LibProviders);
        registerAriaAlias();
        // The content may be SEED-encrypted; without SEED, CMS_decrypt() fails on such content.
        static_cast<void>(loadLegacyProvider());
        const unsigned char* p = der;
        CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(len)));
        // p != der + len rejects trailing bytes after the structure, as well as structures of any
        // type other than enveloped-data.
        if (!cms || p != der + len || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
            return libraryFailure(LibEnvelope);
        // The plain content goes to a secure-memory BIO, which is freed when out leaves scope.
        BioPtr out(BIO_new(BIO_s_secmem()));
        if (!out || CMS_decrypt(cms.get(), m_key.get(), m_cert.get(), nullptr, out.get(), CMS_BINARY) != 1)
            return libraryFailure(LibEnvelope);
        char* data = nullptr;
        const long n = BIO_get_mem_data(out.get(), &data);
        // Empty decrypted content counts as a failure.
        if (n <= 0 || data == nullptr)
            return libraryFailure(LibEnvelope);
        content.assign(reinterpret_cast<unsigned char*>(data), reinterpret_cast<unsigned char*>(data) + n);
        return Ok;
    });
}

// out must be empty. It is written only on full success, from the local made.
int ServerIdentity::sessionFromSessionString(const char* session, SessionKeys& out) const
{
    return guarded([&]() -> int {
        if (!sessionEmpty(out))
            return ErrOutputNotEmpty;
        if (session == nullptr)
            return ErrNullInput;
        Bytes decoded;
        WipeOnExit guard(decoded);
        if (int rc = Kovrin_ParseFrame(session, decoded); rc != 0)
            return rc;
        const int code = decoded[1];
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        const unsigned char* payload = decoded.data() + 2;
        const std::size_t len = decoded.size() - 2;
        SecretBytes content;
        SessionKeys made;
        // For types 2 and 3, the key and IV come from the unwrapped content. The bytes that follow
        // the DER are only length-checked against keyBytes plus ivBytes.
        if (decoded[0] == 2 || decoded[0] == 3) {
            // Enveloped key (self-delimiting DER), then key and IV.
            const std::size_t envLen = der::elementLength(payload, len);
            if (envLen == 0 || len - envLen != static_cast<std::size_t>(sizes.keyBytes + sizes.ivBytes))
                return libraryFailure(LibEnvelope);
            if (int rc = unwrapEnvelopedKey(payload, envLen, content); rc != 0)
                return rc;
            if (int rc = keysFromContent(code, content, made); rc != 0)
                return rc;
            // frameTextOf drops any characters after the frame. Only types 2 and 3 set
            // sessionText, which encryptReply needs for type-3 replies.
            std::string text = frameTextOf(session); // holds the key and IV in Base64
            made.sessionText.assign(text.begin(), text.end());
            OPENSSL_cleanse(text.data(), text.size());
        } else if (decoded[0] == 100) {
            std::uint32_t flags = 0;
            std::vector<ContainerField> fields;
            WipeOnExit fieldGuard(fields);
            // When TagEnvelopedKey appears more than once, the loop below keeps the last one.
            if (int rc = readContainer(payload, len, {TagEnvelopedKey, TagKeyIv, TagOption, TagServerCert},
                                       flags, fields);
                rc != 0)
                return rc;
            const Bytes* env = nullptr;
            for (const auto& f : fields)
                if (f.tag == TagEnvelopedKey)
                    env = &f.value;
            // A missing or empty enveloped key gives ErrNullInput before any decryption is tried.
            if (env == nullptr || env->empty())
                return ErrNullInput;
            if (int rc = unwrapEnvelopedKey(env->data(), env->size(), content); rc != 0)
                return rc;
            if (int rc = keysFromContent(code, content, made); rc != 0)
                return rc;
        } else {
            return ErrFrameType;
        }
        copySession(made, out);
        return Ok;
    });
}

// decryptRequest is called without a known session, so type-2 requests fail with ErrNullInput, and
// type-100 requests need an enveloped key. out is checked only after decryption, and the decrypted
// text is discarded with request.
int ServerIdentity::sessionFromRequest(const char* requestFrame, SessionKeys& out) const
{
    Request request;
    const int rc = decryptRequest(requestFrame, request);
    if (rc != 0)
        return rc;
    if (!sessionEmpty(out))
        return ErrOutputNotEmpty;
    copySession(request.session, out);
    return Ok;
}

// Type 2 decrypts under the caller's known session. Type 3 carries a session frame and an inner
// type-3 frame. Type 100 is a container that may bring its own enveloped key.
int ServerIdentity::decryptRequest(const char* requestFrame, Request& out, const SessionKeys* known) const
{
    return guarded([&]() -> int {
        if (!out.plain.empty() || !sessionEmpty(out.session))
            return ErrOutputNotEmpty;
        if (requestFrame == nullptr)
            return ErrNullInput;
        Bytes decoded;
        WipeOnExit guard(decoded);
        if (int rc = Kovrin_ParseFrame(requestFrame, decoded); rc != 0)
            return rc;
        const int type = decoded[0];
        const int code = decoded[1];
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;

        Request made;
        made.frameType = type;
        made.code = code;
        if (type == 2) {
            if (known == nullptr)
                return ErrNullInput;
            copySession(*known, made.session);
            // The cipher text is the payload after the type and code bytes.
            const Bytes cipher(decoded.begin() + 2, decoded.end());
            if (int rc = decryptWith(made.session, code, cipher, made.plain); rc != 0)
                return rc;
        } else if (type == 3) {
            std::string sessionText;
            std::string innerText;
            if (int rc = splitType3Payload(decoded, sessionText, innerText); rc != 0)
                return rc;
            const int rc = sessionFromSessionString(sessionText.c_str(), made.session);
            // The session text is wiped before rc is tested, so it is wiped on failure too.
            OPENSSL_cleanse(sessionText.data(), sessionText.size());
            if (rc != 0)
                return rc;
            Bytes inner;
            if (int rc2 = Kovrin_ParseFrame(innerText.c_str(), inner); rc2 != 0)
                return rc2;
            // The inner frame must be type 3 and use the outer frame's cipher code.
            if (inner[0] != 3)
                return ErrFrameType;
            if (inner[1] != code)
                return ErrCipherCode;
            const Bytes cipher(inner.begin() + 2, inner.end());
            if (int rc2 = decryptWith(made.session, code, cipher, made.plain); rc2 != 0)
                return rc2;
        } else if (type == 100) {
            std::uint32_t flags = 0;
            std::vector<ContainerField> fields;
            WipeOnExit fieldGuard(fields);
            if (int rc = readContainer(decoded.data() + 2, decoded.size() - 2,
                                       {TagDevice, TagCipherText, TagEnvelopedKey, TagExtra, TagSkipped},
                                       flags, fields);
                rc != 0)
                return rc;
            const Bytes* env = nullptr;
            const Bytes* cipher = nullptr;
            const Bytes* extra = nullptr;
            const Bytes* device = nullptr;
            for (const auto& f : fields) {
                if (f.tag == TagEnvelopedKey)
                    env = &f.value;
                else if (f.tag == TagCipherText)
                    cipher = &f.value;
                else if (f.tag == TagExtra)
                    extra = &f.value;
                else if (f.tag == TagDevice)
                    device = &f.value;
            }
            // An enveloped key in the container takes precedence over known. With neither, the
            // result is ErrNullInput.
            if (env != nullptr) {
                SecretBytes content;
                if (int rc = unwrapEnvelopedKey(env->data(), env->size(), content); rc != 0)
                    return rc;
                if (int rc = keysFromContent(code, content, made.session); rc != 0)
                    return rc;
            } else if (known != nullptr) {
                copySession(*known, made.session);
            } else {
                return ErrNullInput;
            }
            if (cipher == nullptr)
                return ErrNullInput;
            if (int rc = decryptWith(made.session, code, *cipher, made.plain); rc != 0)
                return rc;
            if (extra != nullptr) {
                // The flags are set before decryption, but made is dropped on any failure, so out
                // never reports a field without its plain text.
                made.hasExtra = true;
                if (int rc = decryptWith(made.session, code, *extra, made.extra); rc != 0)
                    return rc;
            }
            if (device != nullptr) {
                made.hasDevice = true;
                if (int rc = decryptWith(made.session, code, *device, made.device); rc != 0)
                    return rc;
            }
        } else {
            return ErrFrameType;
        }
        // out is replaced only after every step has succeeded.
        out = std::move(made);
        return Ok;
    });
}

// The plain text is encrypted once under the session and then wrapped according to frameType. The
// session code is checked before the frame type.
int encryptReply(const SessionKeys& session, int frameType, const unsigned char* plain, std::size_t len,
                 std::string& frameOut)
{
    return guarded([&]() -> int {
        if (!frameOut.empty())
            return ErrOutputNotEmpty;
        if (plain == nullptr || len == 0)
            return ErrNullInput;
        CipherSizes sizes;
        if (!cipherSizes(session.code, sizes))
            return ErrCipherCode;
        if (frameType != 2 && frameType != 3 && frameType != 100)
            return ErrFrameType;
        // A type-3 reply needs the session's frame text, which only sessions from type-2 or type-3
        // session frames carry.
        if (frameType == 3 && session.sessionText.empty())
            return ErrNullInput;
        Bytes cipher;
        if (int rc = Kovrin_Encrypt(session.code, session.key, session.iv, plain, len, cipher); rc != 0)
            return rc;
        const auto code = static_cast<unsigned char>(session.code);
        if (frameType == 2)
            return Kovrin_BuildFrame(2, code, cipher.data(), cipher.size(), frameOut);
        if (frameType == 3) {
            // The inner frame holds the cipher text. The outer payload is the session text
            // followed by that inner frame, the layout splitType3Payload reads.
            std::string inner;
            if (int rc = Kovrin_BuildFrame(3, code, cipher.data(), cipher.size(), inner); rc != 0)
                return rc;
            // Kept in SecretBytes because the payload includes the session text.
            SecretBytes payload(session.sessionText.begin(), session.sessionText.end());
            payload.insert(payload.end(), inner.begin(), inner.end());
            return Kovrin_BuildFrame(3, code, payload.data(), payload.size(), frameOut);
        }
        // A type-100 reply is a container with only the cipher text field, matching its header
        // flags.
        Bytes payload;
        if (int rc = writeContainerHeader(TagCipherText, payload); rc != 0)
            return rc;
        Bytes field;
        if (int rc = Kovrin_WriteField(TagCipherText, cipher.data(), cipher.size(), field); rc != 0)
            return rc;
        payload.insert(payload.end(), field.begin(), field.end());
        return Kovrin_BuildFrame(100, code, payload.data(), payload.size(), frameOut);
    });
}

} // namespace kovrin::server
