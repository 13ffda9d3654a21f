#pragma once
// The CA certificate the app trusts for the server's certificate (the session set-up) and for
// device registration. There is no built-in one: the app takes "server-ca.der" from its data
// folder, else the CA compiled in at build time for a deployment (the CMake option
// HC_SERVER_CA_FILE, DeploymentCa.h), else it does not start (a configuration error that names the
// file to provide). A CA file that is there but unusable is a configuration error naming it, never
// a reason to fall back to another anchor.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace hc {

struct CaCertificateFile
{
    // The certificate's DER bytes (what the session making verifies against); nullopt on error.
    std::optional<QByteArray> der;
    // "" or the configuration error, naming the file.
    QString error;
};

// Checks the content of a CA certificate file named name (for the messages): one certificate, DER
// or PEM; a CA (basic constraints CA:TRUE, and key usage, when there, allowing certificate
// signing); not expired at now. Errors: empty, neither DER nor PEM, not a CA, expired.
CaCertificateFile checkCaCertificate(const QByteArray& content, const QString& name, const QDateTime& now);

// Reads and checks the CA certificate file at path; a missing file is an error too.
CaCertificateFile loadCaCertificateFile(const QString& path,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());

// The app's trust anchor: dataDirectory/server-ca.der when that file exists, else the deployment's
// compiled-in CA when the build has one, else an error that names dataDirectory/server-ca.der.
CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace hc
