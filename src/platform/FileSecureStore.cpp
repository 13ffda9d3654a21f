/*
 * Keeps secrets as a JSON object held in memory and mirrored to one private file. load() reads the
 * file once, at construction. Every change builds a new object, writes it whole through
 * writePrivateFileAtomically and only then adopts it, so memory never runs ahead of the file. One
 * mutex guards both the map and the writable flag, and writeLocked expects its caller to hold that
 * mutex.
 */
#include "platform/FileSecureStore.h"

#include "platform/Log.h"
#include "platform/PrivateFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>

namespace hc {

FileSecureStore::FileSecureStore(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

void FileSecureStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // This is only a warning: the file is still read and used as it is.
    if (file.permissions() & others)
        qCWarning(lcPlatform) << "secure store file is accessible to others; the next write makes it private:"
                              << m_filePath;
    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        file.close();
        if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
            m_values = doc.object();
            return;
        }
        reason = QStringLiteral("it is not a JSON object");
    } else {
        reason = file.errorString();
    }
    // A UTC time stamp down to milliseconds keeps successive aside copies apart.
    const QString aside = m_filePath + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    if (QFile::rename(m_filePath, aside)) {
        qCCritical(lcPlatform).noquote()
            << "secure store file cannot be read (" + reason + "); moved aside to" << aside
            << "and starting empty";
    } else {
        qCCritical(lcPlatform).noquote() << "secure store file cannot be read (" + reason +
                                                ") nor moved aside; it is kept and not overwritten:"
                                         << m_filePath;
        // When the rename fails, the unreadable file is the only copy, so every later write is
        // refused rather than overwriting it. m_values stays empty.
        m_writable = false;
    }
}

bool FileSecureStore::writeLocked(const QJsonObject& values)
{
    if (!m_writable) {
        qCWarning(lcPlatform) << "secret not stored: the secure store file is kept as found" << m_filePath;
        return false;
    }
    QString error;
    if (!writePrivateFileAtomically(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Compact),
                                    &error)) {
        qCWarning(lcPlatform) << "secret not stored:" << error;
        return false;
    }
    // The map is adopted only after the write succeeded, so a failed write leaves both the file
    // and the map as they were.
    m_values = values;
    return true;
}

QStringList FileSecureStore::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

bool FileSecureStore::isWritable() const
{
    QMutexLocker lock(&m_mutex);
    return m_writable;
}

std::optional<QString> FileSecureStore::secret(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // A null text comes back as an empty, non-null one, so a stored value is always a real text,
    // unlike the nullopt of a missing key.
    return text.isNull() ? QStringLiteral("") : text;
}

bool FileSecureStore::setSecret(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    // Works on a copy so that a refused or failed write leaves m_values untouched.
    QJsonObject next = m_values;
    next.insert(key, value.isNull() ? QStringLiteral("") : value);
    return writeLocked(next);
}

bool FileSecureStore::removeSecret(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // Removing an absent key succeeds without touching the file, even when the store is not
    // writable.
    if (!m_values.contains(key))
        return true;
    QJsonObject next = m_values;
    next.remove(key);
    return writeLocked(next);
}

} // namespace hc
