#pragma once
// The data folder's CA certificate file ("server-ca.der"), checked when the app starts: a file that
// is there must be one DER certificate (the form the session making verifies against), so that a
// wrong file is a configuration error naming it at start, not a failed server authentication at
// the first session set-up.
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

struct CaCertificateFile
{
    // The certificate's DER bytes; nullopt when there is no file (the built-in CA applies) or on error.
    std::optional<QByteArray> der;
    // "" or the configuration error, naming the file.
    QString error;
};

// Reads and checks the CA certificate file at path.
CaCertificateFile loadCaCertificateFile(const QString& path);

} // namespace hc
