#include "platform/FileSecureStore.h"

#include "platform/Log.h"
#include "platform/PrivateFile.h"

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
    if (file.permissions() & others)
        qCWarning(lcPlatform) << "secure store file is accessible to others; the next write makes it private:"
                              << m_filePath;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcPlatform) << "secure store file cannot be read; it is kept and not overwritten:"
                               << m_filePath << file.errorString();
        m_writable = false;
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        qCCritical(lcPlatform) << "secure store file is damaged; it is kept and not overwritten:"
                               << m_filePath;
        m_writable = false;
        return;
    }
    m_values = doc.object();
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
    m_values = values;
    return true;
}

std::optional<QString> FileSecureStore::secret(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool FileSecureStore::setSecret(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject next = m_values;
    next.insert(key, value.isNull() ? QStringLiteral("") : value);
    return writeLocked(next);
}

bool FileSecureStore::removeSecret(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return true;
    QJsonObject next = m_values;
    next.remove(key);
    return writeLocked(next);
}

} // namespace hc
