#include "net/CaCertificateFile.h"

#include "net/DeploymentCa.h"
#include "net/envelope/KovrinDer.h"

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

struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free
{
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

CaCertificateFile caFileFailure(const QString& text)
{
    ERR_clear_error();
    return {std::nullopt, text};
}

// The DER of the one certificate of a PEM text, or nothing (not PEM, or more than one certificate).
std::optional<QByteArray> derOfPem(const QByteArray& content)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(content.constData(), int(content.size())));
    if (!bio)
        return std::nullopt;
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        return std::nullopt;
    X509Ptr second(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (second)
        return std::nullopt;
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert.get(), &der);
    if (len <= 0)
        return std::nullopt;
    QByteArray out(reinterpret_cast<const char*>(der), len);
    OPENSSL_free(der);
    return out;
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
        const std::optional<QByteArray> fromPem = derOfPem(content);
        if (fromPem) {
            der = *fromPem;
            cert = parse(der);
        }
    }
    if (!cert)
        return caFileFailure(
            QStringLiteral("the CA certificate file %1 is neither a DER nor a PEM certificate").arg(name));
    // Basic constraints CA:TRUE (and key usage, when present, with certificate signing).
    if ((X509_get_extension_flags(cert.get()) & EXFLAG_CA) == 0 || X509_check_ca(cert.get()) != 1)
        return caFileFailure(QStringLiteral("the certificate in %1 is not a CA certificate").arg(name));
    std::time_t at = std::time_t(now.toSecsSinceEpoch());
    if (X509_cmp_time(X509_get0_notAfter(cert.get()), &at) <= 0) {
        QString until;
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
    QFile file(path);
    if (!file.exists())
        return caFileFailure(QStringLiteral("the CA certificate file %1 is missing").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return caFileFailure(
            QStringLiteral("cannot read the CA certificate file %1: %2").arg(path, file.errorString()));
    return checkCaCertificate(file.readAll(), path, now);
}

CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory, const QDateTime& now)
{
    const QString path = QDir(dataDirectory).filePath(QStringLiteral("server-ca.der"));
    // A link that leads nowhere is a file that is there but unusable, not an absent one.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return loadCaCertificateFile(path, now);
    if (const std::optional<DeploymentCa> built = deploymentCaCertificate())
        return checkCaCertificate(built->content,
                                  QStringLiteral("%1 (built into the app)").arg(built->sourcePath), now);
    return caFileFailure(QStringLiteral("no CA certificate for the server's certificate: provide %1 (the CA "
                                        "certificate that issued it, DER or PEM), or build the app with "
                                        "-DHC_SERVER_CA_FILE=<file>")
                             .arg(path));
}

} // namespace hc
