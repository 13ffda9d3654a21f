#include "platform/TrustedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hc {
namespace {

// What makes a file with these facts untrusted, as the end of a sentence ("is ..."); "" when
// nothing does.
QString distrustOf(const struct stat& st, TrustedOwner owner)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    const uid_t user = ::geteuid();
    if (st.st_uid != user && !(owner == TrustedOwner::UserOrRoot && st.st_uid == 0))
        return QStringLiteral("is owned by another user (uid %1)").arg(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("is writable by group or others (mode %1)")
            .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    return {};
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

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    return reasonAbout(path, distrustOf(st, owner));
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
                       .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    if (!distrust.isEmpty()) {
        result.untrusted = true;
        result.error = reasonAbout(path, distrust);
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
