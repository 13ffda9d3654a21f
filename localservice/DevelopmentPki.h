#pragma once
// The development PKI of this checkout: the CA certificate, and the stand-in's certificate and
// key that it issued, made by scripts/make-test-pki.sh into the build folder ("pki") the first
// time a build needs them. Nothing in the repository holds them; the CA's key is thrown away once
// the certificate is signed. The stand-in uses them when its fixture names no "pki" certificate
// and key; scripts/run.sh gives the CA to the app ("server-ca.der" in its data folder), and the
// tests that run the stand-in give it to their clients.
#include <QByteArray>
#include <QString>

namespace hc::localservice {

// The folder of the development PKI (absolute; it may not exist yet).
QString developmentPkiDir();
// A file of it: "ca.der", "server.der" or "server.key.pem".
QString developmentPkiFile(const QString& name);
// The content of a file of it; empty when it cannot be read.
QByteArray developmentPkiBytes(const QString& name);
// The CA certificate (DER), what a client of the stand-in trusts; empty when it cannot be read.
QByteArray developmentCaCertificate();

} // namespace hc::localservice
