#pragma once
// Desktop secure store: a JSON object of texts in a file readable only by its owner (mode 0600,
// created with that mode, written atomically; see PrivateFile.h), in the app's data folder.
//
// The file is read once when the store is made. A file that cannot be read or is not a JSON object
// is moved aside to "<file>.corrupt-<UTC time>" (logged as an error) and the store starts empty, so
// that the secrets it held (the session key) are made again instead of blocking every start; when
// it cannot be moved aside either, it is kept as found and the store refuses every write. A file
// whose mode allows access to others is reported with a warning and rewritten with mode 0600 by
// the next write. Secret values are never logged. Thread-safe (one mutex).
#include "platform/SecureStore.h"

#include <QJsonObject>
#include <QMutex>
#include <QStringList>

namespace hc {

class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(QString filePath);

    std::optional<QString> secret(const QString& key) const override;
    bool setSecret(const QString& key, const QString& value) override;
    bool removeSecret(const QString& key) override;

    QString filePath() const { return m_filePath; }
    // The keys of the stored secrets (their values are read through secret()).
    QStringList keys() const;
    // False when the file could neither be read nor moved aside (every write is refused).
    bool isWritable() const;

private:
    void load();
    bool writeLocked(const QJsonObject& values);

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_writable = true;
};

} // namespace hc
