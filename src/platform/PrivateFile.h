#pragma once
// Files readable only by their owner, written atomically.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hc {

// Writes data to path atomically: a new temporary file next to it is created with mode 0600 from
// the start (never widened and narrowed later), filled, flushed to disk and renamed over path.
// On failure path keeps its previous content, the temporary file is removed and error (when given)
// receives a description. The directory must exist.
bool writePrivateFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Creates dir when absent, with the folders of its path that are missing: every folder made here
// gets mode 0700, whatever the umask; folders that are there keep their modes. A folder made here
// is opened to set its mode without following a link, and must then be the effective user's own:
// a link or another user's folder put in its place is neither changed nor taken (false).
bool ensurePrivateDirectory(const QString& dir, QString* error = nullptr);

// As ensurePrivateDirectory, but dir's whole way is judged first by the trusted-file rule
// (judgeFolderWay, TrustedFile.h: every folder and link on it, and dir itself must be the user's
// own folder), and nothing is made on a way that is not trusted. The missing folders are made one
// at a time, and the way is judged again after each, so a folder that someone else made meanwhile
// is judged, not taken. An untrusted way's error: "<what> <dir> is not trusted: <reason> (it must
// be the user's own and writable by nobody else)", e.g. with what "the data folder".
bool ensureTrustedPrivateDirectory(const QString& dir, const QString& what, QString* error = nullptr);

// What of a folder is the app's own (makeFolderPrivate): files it writes there, also their
// temporary and set-aside copies ("<name>.tmp-...", "<name>.corrupt-..."), and folders it writes
// there, with everything in them.
struct OwnEntries
{
    QStringList files;
    QStringList folders;
};

// Makes dir private to its owner (0700; dir given as a symbolic link: the folder it leads to, an
// error naming the link when that cannot be done) and, of what is in it, the app's own entries
// that belong to the user: own files 0600, own folders 0700 with every folder below them 0700 and
// every other entry below them 0600. Symbolic links are neither followed nor changed. Everything
// else in dir is left as it is; leftOpen (when given) receives the names of those entries that
// group or others may read, write or enter, with their modes ("run.sh (0755)").
// Stops at the first entry whose mode cannot be set and returns false; error (when given) names
// it. dir must exist.
bool makeFolderPrivate(const QString& dir, const OwnEntries& own, QStringList* leftOpen = nullptr,
                       QString* error = nullptr);

} // namespace hc
