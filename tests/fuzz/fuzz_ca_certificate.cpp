// Feeds arbitrary bytes to the CA certificate file check (DER or PEM): it answers the certificate
// or an error, never both or neither, and never crashes. Input byte 0 chooses a
// PEM frame around the rest (odd) or the bytes as they are (even).
#include "net/CaCertificateFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QByteArray content(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 1)
        content = "-----BEGIN CERTIFICATE-----\n" + content.toBase64() + "\n-----END CERTIFICATE-----\n";
    static const QString name = QStringLiteral("server-ca.der");
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const hc::CaCertificateFile checked = hc::checkCaCertificate(content, name, now);
    if (checked.der.has_value() == !checked.error.isEmpty())
        std::abort();
    if (checked.der && checked.der->isEmpty())
        std::abort();
    return 0;
}
