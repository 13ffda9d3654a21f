/*
 * Gives the paths and bytes of the development PKI files, all under one folder fixed when the
 * program is built.
 */
#include "localservice/DevelopmentPki.h"

#include <QDir>
#include <QFile>

namespace hc::localservice {

QString developmentPkiDir()
{
    // The folder comes from the preprocessor symbol HC_DEV_PKI_DIR.
    return QStringLiteral(HC_DEV_PKI_DIR);
}

QString developmentPkiFile(const QString& name)
{
    return QDir(developmentPkiDir()).filePath(name);
}

QByteArray developmentPkiBytes(const QString& name)
{
    QFile file(developmentPkiFile(name));
    // A missing or unreadable file gives an empty array rather than an error, so callers test for
    // isEmpty().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray developmentCaCertificate()
{
    return developmentPkiBytes(QStringLiteral("ca.der"));
}

} // namespace hc::localservice
