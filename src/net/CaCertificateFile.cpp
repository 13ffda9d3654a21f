#include "net/CaCertificateFile.h"

#include "net/envelope/KovrinDer.h"

#include <QFile>

namespace hc {

CaCertificateFile loadCaCertificateFile(const QString& path)
{
    CaCertificateFile result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error =
            QStringLiteral("cannot read the CA certificate file %1: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray der = file.readAll();
    // The parser of the session making itself: one DER certificate filling the whole file.
    if (!kovrin::der::parseCertificate(reinterpret_cast<const unsigned char*>(der.constData()),
                                       std::size_t(der.size()))) {
        result.error = QStringLiteral("the CA certificate file %1 is not a DER certificate").arg(path);
        return result;
    }
    result.der = der;
    return result;
}

} // namespace hc
