#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace hc {
namespace {

constexpr QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool writePrivateFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QFile temp;
    for (int attempt = 0; attempt < 16 && !temp.isOpen(); ++attempt) {
        temp.setFileName(path + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                              QLatin1Char('0')));
        // NewOnly: O_CREAT|O_EXCL, so the mode applies to a file this call created.
        if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerReadWrite) &&
            temp.error() != QFileDevice::OpenError) {
            break;
        }
    }
    if (!temp.isOpen()) {
        setError(
            error,
            QStringLiteral("cannot create a temporary file next to %1: %2").arg(path, temp.errorString()));
        return false;
    }
    const bool written = temp.write(data) == data.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    const QString writeError = temp.errorString();
    temp.close();
    if (!written) {
        temp.remove();
        setError(error, QStringLiteral("cannot write %1: %2").arg(temp.fileName(), writeError));
        return false;
    }
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        temp.remove();
        setError(error, QStringLiteral("cannot replace %1: %2").arg(path, reason));
        return false;
    }
    return true;
}

bool ensurePrivateDirectory(const QString& dir, QString* error)
{
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    const QString absolute = info.absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent) ||
        !QDir().mkdir(absolute, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (QFileInfo(absolute).isDir()) // made meanwhile by someone else
            return true;
        setError(error, QStringLiteral("cannot create the folder %1").arg(absolute));
        return false;
    }
    return true;
}

} // namespace hc
