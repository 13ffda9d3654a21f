#include "localservice/DevelopmentPki.h"

#include <QDir>
#include <QFile>

namespace hc::localservice {

QString developmentPkiDir()
{
    return QStringLiteral(HC_DEV_PKI_DIR);
}

QString developmentPkiFile(const QString& name)
{
    return QDir(developmentPkiDir()).filePath(name);
}

QByteArray developmentCaCertificate()
{
    QFile file(developmentPkiFile(QStringLiteral("ca.der")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace hc::localservice
