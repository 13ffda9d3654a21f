/*
 * Stores byte blobs as one file per validated key in a single folder, with ages checked against an
 * injected clock. setObject() creates the folder and commits each file through a temporary copy.
 * objectForKey() reads the file back, or deletes it if it has expired. resetCache() removes the
 * whole folder, which the next store creates again.
 */
#include "model/FTWCache.h"

#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

FTWCache::FTWCache(QString directory, const QVTClock& clock)
    : m_directory(std::move(directory)), m_clock(&clock)
{
}

QString FTWCache::defaultCacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("FTWCaches"));
}

bool FTWCache::isValidKey(const QString& key)
{
    // Length is checked first, so a key of any other length is refused before any character test;
    // upper-case digits such as "ABCDEF…" are refused too.
    if (key.size() != 32)
        return false;
    for (const QChar c : key) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool lowerHex = c >= u'a' && c <= u'f';
        if (!digit && !lowerHex)
            return false;
    }
    return true;
}

QString FTWCache::filePath(const QString& key) const
{
    return QDir(m_directory).filePath(key);
}

std::optional<QByteArray> FTWCache::objectForKey(const QString& key) const
{
    if (!isValidKey(key) || m_directory.isEmpty())
        return std::nullopt;
    const QString path = filePath(key);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    // An entry exactly 604,800 s old is still served; one second more deletes it. A file whose
    // modification time is invalid skips the age check.
    if (modified.isValid() && modified.secsTo(m_clock->now()) > kMaxAgeSeconds) {
        QFile::remove(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool FTWCache::setObject(const QByteArray& data, const QString& key) const
{
    if (!isValidKey(key) || m_directory.isEmpty())
        return false;
    if (!hc::ensurePrivateDirectory(m_directory))
        return false;
    QSaveFile file(filePath(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels, leaving any earlier file for the key untouched.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void FTWCache::resetCache() const
{
    if (!m_directory.isEmpty())
        QDir(m_directory).removeRecursively();
}
