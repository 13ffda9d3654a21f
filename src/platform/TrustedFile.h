#pragma once
// Files the app trusts: what it reads as its configuration (settings, hidden values, the server's
// CA certificate) and the modules it loads. Such a file is trusted only when nobody but its user
// could have written it or put it in its place:
// - the file is a regular file (a symbolic link is judged by the file it leads to) owned by the
//   user the process runs as (a module: that user or root) and writable by nobody else: not by
//   others, and by its group only when that group holds nobody but the user (GroupMembership.h:
//   the user's own private group, as made under umask 002);
// - every folder on its path up to "/", and every symbolic link followed on the way (a link's own
//   folders up to "/" too, as whoever may write there could replace the link), is owned by that
//   user or root, and no such folder is writable by anyone else (others, or a group that holds
//   anyone but the user) unless it is sticky (such as /tmp, where nobody may replace another's
//   entry).
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

enum class TrustedOwner {
    User,       // only the user the process runs as
    UserOrRoot, // that user or root (files installed with the system)
};

// Why the file at path (through links) is not trusted, e.g. "it is writable by group or others
// (mode 0666)", "it leads to /x/y, which is owned by another user (uid 1001)", "its path goes
// through the folder /x, which is writable by group or others (mode 0777)" or "its path goes
// through the folder /x, which is writable by its group staff (gid 50), which holds other users
// (mode 0775)"; "" when it is trusted,
// std::nullopt when there is no such file (or the link leads nowhere).
std::optional<QString> untrustedReason(const QString& path, TrustedOwner owner = TrustedOwner::User);

struct TrustedFileRead
{
    std::optional<QByteArray> content; // nullopt when missing, untrusted or unreadable
    bool missing = false;              // no such file (a link that leads nowhere counts as one)
    bool untrusted = false;            // there, but not trusted: error says why
    QString error;                     // "" or why not, to follow the file's name ("it is ...")
};

// Who besides the user may read the file: anyone, or nobody (a secret, such as a token: then a
// file that group or others may read is not trusted either).
enum class TrustedReaders { Anyone, UserOnly };

// Reads the file at path when it is trusted (TrustedOwner::User). The file is opened first and
// the checks apply to what was opened, so the content is that of the file that was judged; its
// path is then followed and judged, and must still lead to that file. Not a regular file (a
// folder, a pipe) is a read error, not an untrusted file.
TrustedFileRead readTrustedFile(const QString& path, TrustedReaders readers = TrustedReaders::Anyone);

// How the folder at path (through links) stands, before anything is made or written in it: every
// folder on its way up to "/" and every symbolic link followed are judged as for a trusted file
// above, and the folder itself must be a folder owned by the user the process runs as (its mode is
// the caller's to narrow).
struct TrustedFolderWay
{
    enum class Outcome {
        Trusted,   // the folder is there, its way trusted
        Missing,   // the way is trusted as far as it goes; missing: the first folder not there
        Untrusted, // text: why, as a sentence about the folder ("its path goes through the folder
                   // /x, which is owned by another user (uid 1001)", "it is owned by another user
                   // (uid 1001)", "it leads to /y, which is owned by another user (uid 1001)")
        Unusable,  // text: why the way cannot be followed, or what is there is no folder
    };
    Outcome outcome = Outcome::Unusable;
    QString text;
    QString missing; // Missing: the first folder of the way that is not there, links resolved
};
TrustedFolderWay judgeFolderWay(const QString& path);

// The configuration error for an untrusted file: "<path> is not trusted: <reason> (it must be the
// user's own and writable by nobody else)"; callers put what the file is in front.
QString untrustedFileText(const QString& path, const QString& reason);

} // namespace hc
