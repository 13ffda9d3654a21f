// Session key making: turns the server's certificate frame into a session string.
#include "net/envelope/KovrinDer.h"
#include "net/envelope/KovrinInternal.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>

using namespace kovrin;

static_assert(PinnedKeyMismatch == LibPinnedKey);

namespace {

struct StoreDeleter
{
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxDeleter
{
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

void appendBytes(SecretBytes& out, const unsigned char* data, std::size_t len)
{
    if (len != 0)
        out.insert(out.end(), data, data + len);
}

// Appends a field to out (payload under construction).
int appendField(SecretBytes& out, std::uint32_t tag, const unsigned char* value, std::size_t len)
{
    Bytes field;
    WipeOnExit guard(field);
    if (int rc = Kovrin_WriteField(tag, value, len, field); rc != 0)
        return rc;
    appendBytes(out, field.data(), field.size());
    return Ok;
}

// Frames the payload and hands the text over as a new output buffer.
int emitSession(unsigned char type, unsigned char code, const SecretBytes& payload, char*& out)
{
    std::string text;
    WipeOnExit guard(text);
    if (int rc = Kovrin_BuildFrame(type, code, payload.data(), payload.size(), text); rc != 0)
        return rc;
    out = outputText(text);
    return out == nullptr ? ErrMemory : Ok;
}

// Path verification of a parsed server certificate against a parsed CA certificate.
int verifyParsed(X509* serverCert, X509* caCert)
{
    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_add_cert(store.get(), caCert) != 1 ||
        X509_STORE_CTX_init(ctx.get(), store.get(), serverCert, nullptr) != 1)
        return libraryFailure(LibVerify);
    // Validity periods are not checked; a CA that is not self-signed is trusted as given.
    unsigned long flags = X509_V_FLAG_NO_CHECK_TIME;
    if (X509_self_signed(caCert, 0) != 1)
        flags |= X509_V_FLAG_PARTIAL_CHAIN;
    X509_STORE_CTX_set_flags(ctx.get(), flags);
    if (X509_verify_cert(ctx.get()) != 1)
        return libraryFailure(LibVerify);
    return Ok;
}

// The SHA-256 of the certificate's SubjectPublicKeyInfo (DER) against the pinned 32 bytes.
int checkPinnedKey(X509* cert, const unsigned char* pin)
{
    unsigned char* spki = nullptr;
    const int len = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &spki);
    if (len <= 0)
        return libraryFailure(LibCertificate);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const bool hashed = SHA256(spki, static_cast<std::size_t>(len), digest) != nullptr;
    OPENSSL_free(spki);
    if (!hashed)
        return libraryFailure(LibDigest);
    if (CRYPTO_memcmp(digest, pin, sizeof digest) != 0)
        return libraryFailure(LibPinnedKey);
    return Ok;
}

// Key-usage and key-type checks of a parsed recipient, then the EnvelopedData.
int envelopeParsed(int code, X509* recipient, const unsigned char* content, std::size_t contentLen,
                   Bytes& der)
{
    const std::uint32_t extFlags = X509_get_extension_flags(recipient);
    if (extFlags & EXFLAG_INVALID)
        return libraryFailure(LibCertificate);
    // OpenSSL's CMS does not look at key usage; when the extension is there it must allow the
    // key to carry a key.
    if ((extFlags & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(recipient) & (KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT)) == 0)
        return libraryFailure(LibKeyUsage);
    // Key transport here is RSA only.
    EVP_PKEY* key = X509_get0_pubkey(recipient);
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return libraryFailure(LibEnvelope);
    return der::buildEnvelopedData(code, recipient, content, contentLen, der);
}

// Key, IV, verification and envelope for a new session over the server's certificate. keyAndIv
// receives key || IV and env the EnvelopedData DER. The certificate is parsed once for both
// the verification and the envelope (decoding a certificate's key is the costly part).
int wrapNewKey(int code, const Bytes& cert, const unsigned char* ca, long caLen, const unsigned char* pin,
               bool containerHasKeyIv, bool containerHasEnvelope, SecretBytes& keyAndIv, Bytes& env)
{
    if (containerHasKeyIv)
        return ErrOutputNotEmpty;
    if (int rc = Kovrin_GenKeyAndIv(code, keyAndIv); rc != 0)
        return rc;
    // The server's certificate is always checked: a missing CA is an error, not a skipped check.
    if (ca == nullptr || caLen <= 0)
        return ErrNullInput;
    der::X509Ptr caCert = der::parseCertificate(ca, static_cast<std::size_t>(caLen));
    der::X509Ptr serverCert = der::parseCertificate(cert.data(), cert.size());
    if (!caCert || !serverCert)
        return libraryFailure(LibCertificate);
    if (int rc = verifyParsed(serverCert.get(), caCert.get()); rc != 0)
        return rc;
    if (pin != nullptr)
        if (int rc = checkPinnedKey(serverCert.get(), pin); rc != 0)
            return rc;
    if (containerHasEnvelope)
        return ErrOutputNotEmpty;
    return envelopeParsed(code, serverCert.get(), keyAndIv.data(), keyAndIv.size(), env);
}

// Types 0, 2 and 3 (the payload is the certificate, or in re-make mode the session payload).
int makeFromPlainFrame(const Bytes& decoded, bool remake, const unsigned char* ca, long caLen,
                       const unsigned char* pin, char*& out)
{
    const unsigned char code = decoded[1];
    if (remake) {
        SecretBytes payload(decoded.begin() + 2, decoded.end());
        return emitSession(2, code, payload, out);
    }
    const Bytes cert(decoded.begin() + 2, decoded.end());
    SecretBytes keyAndIv;
    Bytes env;
    if (int rc = wrapNewKey(code, cert, ca, caLen, pin, false, false, keyAndIv, env); rc != 0)
        return rc;
    SecretBytes payload;
    payload.reserve(env.size() + keyAndIv.size());
    appendBytes(payload, env.data(), env.size());
    appendBytes(payload, keyAndIv.data(), keyAndIv.size());
    return emitSession(3, code, payload, out);
}

// Type 100: a container.
int makeFromContainer(const Bytes& decoded, bool remake, const unsigned char* ca, long caLen,
                      const unsigned char* pin, char*& out)
{
    const unsigned char code = decoded[1];
    std::uint32_t flags = 0;
    std::vector<ContainerField> fields;
    WipeOnExit guard(fields);
    if (int rc = readContainer(decoded.data() + 2, decoded.size() - 2,
                               {TagEnvelopedKey, TagKeyIv, TagOption, TagServerCert}, flags, fields);
        rc != 0)
        return rc;

    // Fields in stream order; a later field of the same tag replaces an earlier one.
    const Bytes* cert = nullptr;
    Bytes* option = nullptr;
    const Bytes* keyIv = nullptr;
    bool hasEnvelope = false;
    for (auto& f : fields) {
        switch (f.tag) {
        case TagServerCert:
            cert = &f.value;
            break;
        case TagOption:
            option = &f.value;
            break;
        case TagKeyIv:
            keyIv = &f.value;
            break;
        case TagEnvelopedKey:
            hasEnvelope = true;
            break;
        default:
            break; // read, counted and dropped
        }
    }
    const bool copyOption = option != nullptr && !option->empty() && (*option)[0] == 1;

    SecretBytes payload;
    if (remake) {
        // The session is rebuilt without its enveloped key; the key and IV stay.
        if (keyIv == nullptr || keyIv->empty())
            return ErrNullInput;
        std::uint32_t newFlags = TagKeyIv;
        if (copyOption) {
            newFlags |= TagOption;
            for (std::size_t i = 1; i < 3 && i < option->size(); ++i)
                (*option)[i] = 0;
        }
        Bytes header;
        if (int rc = writeContainerHeader(newFlags, header); rc != 0)
            return rc;
        appendBytes(payload, header.data(), header.size());
        if (copyOption)
            if (int rc = appendField(payload, TagOption, option->data(), option->size()); rc != 0)
                return rc;
        if (int rc = appendField(payload, TagKeyIv, keyIv->data(), keyIv->size()); rc != 0)
            return rc;
        return emitSession(100, code, payload, out);
    }

    static const Bytes noCertificate;
    SecretBytes keyAndIv;
    Bytes env;
    if (int rc = wrapNewKey(code, cert != nullptr ? *cert : noCertificate, ca, caLen, pin, keyIv != nullptr,
                            hasEnvelope, keyAndIv, env);
        rc != 0)
        return rc;

    const std::uint32_t newFlags = TagEnvelopedKey | TagKeyIv | (copyOption ? TagOption : 0u);
    Bytes header;
    if (int rc = writeContainerHeader(newFlags, header); rc != 0)
        return rc;
    appendBytes(payload, header.data(), header.size());
    if (int rc = appendField(payload, TagEnvelopedKey, env.data(), env.size()); rc != 0)
        return rc;
    if (copyOption)
        if (int rc = appendField(payload, TagOption, option->data(), option->size()); rc != 0)
            return rc;
    if (int rc = appendField(payload, TagKeyIv, keyAndIv.data(), keyAndIv.size()); rc != 0)
        return rc;
    return emitSession(100, code, payload, out);
}

// Re-make mode: *sessionInOut must be an output buffer of this module (it is released with
// Kovrin_Free() and replaced on success; on failure it is left as it was).
int makeSessionKey(const char* serverFrame, char** sessionInOut, const unsigned char* caCert, long caCertLen,
                   const SessionChecks& checks)
{
    if (serverFrame == nullptr || sessionInOut == nullptr)
        return ErrNullInput;
    if (!initialiseProviders())
        return libraryFailure(LibProviders);

    const bool remake = *sessionInOut != nullptr;
    Bytes decoded;
    WipeOnExit guard(decoded);
    if (int rc = Kovrin_ParseFrame(remake ? *sessionInOut : serverFrame, decoded); rc != 0)
        return rc;
    if (decoded.size() < 2)
        return ErrFrameLength;
    CipherSizes sizes;
    if (!cipherSizes(decoded[1], sizes))
        return ErrCipherCode;

    char* made = nullptr;
    int rc = ErrFrameType;
    switch (decoded[0]) {
    case 0:
    case 2:
    case 3:
        if (checks.accepted == SessionFrames::AnyType)
            rc = makeFromPlainFrame(decoded, remake, caCert, caCertLen, checks.serverKeySha256, made);
        break;
    case 100:
        rc = makeFromContainer(decoded, remake, caCert, caCertLen, checks.serverKeySha256, made);
        break;
    default:
        break;
    }
    if (rc != 0) {
        Kovrin_Free(made);
        return rc;
    }
    if (remake)
        Kovrin_Free(*sessionInOut);
    *sessionInOut = made;
    return Ok;
}

} // namespace

int Kovrin_GenKeyAndIv(int code, SecretBytes& keyAndIv)
{
    return guarded([&]() -> int {
        if (!keyAndIv.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        const std::size_t n = static_cast<std::size_t>(sizes.keyBytes + sizes.ivBytes);
        keyAndIv.resize(n);
        if (RAND_bytes(keyAndIv.data(), static_cast<int>(n)) != 1) {
            SecretBytes().swap(keyAndIv);
            return libraryFailure(LibRandom);
        }
        return Ok;
    });
}

int Kovrin_VerifyCert(const unsigned char* cert, std::size_t certLen, const unsigned char* ca,
                      std::size_t caLen)
{
    return guarded([&]() -> int {
        if (ca == nullptr || caLen == 0)
            return ErrNullInput;
        der::X509Ptr caCert = der::parseCertificate(ca, caLen);
        der::X509Ptr serverCert = der::parseCertificate(cert, certLen);
        if (!caCert || !serverCert)
            return libraryFailure(LibCertificate);
        return verifyParsed(serverCert.get(), caCert.get());
    });
}

int Kovrin_EnvelopeKey(int code, const unsigned char* cert, std::size_t certLen, const unsigned char* content,
                       std::size_t contentLen, Bytes& der)
{
    return guarded([&]() -> int {
        if (!der.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        if (content == nullptr || contentLen == 0)
            return ErrNullInput;
        der::X509Ptr recipient = der::parseCertificate(cert, certLen);
        if (!recipient)
            return libraryFailure(LibCertificate);
        return envelopeParsed(code, recipient.get(), content, contentLen, der);
    });
}

int Kovrin_MakeSessionKey(const char* serverFrame, char** sessionInOut, const unsigned char* caCert,
                          long caCertLen)
{
    return guarded([&] {
        return makeSessionKey(serverFrame, sessionInOut, caCert, caCertLen,
                              SessionChecks{SessionFrames::AnyType});
    });
}

int Kovrin_MakeSessionKeyAccepting(const char* serverFrame, char** sessionInOut, const unsigned char* caCert,
                                   long caCertLen, SessionFrames accepted)
{
    return guarded([&] {
        return makeSessionKey(serverFrame, sessionInOut, caCert, caCertLen, SessionChecks{accepted});
    });
}

int Kovrin_MakeSessionKeyChecked(const char* serverFrame, char** sessionInOut, const unsigned char* caCert,
                                 long caCertLen, const SessionChecks& checks)
{
    return guarded([&] { return makeSessionKey(serverFrame, sessionInOut, caCert, caCertLen, checks); });
}
