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
// it runs speech-dispatcher for that socket as a child of its own (daemonCommand(): in the
// foreground, with an idle timeout), in a process group of its own that ends with the thread that
// started it, and asks again. The daemon it started serves until the starter is destroyed, which
// ends the whole group (TERM, then KILL: a daemon stuck on an audio output ignores TERM); one that
// does not answer in time is ended at once; should the starter never be destroyed, the daemon
// still ends with the starting thread, or by itself once no client has been connected for
// idleTimeout. A daemon at an address set in SPEECHD_ADDRESS, or one already answering, is never
// started or ended here: whoever runs it owns it. Everything is asynchronous, on the thread the
// starter lives on (it needs an event loop), and bounded by the timeouts; the result comes once,
// as ready() or failed(reason).
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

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
    // Ends a daemon's process group at once (KILL); for a thread that cannot reach the starter.
    static void killDaemonGroup(qint64 pid);

Q_SIGNALS:
    // A daemon answers at the address; startedHere: this starter ran it.
    void ready(bool startedHere);
    // The daemon was started as this process id (its group's id too); before ready() or failed().
    void daemonStarted(qint64 pid);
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
