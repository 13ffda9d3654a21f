#pragma once
// The CA certificate the app trusts for the server's certificate (the session set-up) and for
// device registration. A deployment's build compiles its CA in (the CMake option
// HC_SERVER_CA_FILE, DeploymentCa.h) and trusts that one only, unless it also opts in to the data
// folder's "server-ca.der" (HC_SERVER_CA_FROM_DATA_FOLDER), which then takes its place. A build
// without one (the development build) takes "server-ca.der" from its data folder, else it does not
// start (a configuration error that names the file to provide). A CA file that is read but
// unusable, or not trusted (TrustedFile.h: not the user's own, writable by others or by a group
// that holds other users, or reached through a folder or link that others may change), is a configuration
// error naming it, never a reason to fall back to another anchor.
#include "net/DeploymentCa.h"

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
// signing); not expired at now. Errors: empty, more than one certificate, neither DER nor PEM, not a
// CA, expired.
CaCertificateFile checkCaCertificate(const QByteArray& content, const QString& name, const QDateTime& now);

// Reads and checks the CA certificate file at path; a missing or untrusted file is an error too.
CaCertificateFile loadCaCertificateFile(const QString& path,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());

// The app's trust anchor, with this build's deployment CA (deploymentCaCertificate()).
CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());
// The trust anchor with the deployment CA built: that CA alone when it is given and does not let
// the data folder's file take its place (a server-ca.der there is then not read, logged);
// otherwise dataDirectory/server-ca.der when that file exists, else the built CA when given, else
// an error that names dataDirectory/server-ca.der.
CaCertificateFile loadServerTrustAnchor(const QString& dataDirectory,
                                        const std::optional<DeploymentCa>& built,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace hc
