/*
 * Keeps PINs as PBKDF2-HMAC-SHA256 records "pbkdf2-sha256$iterations$salthex$hashhex". make()
 * draws a random salt or takes a given one, derives the hash with OpenSSL and writes the record.
 * verify() and isWellFormed() read records through one strict parser that matches the shape make()
 * writes. Every failure yields an empty string or false.
 */
#include "localservice/PinHash.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>

namespace hc::localservice::pinhash {
namespace {

const QString kPinHashPrefix = QStringLiteral("pbkdf2-sha256");

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool isLowerHex(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

std::optional<Parsed> parse(const QString& record)
{
    const QStringList parts = record.split(u'$');
    // The record must split into exactly four '$' parts, so an extra '$' anywhere rejects it.
    if (parts.size() != 4 || parts.at(0) != kPinHashPrefix)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // A leading zero is refused so that each count has one text form: "0100" fails even though
    // toInt reads 100.
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations || parts.at(1).startsWith(u'0'))
        return std::nullopt;
    // Only lowercase hex of the exact lengths passes, as QByteArray::toHex writes it in make();
    // uppercase hex is refused.
    if (parts.at(2).size() != 2 * kSaltBytes || parts.at(3).size() != 2 * kHashBytes ||
        !isLowerHex(parts.at(2)) || !isLowerHex(parts.at(3)))
        return std::nullopt;
    return Parsed{iterations, QByteArray::fromHex(parts.at(2).toLatin1()),
                  QByteArray::fromHex(parts.at(3).toLatin1())};
}

QByteArray derive(const QString& pin, const QByteArray& salt, int iterations)
{
    const QByteArray pass = pin.toUtf8();
    QByteArray out(kHashBytes, '\0');
    // An OpenSSL failure gives an empty array, which make() and verify() both treat as failure.
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return QByteArray();
    return out;
}

} // namespace

QString make(const QString& pin, int iterations)
{
    QByteArray salt(kSaltBytes, '\0');
    // A failed RAND_bytes call returns an empty string, so the zeroed buffer is never used as a
    // salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        return QString();
    return make(pin, salt, iterations);
}

QString make(const QString& pin, const QByteArray& salt, int iterations)
{
    // The same salt size and iteration limits as parse() are checked, so a record made here passes
    // parse().
    if (salt.size() != kSaltBytes || iterations < kMinIterations || iterations > kMaxIterations)
        return QString();
    const QByteArray hash = derive(pin, salt, iterations);
    if (hash.isEmpty())
        return QString();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPinHashPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool isWellFormed(const QString& record)
{
    return parse(record).has_value();
}

bool verify(const QString& pin, const QString& record)
{
    const std::optional<Parsed> parsed = parse(record);
    if (!parsed)
        return false;
    const QByteArray hash = derive(pin, parsed->salt, parsed->iterations);
    // The size check guards the fixed-length compare, and CRYPTO_memcmp takes the same time
    // however many leading bytes match.
    return hash.size() == kHashBytes &&
           CRYPTO_memcmp(hash.constData(), parsed->hash.constData(), kHashBytes) == 0;
}

} // namespace hc::localservice::pinhash
