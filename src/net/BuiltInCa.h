#pragma once
// The CA certificate (DER) built into the app: the one trust anchor for the server's certificate
// when a session is set up. It is a public certificate, not a secret. The built-in copy is the
// development CA of resources/pki/; a deployment passes its own CA to the HTTP client instead
// (QVTHTTPClient::Services::caCertificate, or "server-ca.der" in the data folder for the app).
#include <QByteArray>

namespace hc {

QByteArray builtInCaCertificate();

} // namespace hc
