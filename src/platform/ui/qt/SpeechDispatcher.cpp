#include "platform/ui/qt/SpeechDispatcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hc::ui {

namespace {
constexpr quint16 kDefaultInetPort = 6560; // the daemon's own default
constexpr std::chrono::milliseconds kRetryInterval{100};
constexpr qsizetype kMaxLineBytes = 64 * 1024;
constexpr char kQuestion[] = "LIST SYNTHESIS_VOICES\r\nQUIT\r\n";
constexpr qsizetype kMaxReasonChars = 300;
// How long a daemon may take to end on TERM before it is killed.
constexpr int kTermWaitMs = 500;

QString perUserSocketPath(const QProcessEnvironment& env)
{
    QString base = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (base.isEmpty()) {
        base = env.value(QStringLiteral("XDG_CACHE_HOME"));
        if (base.isEmpty()) {
            QString home = env.value(QStringLiteral("HOME"));
            if (home.isEmpty())
                home = QDir::homePath();
            base = home + QStringLiteral("/.cache");
        }
    }
    return QDir::cleanPath(base + QStringLiteral("/speech-dispatcher/speechd.sock"));
}

// A descriptor that refers to the process pid for good, whatever later gets its number; -1 when
// the system has none (called directly: the C library's declaration is not usable from C++ on
// every system).
int openPidfd(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

// Waits up to timeoutMs for the process behind pidfd to end, without reaping it.
bool waitForEnd(int pidfd, int timeoutMs)
{
    pollfd entry{pidfd, POLLIN, 0};
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}
} // namespace

SpeechdAddress SpeechdAddress::fromEnvironment(const QProcessEnvironment& env)
{
    SpeechdAddress a;
    const QString perUser = perUserSocketPath(env);
    const QString value = env.value(QStringLiteral("SPEECHD_ADDRESS"));
    // The client library splits the value at every ':' and reads the parts it needs.
    const QStringList parts = value.split(QLatin1Char(':'));
    if (value.isEmpty() || parts.first() == QLatin1String("unix_socket")) {
        a.kind = Kind::UnixSocket;
        const QString given = parts.value(1);
        a.socketPath = given.isEmpty() ? perUser : given;
        a.perUser = QDir::cleanPath(a.socketPath) == perUser;
        a.description = QStringLiteral("unix_socket:") + a.socketPath;
        return a;
    }
    if (parts.first() == QLatin1String("inet_socket")) {
        a.host = parts.value(1).isEmpty() ? QStringLiteral("127.0.0.1") : parts.value(1);
        a.port = kDefaultInetPort;
        if (parts.size() > 2) {
            bool ok = false;
            const uint port = parts.at(2).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                a.invalidReason = QStringLiteral("SPEECHD_ADDRESS has no valid port: \"%1\"").arg(value);
                return a;
            }
            a.port = quint16(port);
        }
        a.kind = Kind::InetSocket;
        a.description = QStringLiteral("inet_socket:%1:%2").arg(a.host).arg(a.port);
        return a;
    }
    a.invalidReason = QStringLiteral("SPEECHD_ADDRESS names an unknown connection method: \"%1\"").arg(value);
    return a;
}

// One question to the daemon: connect, ask for the voice list and say "QUIT"; the daemon has
// answered once the "231" of the QUIT arrives. The voice list is the question the engine asks
// when it connects, and the one a daemon whose output module hangs never answers (it still
// answers questions it handles itself). Reports once; the owner deletes it later, never from
// inside its own socket's signal.
class SpeechDispatcherStarter::Probe : public QObject
{
public:
    using Done = std::function<void(Answer, const QString&)>;

    Probe(const SpeechdAddress& address, std::chrono::milliseconds timeout, Done done, QObject* parent)
        : QObject(parent), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { report(Answer::NoAnswer, QString()); });
        m_timer.start(timeout);
        if (address.kind == SpeechdAddress::Kind::UnixSocket) {
            auto* socket = new QLocalSocket(this);
            connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(kQuestion); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QLocalSocket::errorOccurred, this,
                    [this, socket](QLocalSocket::LocalSocketError error) {
                        read(socket);
                        const bool absent = error == QLocalSocket::ServerNotFoundError ||
                                            error == QLocalSocket::ConnectionRefusedError;
                        report(absent ? Answer::NotListening : Answer::Failed, socket->errorString());
                    });
            socket->connectToServer(address.socketPath);
        } else {
            auto* socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, [socket] { socket->write(kQuestion); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::errorOccurred, this,
                    [this, socket](QAbstractSocket::SocketError error) {
                        read(socket);
                        const bool absent = error == QAbstractSocket::ConnectionRefusedError;
                        report(absent ? Answer::NotListening : Answer::Failed, socket->errorString());
                    });
            socket->connectToHost(address.host, address.port);
        }
    }

private:
    void read(QIODevice* device)
    {
        while (!m_reported && device->canReadLine()) {
            const QByteArray line = device->readLine();
            if (line.startsWith("231"))
                report(Answer::Answered, QString());
        }
        if (!m_reported && device->bytesAvailable() > kMaxLineBytes)
            report(Answer::Failed, QStringLiteral("an answer that is not the speech protocol"));
    }

    void report(Answer answer, const QString& detail)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_timer.stop();
        m_done(answer, detail);
    }

    Done m_done;
    QTimer m_timer;
    bool m_reported = false;
};

SpeechDispatcherStarter::SpeechDispatcherStarter(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

SpeechDispatcherStarter::~SpeechDispatcherStarter()
{
    endDaemon();
}

QStringList SpeechDispatcherStarter::daemonArguments(const Options& options, const QString& socketPath)
{
    return {QStringLiteral("--run-single"),
            QStringLiteral("--timeout"),
            QString::number(qMax<qint64>(1, options.idleTimeout.count())),
            QStringLiteral("--communication-method"),
            QStringLiteral("unix_socket"),
            QStringLiteral("--socket-path"),
            socketPath};
}

void SpeechDispatcherStarter::killDaemonGroup(qint64 pid)
{
    if (pid > 1)
        ::kill(-pid_t(pid), SIGKILL);
}

SpeechDispatcherStarter::PathStatus SpeechDispatcherStarter::pathStatus(const QString& path, QString* error)
{
    PathStatus status;
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        status.exists = true;
        status.mode = st.st_mode;
        status.owner = st.st_uid;
        status.group = st.st_gid;
    } else if (errno != ENOENT && error) {
        *error = QStringLiteral("%1 cannot be checked: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return status;
}

QString SpeechDispatcherStarter::socketProblem(const QString& socketPath, const PathStatus& folder,
                                               const PathStatus& socket, uid_t user,
                                               const AccountDatabase& accounts)
{
    if (folder.exists && (!S_ISDIR(folder.mode) || folder.owner != user))
        return QStringLiteral("%1, the folder of speech-dispatcher's socket, is not a folder of this user's; "
                              "speech-dispatcher is neither reached nor started there")
            .arg(QFileInfo(socketPath).path());
    // Whoever else may write a folder that is not sticky could put a socket of theirs in its place.
    if (folder.exists && (folder.mode & S_ISVTX) == 0) {
        if (const QString writers = writersBesidesOwner(folder.mode, folder.group, user, accounts);
            !writers.isEmpty())
            return QStringLiteral(
                       "%1, the folder of speech-dispatcher's socket, is writable by %2 (mode %3); "
                       "speech-dispatcher is neither reached nor started there")
                .arg(QFileInfo(socketPath).path(), writers)
                .arg(uint(folder.mode & 07777), 4, 8, QLatin1Char('0'));
    }
    if (socket.exists && (!S_ISSOCK(socket.mode) || socket.owner != user))
        return QStringLiteral("%1 is not a socket of this user's; speech-dispatcher is neither reached nor "
                              "started there")
            .arg(socketPath);
    return QString();
}

void SpeechDispatcherStarter::endDaemon()
{
    // Not started, or already reaped (finished): its number may be another process's by now.
    if (!m_launcher || m_launcher->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_launcher->processId();
    m_launcher->disconnect(this);
    Q_EMIT daemonEnded();
    if (pid <= 1) {
        m_launcher->kill();
        m_launcher->waitForFinished(kTermWaitMs);
        return;
    }
    // Not reaped yet (QProcess reaps only on this thread): the number is the daemon's, and stays
    // so until waitForFinished() below, even once it has ended.
    const int pidfd = openPidfd(pid);
    // The whole group: the daemon and its output modules.
    ::kill(-pid_t(pid), SIGTERM);
    if (pidfd >= 0) {
        waitForEnd(pidfd, kTermWaitMs);
        ::close(pidfd);
        // What is left of the group: the daemon when TERM did not end it, modules that outlived it.
        killDaemonGroup(pid);
        m_launcher->waitForFinished(kTermWaitMs);
        return;
    }
    // No pidfd: the daemon's end cannot be awaited without reaping it; the group is killed only
    // when the daemon is still there to hold its number.
    if (!m_launcher->waitForFinished(kTermWaitMs)) {
        killDaemonGroup(pid);
        m_launcher->waitForFinished(kTermWaitMs);
    }
}

void SpeechDispatcherStarter::start(const QProcessEnvironment& environment)
{
    if (m_started)
        return;
    m_started = true;
    m_environment = environment;
    m_address = SpeechdAddress::fromEnvironment(environment);
    if (m_address.kind == SpeechdAddress::Kind::Invalid) {
        finish(false, m_address.invalidReason);
        return;
    }
    ask(false);
}

void SpeechDispatcherStarter::ask(bool afterLaunch)
{
    if (m_done)
        return;
    if (m_address.perUser) {
        // Checked before every question: the folder and the socket may change between them.
        QString problem;
        const PathStatus folder = pathStatus(QFileInfo(m_address.socketPath).path(), &problem);
        const PathStatus socket = pathStatus(m_address.socketPath, &problem);
        if (problem.isEmpty())
            problem = socketProblem(m_address.socketPath, folder, socket, ::geteuid());
        if (!problem.isEmpty()) {
            finish(false, problem);
            return;
        }
    }
    if (m_probe)
        m_probe->deleteLater();
    m_probe = new Probe(
        m_address, m_options.answerTimeout,
        [this, afterLaunch](Answer answer, const QString& detail) { onAnswer(answer, detail, afterLaunch); },
        this);
}

void SpeechDispatcherStarter::onAnswer(Answer answer, const QString& detail, bool afterLaunch)
{
    switch (answer) {
    case Answer::Answered:
        finish(true, QString());
        return;
    case Answer::NoAnswer:
        finish(false,
               QStringLiteral("speech-dispatcher at %1 does not answer within %2 ms; it may be "
                              "stuck on an audio output that does not open%3")
                   .arg(m_address.description)
                   .arg(m_options.answerTimeout.count())
                   .arg(m_address.perUser ? QStringLiteral(" (end it, and it is started anew)") : QString()));
        return;
    case Answer::Failed:
        finish(false, QStringLiteral("speech-dispatcher at %1 cannot be reached: %2")
                          .arg(m_address.description, detail));
        return;
    case Answer::NotListening:
        break;
    }
    if (afterLaunch) {
        // The daemon makes its socket once its output modules are loaded (seconds); the start
        // deadline bounds the retries, and its end before that is a failure (onLaunched).
        QTimer::singleShot(kRetryInterval, this, [this] { ask(true); });
        return;
    }
    if (!m_address.perUser) {
        finish(false, QStringLiteral("nothing answers at %1, the address set in SPEECHD_ADDRESS; "
                                     "start speech-dispatcher there")
                          .arg(m_address.description));
        return;
    }
    launch();
}

void SpeechDispatcherStarter::launch()
{
    m_launched = true;
    m_startDeadline = new QTimer(this);
    m_startDeadline->setSingleShot(true);
    connect(m_startDeadline, &QTimer::timeout, this, [this] {
        finish(false, QStringLiteral("speech-dispatcher did not start within %1 ms")
                          .arg(m_options.startTimeout.count()));
    });
    m_startDeadline->start(m_options.startTimeout);

    m_launcher = new QProcess(this);
    m_launcher->setProcessEnvironment(m_environment);
    m_launcher->setProcessChannelMode(QProcess::MergedChannels);
    m_launcher->setStandardInputFile(QProcess::nullDevice());
    // Only the last line matters (the reason of a refusal); the start-up log can be long.
    connect(m_launcher, &QProcess::readyReadStandardOutput, this, [this] {
        const QList<QByteArray> lines = m_launcher->readAllStandardOutput().split('\n');
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            const QString line = QString::fromLocal8Bit(*it).trimmed();
            if (!line.isEmpty()) {
                m_launcherLastLine = line.left(kMaxReasonChars);
                break;
            }
        }
    });
    connect(m_launcher, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(
                false,
                QStringLiteral("%1 could not be run: %2").arg(m_options.program, m_launcher->errorString()));
    });
    connect(m_launcher, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Reaped: from here on its number is free for any new process.
        Q_EMIT daemonEnded();
        onLaunched(exitCode, status == QProcess::CrashExit);
    });
    // A group of its own, so that its output modules end with it; and killed should the thread
    // that starts it end first (the app ended without destroying the starter).
    m_launcher->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    connect(m_launcher, &QProcess::started, this, [this] { Q_EMIT daemonStarted(m_launcher->processId()); });
    m_launcher->start(m_options.program, daemonArguments(m_options, m_address.socketPath));
    ask(true);
}

void SpeechDispatcherStarter::onLaunched(int exitCode, bool crashed)
{
    // The daemon runs in the foreground: ending before it answered is a failure, whatever its code.
    if (m_done)
        return;
    QString reason =
        crashed ? QStringLiteral("%1 crashed while starting").arg(m_options.program)
                : QStringLiteral("%1 did not start (exit code %2)").arg(m_options.program).arg(exitCode);
    if (!m_launcherLastLine.isEmpty())
        reason += QStringLiteral(": ") + m_launcherLastLine;
    finish(false, reason);
}

void SpeechDispatcherStarter::finish(bool ok, const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    if (m_startDeadline)
        m_startDeadline->stop();
    if (m_probe) {
        m_probe->deleteLater();
        m_probe = nullptr;
    }
    // A daemon started here that does not serve is of no use to anyone.
    if (!ok)
        endDaemon();
    if (ok)
        Q_EMIT ready(m_launched);
    else
        Q_EMIT failed(reason);
}

} // namespace hc::ui
