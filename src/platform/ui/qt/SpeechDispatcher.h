#pragma once
// The speech-dispatcher daemon behind the "speechd" speech engine: where it listens, and starting
// it when it does not run.
//
// SpeechdAddress is the address the engine's client library (libspeechd) connects to:
// SPEECHD_ADDRESS ("unix_socket[:<path>]" or "inet_socket[:<host>[:<port>]]") when set, else the
// per-user socket "<runtime dir>/speech-dispatcher/speechd.sock", where the runtime dir is
// XDG_RUNTIME_DIR, or without it the cache dir (XDG_CACHE_HOME, else $HOME/.cache).
//
// SpeechDispatcherStarter makes sure a daemon answers there before the engine connects (the
// engine's connection to a daemon that accepts but never answers blocks for good). It asks the
// daemon what the engine asks first, its voice list; when nothing listens at the per-user socket
// it runs speech-dispatcher for that socket as a child of its own (daemonArguments(): in the
// foreground, with an idle timeout), in a process group of its own that ends with the thread that
// started it, and asks again. The daemon it started serves until the starter is destroyed, which
// ends the whole group (TERM, then KILL: a daemon stuck on an audio output ignores TERM); one that
// does not answer in time is ended at once; should the starter never be destroyed, the daemon
// still ends with the starting thread, or by itself once no client has been connected for
// idleTimeout. A daemon at an address set in SPEECHD_ADDRESS, or one already answering, is never
// started or ended here: whoever runs it owns it. Everything is asynchronous, on the thread the
// starter lives on (it needs an event loop), and bounded by the timeouts; the result comes once,
// as ready() or failed(reason).
//
// The per-user socket is used only when it is this user's: lstat (links are not followed) must
// find the folder holding it to be a folder the user owns that nobody else may write (neither
// others nor a group that holds anyone but the user, GroupMembership.h, unless it is sticky), and
// the socket, when there, a socket the user owns; anything else there (another user's socket, a
// link, a file) is a failure, and is left as it is. An address set in SPEECHD_ADDRESS is used as
// set.
//
// Signalling the daemon's group: the group's id is the daemon's process id, and the number stays
// the group's only while the daemon has not been reaped (a zombie still holds it) or some other
// member lives; once the daemon is reaped and the last member gone, the number is free for any
// new process, and nothing here can tell that moment apart from the one before. So the group is
// signalled only while the daemon is not reaped, and never after: members left behind by a
// daemon that ended are left alone (its output modules end when it does). The daemon is reaped
// on the starter's thread alone (QProcess waits on it through its pidfd there, when its event
// loop sees it end or when the starter waits for it); daemonEnded() says it was reaped or is
// about to be, before anything that may reap it, so that another thread holding the id forgets
// it. Ending the daemon waits for it to end on TERM without reaping it, KILLs what is left of
// the group while the number is still its own, and only then reaps it.
#include "platform/GroupMembership.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

#include <sys/types.h>

class QProcess;
class QTimer;

namespace hc::ui {

struct SpeechdAddress
{
    enum class Kind { UnixSocket, InetSocket, Invalid };

    Kind kind = Kind::Invalid;
    QString socketPath;    // UnixSocket
    QString host;          // InetSocket
    quint16 port = 0;      // InetSocket
    bool perUser = false;  // the per-user socket, the only one "--spawn" serves
    QString description;   // for log lines: "unix_socket:/run/user/1000/speech-dispatcher/..."
    QString invalidReason; // Invalid: why

    static SpeechdAddress fromEnvironment(const QProcessEnvironment& environment);
};

class SpeechDispatcherStarter : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString program = QStringLiteral("speech-dispatcher");
        // How long the daemon may take to answer one question.
        std::chrono::milliseconds answerTimeout{5000};
        // How long starting the daemon may take, until it answers.
        std::chrono::milliseconds startTimeout{20000};
        // The started daemon ends itself after this long without a client (its "--timeout").
        std::chrono::seconds idleTimeout{30};
    };

    // The arguments the daemon is started with for a socket: in the foreground ("--run-single"),
    // ending itself after idleTimeout without a client, listening on socketPath.
    static QStringList daemonArguments(const Options& options, const QString& socketPath);

    explicit SpeechDispatcherStarter(Options options, QObject* parent = nullptr);
    ~SpeechDispatcherStarter() override;

    // Starts the check (once per starter); the daemon it runs gets this environment.
    void start(const QProcessEnvironment& environment);
    // Ends a daemon's process group at once (KILL); for a thread that cannot reach the starter,
    // and only while it knows the daemon has not been reaped (see daemonEnded()).
    static void killDaemonGroup(qint64 pid);

    // What lstat says of a path (links are not followed).
    struct PathStatus
    {
        bool exists = false;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
    };
    static PathStatus pathStatus(const QString& path, QString* error);
    // Why the per-user socket at socketPath may not be used by the user, from what lstat says of
    // the folder holding it and of the socket (the folder's group judged from accounts); empty
    // when it may (also when neither is there).
    static QString socketProblem(const QString& socketPath, const PathStatus& folder,
                                 const PathStatus& socket, uid_t user,
                                 const AccountDatabase& accounts = AccountDatabase::system());

Q_SIGNALS:
    // A daemon answers at the address; startedHere: this starter ran it.
    void ready(bool startedHere);
    // The daemon was started as this process id (its group's id too); before ready() or failed().
    void daemonStarted(qint64 pid);
    // The daemon started here has been reaped, or is about to be: its process id (and group id)
    // may be another process's from now on. After daemonStarted(), at most once.
    void daemonEnded();
    // No daemon answers and none could be started: a sentence saying why.
    void failed(const QString& reason);

private:
    enum class Answer { Answered, NotListening, NoAnswer, Failed };
    class Probe;

    void ask(bool afterLaunch);
    void onAnswer(Answer answer, const QString& detail, bool afterLaunch);
    void launch();
    void onLaunched(int exitCode, bool crashed);
    void finish(bool ok, const QString& reason);
    void endDaemon();

    Options m_options;
    QProcessEnvironment m_environment;
    SpeechdAddress m_address;
    bool m_started = false;
    bool m_done = false;
    bool m_launched = false;
    Probe* m_probe = nullptr;
    QProcess* m_launcher = nullptr;
    QTimer* m_startDeadline = nullptr;
    QString m_launcherLastLine;
};

} // namespace hc::ui
