#pragma once
// The optional pin of the server's key: the setting NSUserDefaultsServerKeyPin holds the SHA-256
// of the SubjectPublicKeyInfo of the server's certificate as 64 hexadecimal digits (either case),
// e.g. from
//   openssl x509 -in server.der -inform DER -pubkey -noout | openssl pkey -pubin -outform DER |
//   openssl dgst -sha256
// When it is set, a session set-up whose certificate carries another key fails like any other
// failed server authentication, even when the certificate chains to the trusted CA.
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

struct ServerKeyPin
{
    std::optional<QByteArray> sha256; // 32 bytes; nullopt: no pin (or an error)
    QString error;                    // "" or the configuration error, naming the setting
};

// Reads the setting's text: absent or empty is no pin; anything but 64 hexadecimal digits is an
// error.
ServerKeyPin parseServerKeyPin(const std::optional<QString>& text);

} // namespace hc
