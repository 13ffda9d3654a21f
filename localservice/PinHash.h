#pragma once
// PIN records of the stand-in's accounts: the PIN is never kept, only a salted PBKDF2 hash.
//
// Record text: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", PBKDF2-HMAC-SHA256 (OpenSSL
// PKCS5_PBKDF2_HMAC) over the PIN's UTF-8 bytes, a 16-byte salt from OpenSSL's random source and
// a 32-byte derived key; hex in lower case. The same text can be made with the OpenSSL command
// line (see localservice/README.md), so fixtures hold precomputed records.

#include <QByteArray>
#include <QString>

namespace hc::localservice::pinhash {

inline constexpr int kSaltBytes = 16;
inline constexpr int kHashBytes = 32;
inline constexpr int kMinIterations = 1000;
inline constexpr int kMaxIterations = 10'000'000;

// A record for pin with a new random salt; empty when iterations is out of range or the random
// source fails.
QString make(const QString& pin, int iterations);
// The same with a given salt (kSaltBytes bytes; otherwise empty).
QString make(const QString& pin, const QByteArray& salt, int iterations);

// True when record is well formed (prefix, iterations in range, salt and hash of their sizes).
bool isWellFormed(const QString& record);

// True when pin hashes to the record's hash; the hashes are compared in constant time
// (CRYPTO_memcmp). A malformed record matches no PIN.
bool verify(const QString& pin, const QString& record);

} // namespace hc::localservice::pinhash
