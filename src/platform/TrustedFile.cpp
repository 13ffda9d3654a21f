#include "platform/TrustedFile.h"

#include "platform/GroupMembership.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// "is writable by ... (mode ...)" when anyone but the user may write the file or folder
// (writersBesidesOwner: others, or a group that holds anyone else); "" when nobody else may.
QString writableText(const struct stat& st)
{
    const QString writers = writersBesidesOwner(st.st_mode, st.st_gid, ::geteuid());
    if (writers.isEmpty())
        return {};
    return QStringLiteral("is writable by %1 (mode %2)").arg(writers, modeText(st.st_mode));
}

// What makes a file with these facts untrusted, as the end of a sentence ("is ..."); "" when
// nothing does.
QString distrustOf(const struct stat& st, TrustedOwner owner)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    const uid_t user = ::geteuid();
    if (st.st_uid != user && !(owner == TrustedOwner::UserOrRoot && st.st_uid == 0))
        return QStringLiteral("is owned by another user (uid %1)").arg(st.st_uid);
    return writableText(st);
}

// The reason as a sentence about path: "it is ...", or for a symbolic link "it leads to <target>,
// which is ...".
QString reasonAbout(const QString& path, const QString& distrust)
{
    if (distrust.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("it leads to %1, which %2").arg(info.canonicalFilePath(), distrust);
    return QStringLiteral("it ") + distrust;
}

// What makes a folder or a symbolic link on the way to a trusted file untrusted, as the end of a
// sentence ("is ..."); "" when nothing does. Whoever owns it, or may write a folder that is not
// sticky (others, or a group that holds anyone but the user), could put another file in the
// trusted file's place.
QString distrustOfStep(const struct stat& st)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("is owned by another user (uid %1)").arg(st.st_uid);
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) == 0)
        return writableText(st);
    return {};
}

// The most symbolic links followed on one path, as the system's own limit.
constexpr int kMaxLinksOnTheWay = 40;

// A path followed to its end, every folder and link on the way judged.
struct PathWay
{
    enum class Outcome {
        Judged,     // nothing on the way is untrusted; end holds what is at its end
        Untrusted,  // text: why, as a sentence about the file ("its path goes through ...")
        Missing,    // no such file (or a link on the way leads nowhere)
        Unreadable, // text: why the way cannot be followed
    };
    Outcome outcome = Outcome::Judged;
    QString text;
    struct stat end = {};
    QByteArray missing; // Missing: what is not there (links resolved)
};

// The components of a path, last first (so that the next one is taken from the back).
void pushComponents(const QByteArray& path, std::vector<QByteArray>& pending)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (!it->isEmpty() && *it != ".")
            pending.push_back(*it);
    }
}

// Follows path from "/" one component at a time, as the system does, and judges every folder it
// passes through and every symbolic link it follows (distrustOfStep): the folders of the path and
// those of each link's target up to "/", each link itself too. What is at the end is not judged
// here; it is returned.
PathWay followPath(const QString& path)
{
    PathWay way;
    const auto stop = [&way](PathWay::Outcome outcome, const QString& text) {
        way.outcome = outcome;
        way.text = text;
        return way;
    };
    QByteArray start = QFile::encodeName(path);
    if (!start.startsWith('/')) {
        std::vector<char> cwd(4096);
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE)
                return stop(PathWay::Outcome::Unreadable, errnoText(errno));
            cwd.resize(cwd.size() * 2);
        }
        start = QByteArray(cwd.data()) + '/' + start;
    }
    std::vector<QByteArray> pending;
    pushComponents(start, pending);
    QByteArray resolved; // the folder reached so far, without links; "" is "/"
    struct stat st = {};
    if (::lstat("/", &st) != 0)
        return stop(PathWay::Outcome::Unreadable, errnoText(errno));
    if (const QString distrust = distrustOfStep(st); !distrust.isEmpty())
        return stop(PathWay::Outcome::Untrusted,
                    QStringLiteral("its path goes through the folder /, which ") + distrust);
    int links = 0;
    while (!pending.empty()) {
        const QByteArray name = pending.back();
        pending.pop_back();
        if (name == "..") {
            resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf('/'), 0));
            continue;
        }
        const QByteArray at = resolved + '/' + name;
        if (::lstat(at.constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT) {
                way.missing = at;
                return stop(PathWay::Outcome::Missing, errnoText(error));
            }
            return stop(PathWay::Outcome::Unreadable, errnoText(error));
        }
        if (S_ISLNK(st.st_mode)) {
            if (const QString distrust = distrustOfStep(st); !distrust.isEmpty())
                return stop(PathWay::Outcome::Untrusted,
                            QStringLiteral("its path goes through the link %1, which %2")
                                .arg(QFile::decodeName(at), distrust));
            if (++links > kMaxLinksOnTheWay)
                return stop(PathWay::Outcome::Unreadable, errnoText(ELOOP));
            std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
            ssize_t n;
            while ((n = ::readlink(at.constData(), target.data(), target.size())) >= ssize_t(target.size()))
                target.resize(target.size() * 2);
            if (n < 0)
                return stop(PathWay::Outcome::Unreadable, errnoText(errno));
            const QByteArray to(target.data(), qsizetype(n));
            if (to.startsWith('/'))
                resolved.clear();
            pushComponents(to, pending);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (!pending.empty())
                return stop(PathWay::Outcome::Unreadable, errnoText(ENOTDIR));
            way.end = st;
            return way;
        }
        // A folder at the very end is not passed through: the caller judges it as the end.
        if (!pending.empty()) {
            if (const QString distrust = distrustOfStep(st); !distrust.isEmpty())
                return stop(PathWay::Outcome::Untrusted,
                            QStringLiteral("its path goes through the folder %1, which %2")
                                .arg(QFile::decodeName(at), distrust));
        }
        resolved = at;
    }
    if (::lstat(resolved.isEmpty() ? "/" : resolved.constData(), &way.end) != 0)
        return stop(PathWay::Outcome::Unreadable, errnoText(errno));
    return way;
}

struct WayVerdict
{
    bool untrusted = false; // else text is why the way could not be followed
    QString text;           // "" when the way is trusted
};

// Judges the way to the file at path (followPath), whose end must be the file judged already
// (found): else the file was replaced meanwhile.
WayVerdict judgeWay(const QString& path, const struct stat& found)
{
    const PathWay way = followPath(path);
    switch (way.outcome) {
    case PathWay::Outcome::Judged:
        if (way.end.st_dev != found.st_dev || way.end.st_ino != found.st_ino)
            return {true, QStringLiteral("it was replaced while it was judged")};
        return {};
    case PathWay::Outcome::Untrusted:
        return {true, way.text};
    case PathWay::Outcome::Missing:
    case PathWay::Outcome::Unreadable:
        break;
    }
    return {false, QStringLiteral("its path cannot be followed (%1)").arg(way.text)};
}

// Closes a descriptor at the end of a scope.
class FdCloser
{
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() { ::close(m_fd); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

} // namespace

std::optional<QString> untrustedReason(const QString& path, TrustedOwner owner)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    if (QString reason = reasonAbout(path, distrustOf(st, owner)); !reason.isEmpty())
        return reason;
    return judgeWay(path, st).text;
}

TrustedFolderWay judgeFolderWay(const QString& path)
{
    TrustedFolderWay verdict;
    const PathWay way = followPath(path);
    switch (way.outcome) {
    case PathWay::Outcome::Judged:
        break;
    case PathWay::Outcome::Untrusted:
        verdict.outcome = TrustedFolderWay::Outcome::Untrusted;
        verdict.text = way.text;
        return verdict;
    case PathWay::Outcome::Missing:
        verdict.outcome = TrustedFolderWay::Outcome::Missing;
        verdict.missing = QFile::decodeName(way.missing);
        return verdict;
    case PathWay::Outcome::Unreadable:
        verdict.text = QStringLiteral("its path cannot be followed (%1)").arg(way.text);
        return verdict;
    }
    if (!S_ISDIR(way.end.st_mode)) {
        verdict.text = QStringLiteral("it is not a folder");
        return verdict;
    }
    if (way.end.st_uid != ::geteuid()) {
        verdict.outcome = TrustedFolderWay::Outcome::Untrusted;
        verdict.text =
            reasonAbout(path, QStringLiteral("is owned by another user (uid %1)").arg(way.end.st_uid));
        return verdict;
    }
    verdict.outcome = TrustedFolderWay::Outcome::Trusted;
    return verdict;
}

QString untrustedFileText(const QString& path, const QString& reason)
{
    return QStringLiteral("%1 is not trusted: %2 (it must be the user's own and writable by nobody else)")
        .arg(path, reason);
}

TrustedFileRead readTrustedFile(const QString& path, TrustedReaders readers)
{
    TrustedFileRead result;
    // Non-blocking, so that a pipe in the file's place cannot hold the start up; it is refused
    // below as no regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        result.missing = error == ENOENT;
        result.error = errnoText(error);
        return result;
    }
    FdCloser closer(fd);
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        result.error = errnoText(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = QStringLiteral("not a regular file");
        return result;
    }
    QString distrust = distrustOf(st, TrustedOwner::User);
    if (distrust.isEmpty() && readers == TrustedReaders::UserOnly && (st.st_mode & 0077) != 0)
        distrust = QStringLiteral("can be read by group or others (mode %1; it must be 0600)")
                       .arg(modeText(st.st_mode));
    if (!distrust.isEmpty()) {
        result.untrusted = true;
        result.error = reasonAbout(path, distrust);
        return result;
    }
    // What was opened is what the path leads to now, through folders and links nobody else could
    // have changed.
    if (const WayVerdict way = judgeWay(path, st); !way.text.isEmpty()) {
        result.untrusted = way.untrusted;
        result.error = way.text;
        return result;
    }
    QByteArray content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errnoText(errno);
            return result;
        }
        content.append(buffer, qsizetype(n));
    }
    result.content = std::move(content);
    return result;
}

} // namespace hc
