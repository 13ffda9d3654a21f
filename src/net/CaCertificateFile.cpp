/*
 * Checks the bytes of a CA certificate file and picks the app's trust anchor for the server's
 * certificate. checkCaCertificate first reads the bytes as one DER certificate, using the same
 * parser as the session making. If that fails it tries PEM through OpenSSL, refuses more than one
 * certificate, and then requires a CA certificate that has not expired at now.
 * loadCaCertificateFile turns missing, untrusted and unreadable results of readTrustedFile into
 * errors before checking. loadServerTrustAnchor chooses between the built-in deployment CA and the
 * data folder's server-ca.der. Every failure goes through caFileFailure.
 */
#include "net/CaCertificateFile.h"

#include "net/DeploymentCa.h"
#include "net/envelope/KovrinDer.h"
#include "platform/Log.h"
#include "platform/TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace hc {
namespace {

// Deleter that lets a unique_ptr free a memory BIO with BIO_free.
struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free
{
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Empties OpenSSL's error queue for this thread, so failed parses here leave no entries for later
// OpenSSL calls to pick up, and returns a result with no DER and the given text.
CaCertificateFile caFileFailure(const QString& text)
{
    ERR_clear_error();
    return {std::nullopt, text};
}

// What a file holds, read as DER or as PEM.
struct CertificateBytes
{
    std::optional<QByteArray> der; // the DER of its one certificate
    bool several = false;          // more than one certificate
};

// The DER of a certificate.
std::optional<QByteArray> derOf(X509* cert)
{
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_X509 allocates the buffer itself and stores its address in
    // der. The bytes are copied into out, then the buffer is released with OPENSSL_free.
    const int len = i2d_X509(cert, &der);
    if (len <= 0)
        return std::nullopt;
    QByteArray out(reinterpret_cast<const char*>(der), len);
    OPENSSL_free(der);
    return out;
}

// A PEM text of certificates: the DER of the one certificate, or that there are several.
CertificateBytes certificatesOfPem(const QByteArray& content)
{
    // A read-only memory BIO over content's bytes. A failed allocation reads as no certificate at
    // all.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(content.constData(), int(content.size())));
    if (!bio)
        return {};
    // PEM_read_bio_X509 skips any text before the first certificate block. Finding none returns an
    // empty result, so the caller goes on to the DER checks.
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        return {};
    // Only whether a second read succeeds matters. Its certificate is discarded.
    X509Ptr second(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (second)
        return {std::nullopt, true};
    return {derOf(cert.get()), false};
}

// Whether content is DER certificates one after another, more than one.
bool severalDerCertificates(const QByteArray& content)
{
    // d2i_X509 advances at past each certificate it decodes, so the loop walks consecutive DER
    // certificates. Any leftover bytes that do not decode make the answer false. Example: two
    // certificates back to back give count 2 and true; a single one gives false.
    const auto* at = reinterpret_cast<const unsigned char*>(content.constData());
    const auto* const end = at + content.size();
    int count = 0;
    while (at < end) {
        X509Ptr cert(d2i_X509(nullptr, &at, long(end - at)));
        if (!cert)
            return false;
        ++count;
    }
    return count > 1;
}

} // namespace

CaCertificateFile checkCaCertificate(const QByteArray& content, const QString& name, const QDateTime& now)
{
    if (content.isEmpty())
        return caFileFailure(QStringLiteral("the CA certificate file %1 is empty").arg(name));
    // DER as the session making reads it (one certificate filling the whole file), else PEM.
    QByteArray der = content;
    auto parse = [](const QByteArray& bytes) {
        return kovrin::der::parseCertificate(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             std::size_t(bytes.size()));
    };
    kovrin::der::X509Ptr cert = parse(der);
    if (!cert) {
        const CertificateBytes fromPem = certificatesOfPem(content);
        // Several certificates are refused before any fallback: either a PEM text with a second
        // block, or, when no PEM certificate was found, a run of DER certificates.
        if (fromPem.several || (!fromPem.der && severalDerCertificates(content)))
            return caFileFailure(
                QStringLiteral("the CA certificate file %1 holds more than one certificate (it must hold the "
                               "one CA certificate)")
                    .arg(name));
        if (fromPem.der) {
            // The result carries the converted DER, so the session making receives DER even when
            // the file was PEM.
            der = *fromPem.der;
            cert = parse(der);
        }
    }
    if (!cert)
        return caFileFailure(
            QStringLiteral("the CA certificate file %1 is neither a DER nor a PEM certificate").arg(name));
    // Basic constraints CA:TRUE (and key usage, when present, with certificate signing).
    if ((X509_get_extension_flags(cert.get()) & EXFLAG_CA) == 0 || X509_check_ca(cert.get()) != 1)
        return caFileFailure(QStringLiteral("the certificate in %1 is not a CA certificate").arg(name));
    // X509_cmp_time returns a value of 0 or below when notAfter is at or before at, and 0 also
    // when it cannot compare. Both cases count as expired.
    std::time_t at = std::time_t(now.toSecsSinceEpoch());
    if (X509_cmp_time(X509_get0_notAfter(cert.get()), &at) <= 0) {
        QString until;
        // The date is added to the message only when ASN1_TIME_to_tm converts it. tm_year counts
        // from 1900 and tm_mon from 0, hence the offsets; month and day are padded to two digits.
        if (std::tm tm{}; ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &tm) == 1)
            until = QStringLiteral(" on %1-%2-%3")
                        .arg(tm.tm_year + 1900)
                        .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
                        .arg(tm.tm_mday, 2, 10, QLatin1Char('0'));
        return caFileFailure(QStringLiteral("the CA certificate in %1 expired%2").arg(name, until));
    }
    return {der, QString()};
}

CaCertificateFile loadCaCertificateFile(const QString& path, const QDateTime& now)
{
    // The flags are tested in order: missing, then untrusted, then any other read failure, whose
    // error text is quoted.
    const TrustedFileRead file = readTrustedFile(path);
    if (file.missing)
        return caFileFailure(QStringLiteral("the CA certificate file %1 is missing").arg(path));
    if (file.untrusted)
        return caFileFailure(QStringLiteral("the CA certificate file ") +
                             untrustedFileText(path, file.error));
    if (!file.content)
        return caFileFailure(
            QStringLiteral("cannot read the CA certificate file %1: %2").arg(path, file.error));
    return checkCaCertificate(*file.content, path, now);
}

CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory, const QDateTime& now)
{
    return loadServerTrustAnchor(dataDirectory, deploymentCaCertificate(), now);
}

CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory,
                                        const std::optional<DeploymentCa>& built, const QDateTime& now)
{
    const QString path = QDir(dataDirectory).filePath(QStringLiteral("server-ca.der"));
    // A link that leads nowhere is a file that is there but unusable, not an absent one.
    const bool fileThere = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    const QString builtName =
        built ? QStringLiteral("%1 (built into the app)").arg(built->sourcePath) : QString();
    // A built CA that does not yield to the data folder is used even when server-ca.der exists.
    // That file is then only logged, never read or checked.
    if (built && !built->dataFolderFileTakesPlace) {
        if (fileThere)
            qCInfo(lcNet).noquote() << "the server's CA: not reading" << path
                                    << "- this build trusts the CA built into it only";
        return checkCaCertificate(built->content, builtName, now);
    }
    // Once server-ca.der is there, it is the anchor. An error in it is returned, not replaced by
    // the built CA.
    if (fileThere)
        return loadCaCertificateFile(path, now);
    if (built)
        return checkCaCertificate(built->content, builtName, now);
    return caFileFailure(QStringLiteral("no CA certificate for the server's certificate: provide %1 (the CA "
                                        "certificate that issued it, DER or PEM), or build the app with "
                                        "-DHC_SERVER_CA_FILE=<file>")
                             .arg(path));
}

} // namespace hc
