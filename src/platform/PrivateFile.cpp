#include "platform/PrivateFile.h"

#include "platform/FolderMadeHook.h"
#include "platform/TrustedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace hc {
namespace {

constexpr QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Sets the mode of one entry (never through a symbolic link: links are skipped).
bool restrictEntry(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0) {
        setError(error, QStringLiteral("cannot read the mode of %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return true;
    const mode_t wanted = S_ISDIR(st.st_mode) ? kPrivateFolderMode : kPrivateFileMode;
    if ((st.st_mode & 07777) == wanted)
        return true;
    if (::chmod(name.constData(), wanted) != 0) {
        setError(error, QStringLiteral("cannot make %1 private to its owner: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

// Whether name is one of the files or one of their temporary or set-aside copies.
bool isOwnFile(const QString& name, const QStringList& files)
{
    for (const QString& file : files) {
        if (name == file || name.startsWith(file + QStringLiteral(".tmp-")) ||
            name.startsWith(file + QStringLiteral(".corrupt-")))
            return true;
    }
    return false;
}

// The most folders ensureTrustedPrivateDirectory makes or finds made meanwhile for one path.
constexpr int kMostFoldersOnAWay = 256;

std::function<void(const QString&)>& folderMadeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Sets the mode of a folder just made to kPrivateFolderMode: the folder itself, never through a
// link put in its place, and only when it is the user's own (another user's folder put in its
// place is neither changed nor taken).
bool setNewFolderMode(const QByteArray& folder, QString* error)
{
    if (const auto& hook = folderMadeHook())
        hook(QFile::decodeName(folder));
    const auto fail = [&](const QString& why) {
        setError(error, QStringLiteral("cannot make the folder %1 private to its owner: %2")
                            .arg(QFile::decodeName(folder), why));
        return false;
    };
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link there is not followed (O_NOFOLLOW; with O_DIRECTORY the system says ENOTDIR).
        const int reason = errno;
        struct stat there = {};
        if (::lstat(folder.constData(), &there) == 0 && S_ISLNK(there.st_mode))
            return fail(QStringLiteral("it is a symbolic link"));
        return fail(QString::fromLocal8Bit(std::strerror(reason)));
    }
    struct stat st = {};
    bool done = ::fstat(fd, &st) == 0;
    int reason = errno;
    const bool mine = done && st.st_uid == ::geteuid();
    if (mine && (st.st_mode & 07777) != kPrivateFolderMode) {
        done = ::fchmod(fd, kPrivateFolderMode) == 0;
        reason = errno;
    }
    ::close(fd);
    if (!done)
        return fail(QString::fromLocal8Bit(std::strerror(reason)));
    if (!mine)
        return fail(QStringLiteral("it is owned by another user (uid %1)").arg(st.st_uid));
    return true;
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
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // From the top down: every folder of the path that is missing is made here, 0700; those that
    // are there keep their modes.
    const QByteArray path = QFile::encodeName(absolute);
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? path : path.left(end);
        if (::mkdir(folder.constData(), kPrivateFolderMode) == 0) {
            // The umask may have taken bits from the mode asked for: the new folder gets it whole.
            if (!setNewFolderMode(folder, error))
                return false;
        } else if (errno != EEXIST || !QFileInfo(QFile::decodeName(folder)).isDir()) {
            // A folder there (made meanwhile by someone else too) is taken as it is.
            setError(error, QStringLiteral("cannot create the folder %1").arg(absolute));
            return false;
        }
        if (end < 0)
            return true;
    }
}

bool ensureTrustedPrivateDirectory(const QString& dir, const QString& what, QString* error)
{
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // One folder at a time, each in a folder whose way was judged just before; the way is judged
    // again after each, so that a folder someone else made meanwhile is judged, not taken.
    for (int step = 0; step < kMostFoldersOnAWay; ++step) {
        const TrustedFolderWay way = judgeFolderWay(absolute);
        switch (way.outcome) {
        case TrustedFolderWay::Outcome::Trusted:
            return true;
        case TrustedFolderWay::Outcome::Untrusted:
            setError(error, what + QLatin1Char(' ') + untrustedFileText(absolute, way.text));
            return false;
        case TrustedFolderWay::Outcome::Unusable:
            setError(error, QStringLiteral("cannot create the folder %1: %2").arg(absolute, way.text));
            return false;
        case TrustedFolderWay::Outcome::Missing:
            break;
        }
        const QByteArray folder = QFile::encodeName(way.missing);
        if (::mkdir(folder.constData(), kPrivateFolderMode) == 0) {
            if (!setNewFolderMode(folder, error))
                return false;
        } else if (errno != EEXIST) {
            setError(error, QStringLiteral("cannot create the folder %1: %2")
                                .arg(way.missing, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
    }
    setError(error, QStringLiteral("cannot create the folder %1: its path keeps changing").arg(absolute));
    return false;
}

void setFolderMadeHookForTests(std::function<void(const QString& folder)> hook)
{
    folderMadeHook() = std::move(hook);
}

bool makeFolderPrivate(const QString& dir, const OwnEntries& own, QStringList* leftOpen, QString* error)
{
    if (!QFileInfo(dir).isDir()) {
        setError(error, QStringLiteral("%1 is not a folder").arg(dir));
        return false;
    }
    // A folder given as a symbolic link: the folder it leads to is the one made private.
    QString folder = dir;
    if (QFileInfo(dir).isSymLink()) {
        folder = QFileInfo(dir).canonicalFilePath();
        QString why;
        if (folder.isEmpty() || !restrictEntry(folder, &why)) {
            setError(error, QStringLiteral("the folder %1 is a symbolic link whose target cannot be made "
                                           "private to its owner%2")
                                .arg(dir, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            return false;
        }
    } else if (!restrictEntry(folder, error)) {
        return false;
    }
    // The folder is private first, so nothing in it is reachable by others while it is fixed.
    const QDir entries(folder);
    const QStringList names =
        entries.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const uid_t user = ::geteuid();
    for (const QString& name : names) {
        const QString path = entries.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue; // gone meanwhile, or a link: neither followed nor changed
        const bool isFolder = S_ISDIR(st.st_mode);
        const bool mine = st.st_uid == user;
        if (mine && isFolder && own.folders.contains(name)) {
            if (!restrictEntry(path, error))
                return false;
            QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                if (!restrictEntry(it.next(), error))
                    return false;
            }
            continue;
        }
        if (mine && S_ISREG(st.st_mode) && isOwnFile(name, own.files)) {
            if (!restrictEntry(path, error))
                return false;
            continue;
        }
        if (leftOpen && (st.st_mode & 0077) != 0)
            leftOpen->append(QStringLiteral("%1%2 (%3)")
                                 .arg(name, isFolder ? QStringLiteral("/") : QString())
                                 .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0')));
    }
    return true;
}

} // namespace hc
