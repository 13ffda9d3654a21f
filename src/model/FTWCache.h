#pragma once
// A disk cache of downloaded bytes (images), one file per key in the folder "FTWCaches" inside the
// user's caches folder. A file's modification time is the time it was last stored; an entry more
// than seven days (604,800 s) old is deleted when it is looked up. Writes are atomic; file errors
// are ignored (a later lookup simply finds nothing). Works on whichever thread calls it.
//
// Keys must be 32 lower-case hexadecimal digits (an MD5 digest, see QVTExtensions::MD5Hash): any
// other key is refused, so that a key can never name a path outside the folder.
#include "model/QVTClock.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FTWCache
{
public:
    static constexpr qint64 kMaxAgeSeconds = 604800;

    // A cache in `directory` whose age checks read `clock` (which must outlive the cache).
    explicit FTWCache(QString directory = defaultCacheDirectory(),
                      const QVTClock& clock = QVTClock::system());

    // The user caches folder joined with "FTWCaches".
    static QString defaultCacheDirectory();

    // The folder path.
    QString cacheDirectory() const { return m_directory; }
    // The stored bytes; none when the key is refused, there is no entry, it cannot be read, or it
    // is more than kMaxAgeSeconds old (the file is deleted then).
    std::optional<QByteArray> objectForKey(const QString& key) const;
    // Creates the folder when missing (it and its missing parents 0700) and writes the bytes to the
    // key's file atomically. Answers whether the entry was stored (callers may ignore it).
    bool setObject(const QByteArray& data, const QString& key) const;
    // Deletes the folder with everything in it.
    void resetCache() const;

    // True for 32 lower-case hexadecimal digits.
    static bool isValidKey(const QString& key);

private:
    QString filePath(const QString& key) const;

    QString m_directory;
    const QVTClock* m_clock;
};
