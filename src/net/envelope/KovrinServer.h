#pragma once
// The server half of the envelope, for the local stand-in and for tests (plain C++, OpenSSL).
//
// What a server does with the envelope:
//   1. Answers the session set-up with a certificate frame: makeCertificateFrame() (type 100 by
//      default, a container with the certificate field and optionally the option field; types
//      0, 2 and 3 carry the certificate DER as the payload). The cipher code chosen here is the
//      code of every later frame of the session.
//   2. Learns the session's key and IV from a request: sessionFromRequest() unwraps the enveloped
//      key (CMS EnvelopedData) with the server's private key. Request frames of type 3 carry the
//      session string (whose payload starts with the enveloped key); type 100 carries the
//      enveloped-key field. The raw key and IV that a type-3 session string also carries are
//      ignored: only the enveloped copy is used.
//   3. Decrypts the request: decryptRequest() (types 3 and 100; type 2 and a type-100 request
//      without an enveloped key only with a session already known).
//   4. Encrypts replies under the session: encryptReply() (type 2, 3 or 100).
//
// Result codes are those of Kovrin.h: 0, a negative code, or a positive kovrin::LibraryCode.
// A frame whose cipher code differs from the session's is refused with -401. Keys, IVs and
// plain texts live in SecretBytes (wiped when freed); the private key stays inside OpenSSL.
// Everything here is safe to call from several threads at once, except load() on one identity.

#include "net/envelope/KovrinInternal.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>
#include <string>

namespace kovrin::server {

// Makes OpenSSL's own CMS reader accept the ARIA identifier 1.2.410.100001.1.20 as ARIA-128-CBC
// (an alias registered once per process; safe to call repeatedly and from any thread). Needed
// only by code that opens the EnvelopedData with stock CMS_decrypt().
void registerAriaAlias();

// Builds a server certificate frame. frameType 100: container with the certificate field, plus
// the option field when option is given (its value as is: byte 0 = 1 asks for the extra field,
// byte 1 = 1 for the device field, bytes from 20 on are the extra field's plain bytes); 0, 2,
// 3: the payload is certDer (option must be null). -302 for another type, -401 for another
// code, -201 for an empty certificate; frameOut must be empty (-205).
[[nodiscard]] int makeCertificateFrame(const Bytes& certDer, int code, std::string& frameOut,
                                       int frameType = 100, const Bytes* option = nullptr);

// A session as the server sees it.
struct SessionKeys
{
    int code = 0;    // cipher code
    SecretBytes key; // session key
    SecretBytes iv;  // session IV
    // Type-3 sessions: the sender's session string text (nine digits and Base64), which type-3
    // replies carry in front of their inner frame. Empty for type-100 sessions.
    SecretBytes sessionText;
};

// A decrypted request.
struct Request
{
    int frameType = 0;
    int code = 0;
    SecretBytes plain;      // the decrypted message
    bool hasExtra = false;  // type 100: the extra field was present
    SecretBytes extra;      // its decrypted bytes (the option bytes from offset 20 on)
    bool hasDevice = false; // type 100: the device field was present
    SecretBytes device;     // its decrypted text ("iPhone" + blanks to 10 bytes + bundle id)
    SessionKeys session;    // the session the request was made under
};

// The server's certificate and private key.
class ServerIdentity
{
public:
    // Loads a DER certificate and the matching RSA private key (PEM, unencrypted). 0, or
    // LibCertificate (certificate malformed, key malformed, key does not match the certificate).
    [[nodiscard]] int load(const Bytes& certDer, const std::string& keyPem);
    // The same from files; LibCertificate also when a file cannot be read.
    [[nodiscard]] int loadFiles(const std::string& certDerPath, const std::string& keyPemPath);

    [[nodiscard]] bool isLoaded() const { return m_key != nullptr; }
    [[nodiscard]] const Bytes& certificate() const { return m_certDer; }

    // Opens an EnvelopedData (ContentInfo, DER, exactly len bytes) addressed to this server and
    // returns its content (for a session: key followed by IV). The content-encryption algorithm
    // may be any of the three identifiers of session making. 0 or LibEnvelope; content must be
    // empty (-205).
    [[nodiscard]] int unwrapEnvelopedKey(const unsigned char* der, std::size_t len,
                                         SecretBytes& content) const;

    // The key and IV of a session string (type 3: enveloped key, key, IV; type 100: the
    // enveloped-key field), from the enveloped copy. out must be empty (code 0, no key: -205).
    [[nodiscard]] int sessionFromSessionString(const char* session, SessionKeys& out) const;

    // The key and IV of the session a request frame (type 3 or 100) was made under.
    [[nodiscard]] int sessionFromRequest(const char* requestFrame, SessionKeys& out) const;

    // Decrypts a request frame. Types 3 and 100 carry their session; known (may be null) is used
    // for type 2 and for a type-100 request without an enveloped-key field. out must be fresh
    // (-205 when out.plain is not empty).
    [[nodiscard]] int decryptRequest(const char* requestFrame, Request& out,
                                     const SessionKeys* known = nullptr) const;

private:
    struct X509Free
    {
        void operator()(X509* x) const { X509_free(x); }
    };
    struct PkeyFree
    {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    Bytes m_certDer;
    std::unique_ptr<X509, X509Free> m_cert;
    std::unique_ptr<EVP_PKEY, PkeyFree> m_key;
};

// Encrypts a reply of len bytes (more than 0) under the session into one frame text: type 2
// (the cipher text), 3 (the session text, then an inner type-3 frame of the cipher text; needs
// session.sessionText) or 100 (a container with the cipher-text field). frameOut must be empty.
[[nodiscard]] int encryptReply(const SessionKeys& session, int frameType, const unsigned char* plain,
                               std::size_t len, std::string& frameOut);

} // namespace kovrin::server
