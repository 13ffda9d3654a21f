#pragma once
// A small DER writer and the CMS EnvelopedData (RFC 5652) builder used by session making.
//
// The builder writes exactly one structure shape:
//   ContentInfo { id-envelopedData 1.2.840.113549.1.7.3, [0] EXPLICIT EnvelopedData {
//     version 0,
//     recipientInfos SET { KeyTransRecipientInfo { version 0,
//         issuerAndSerialNumber of the recipient certificate,
//         rsaEncryption 1.2.840.113549.1.1.1 with NULL parameters,
//         OCTET STRING: the content-encryption key under RSAES-PKCS1-v1_5 } },
//     EncryptedContentInfo { id-data 1.2.840.113549.1.7.1,
//         { content-encryption identifier of the cipher code, OCTET STRING IV },
//         [0] IMPLICIT encrypted content } } }
// Content-encryption identifiers by cipher code (CBC with PKCS#7 padding):
//   32 -> 1.2.840.113549.3.7 (des-ede3-cbc), 48 -> 1.2.410.200004.1.4 (seedCBC),
//   64 -> 1.2.410.100001.1.20 (ARIA-128-CBC as the peer names it).
// OpenSSL's CMS writer is not used: for ARIA it writes a different identifier.

#include "net/envelope/KovrinInternal.h"

#include <openssl/x509.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace kovrin::der {

// DER tags used here.
enum Tag : unsigned char {
    Integer = 0x02,
    OctetString = 0x04,
    Null = 0x05,
    ObjectId = 0x06,
    Sequence = 0x30,
    Set = 0x31,
    ContextPrimitive0 = 0x80,   // [0] IMPLICIT on a primitive type
    ContextConstructed0 = 0xA0, // [0] EXPLICIT / constructed
};

// Appends the DER length octets of len (definite form, shortest encoding).
void appendLength(Bytes& out, std::size_t len);
// Appends tag, length and content.
void appendTlv(Bytes& out, unsigned char tag, const unsigned char* content, std::size_t len);
void appendTlv(Bytes& out, unsigned char tag, const Bytes& content);
// Appends a small non-negative INTEGER.
void appendSmallInteger(Bytes& out, unsigned value);
// The content octets of an OBJECT IDENTIFIER given by its arcs (at least two; the first 0-2).
// Returns an empty vector for an invalid arc list.
[[nodiscard]] Bytes encodeOid(std::initializer_list<std::uint32_t> arcs);
// Appends a complete OBJECT IDENTIFIER TLV.
void appendOid(Bytes& out, std::initializer_list<std::uint32_t> arcs);

// The content-encryption identifier (content octets) for a cipher code; empty for another code.
[[nodiscard]] Bytes contentEncryptionOid(int code);
// The OpenSSL cipher name for a cipher code ("DES-EDE3-CBC", "SEED-CBC", "ARIA-128-CBC"); null for
// another code.
[[nodiscard]] const char* cipherName(int code);

// Length of the DER element (tag, length octets, content) at the start of data: 0 when it is not
// a complete definite-length element with a single-byte tag inside len bytes.
[[nodiscard]] std::size_t elementLength(const unsigned char* data, std::size_t len);

struct X509Deleter
{
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
// Parses exactly one DER certificate filling all len bytes; null when malformed (or trailing bytes).
[[nodiscard]] X509Ptr parseCertificate(const unsigned char* der, std::size_t len);

// Builds the ContentInfo above for the recipient certificate (already checked by the caller for
// an RSA key allowed to encrypt) around content, with a fresh random content-encryption key and
// IV. Returns 0 or a positive LibraryCode (LibRandom, LibKeySetup, LibEncrypt, LibEnvelope), or
// -401 for another code; der must be empty (-205).
[[nodiscard]] int buildEnvelopedData(int code, X509* recipient, const unsigned char* content,
                                     std::size_t contentLen, Bytes& der);

} // namespace kovrin::der
