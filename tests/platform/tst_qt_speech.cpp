// Spoken guidance through the real engine: the speech service starts speech-dispatcher (with
// espeak-ng) for a user whose runtime, configuration and home folders are temporary ones, and
// speaks Korean through it; audio goes to libao's null driver, so no sound device is needed. Also:
// the address the engine connects to, and each way starting can fail (said once, never holding
// up the close). Waits are for signals, with generous upper bounds.
#include "platform/fake/FakeAccountDatabase.h"
#include "platform/ui/qt/QtSpeechService.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>

#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using hc::ui::QtSpeechService;
using hc::ui::SpeechdAddress;
using hc::ui::SpeechDispatcherStarter;
using State = QtSpeechService::State;

// Under AddressSanitizer: libspeechd reads the daemon's voice list (about 13000 lines for
// espeak-ng) with strstr in a loop, which the sanitizer's strstr check (a strlen of the rest of
// the list on every call) makes take minutes. Plain strstr there; this file calls none itself.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}

namespace {

constexpr int kEngineTimeoutMs = 120000;
constexpr int kFailureTimeoutMs = 60000;
constexpr int kDaemonStopTimeoutMs = 30000;

// Sets environment variables (a null value unsets) and puts the old values back when it ends.
class EnvironmentScope
{
public:
    void set(const char* name, const std::optional<QByteArray>& value)
    {
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentScope()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(content) == content.size();
}

// The state letter of a task in its stat file ("R", "S", "T", "Z", ...); 0 when it cannot be read.
char taskState(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() ? 0 : line.at(close + 2);
}

// Running: present in /proc and not a zombie (this machine's init may reap late).
bool isRunning(qint64 pid)
{
    const char state = taskState(QStringLiteral("/proc/%1/stat").arg(pid));
    return state != 0 && state != 'Z' && state != 'X';
}

// Every thread of the process stopped (by SIGSTOP).
bool isStopped(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return !ids.isEmpty() && std::all_of(ids.cbegin(), ids.cend(), [&tasks](const QString& id) {
        return taskState(tasks + QLatin1Char('/') + id + QStringLiteral("/stat")) == 'T';
    });
}

QByteArray processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

QString tail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no %1)").arg(path);
    QStringList all;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.contains("LINE here"))
            all.append(QString::fromUtf8(line));
    return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
}

// A speech-dispatcher as the engine sees it, far enough for the engine to start and speak:
// answers the questions the engine asks when it connects, and holds back its answer to "speak"
// while told to (a daemon that stops answering), which is what a call into the engine then waits
// for. A message it queues begins and never ends, as on a machine without an audio output.
// Commands starting with silentAt (when not empty) get no answer at all; the lines it gets, and
// "BEGIN" once a message began, are appended to the file at logPath when given. It answers on a
// thread of its own, as a daemon is a process of its own: the service's close may hold up this
// thread while the engine waits for an answer.
class SsipResponder
{
public:
    explicit SsipResponder(QByteArray silentAt = QByteArray(), QString logPath = QString())
        : m_silentAt(std::move(silentAt)), m_log(std::move(logPath))
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~SsipResponder()
    {
        run([this] {
            delete m_server;
            m_server = nullptr;
        });
        m_thread.quit();
        m_thread.wait();
    }

    bool listen(const QString& path)
    {
        bool ok = false;
        run([this, &path, &ok] {
            m_server = new QLocalServer;
            QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] {
                while (QLocalSocket* socket = m_server->nextPendingConnection())
                    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                     [this, socket] { read(socket); });
            });
            ok = m_server->listen(path);
        });
        return ok;
    }

    // Closes the server and every connection, as a daemon's end does.
    void drop()
    {
        run([this] {
            delete m_server; // its connections are its children
            m_server = nullptr;
            m_receiving = m_held = nullptr;
        });
    }

    bool holdingSpeak() const { return m_holding.load(); }
    bool engineConnected() const { return m_engineConnected.load(); }
    void holdSpeak(bool hold) { m_hold.store(hold); }
    void releaseSpeak()
    {
        run([this] {
            if (m_held)
                reply(m_held, "230 OK RECEIVING DATA");
            m_held = nullptr;
            m_holding.store(false);
        });
    }

private:
    template <class Call> void run(Call call)
    {
        QMetaObject::invokeMethod(&m_context, std::move(call), Qt::BlockingQueuedConnection);
    }

    void record(const QByteArray& line)
    {
        if (m_log.isEmpty())
            return;
        QFile file(m_log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line + '\n');
    }

    void read(QLocalSocket* socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (socket == m_receiving) {
                if (line == ".") {
                    m_receiving = nullptr;
                    reply(socket, "225-1\r\n225 OK MESSAGE QUEUED");
                    reply(socket, "701-1\r\n701-1\r\n701 BEGIN");
                    record("BEGIN");
                }
                continue;
            }
            record(line);
            if (!m_silentAt.isEmpty() && line.startsWith(m_silentAt))
                continue;
            if (line.startsWith("SET SELF CLIENT_NAME")) {
                m_engineConnected.store(true);
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 [this] { m_engineConnected.store(false); });
            }
            if (line == "speak") {
                if (m_hold.load()) {
                    m_held = socket;
                    m_holding.store(true);
                } else {
                    reply(socket, "230 OK RECEIVING DATA");
                }
                m_receiving = socket;
                continue;
            }
            reply(socket, answer(line));
        }
    }

    static QByteArray answer(const QByteArray& line)
    {
        static const std::pair<const char*, const char*> kAnswers[] = {
            {"SET SELF CLIENT_NAME", "208 OK CLIENT NAME SET"},
            {"SET SELF NOTIFICATION", "220 OK NOTIFICATION SET"},
            {"SET SELF OUTPUT_MODULE", "216 OK OUTPUT MODULE SET"},
            {"SET SELF LANGUAGE", "201 OK LANGUAGE SET"},
            {"SET SELF SYNTHESIS_VOICE", "209 OK VOICE SET"},
            {"SET SELF RATE", "203 OK RATE SET"},
            {"SET SELF PITCH", "204 OK PITCH SET"},
            {"SET SELF PRIORITY", "202 OK PRIORITY SET"},
            {"LIST OUTPUT_MODULES", "250-espeak-ng\r\n250 OK MODULE LIST SENT"},
            // A language QLocale does not know stands for the C locale, which the engine falls back on.
            {"LIST SYNTHESIS_VOICES", "249-Bishnupriya Manipuri\tbpy\tnone\r\n249-Korean\tko\tnone\r\n"
                                      "249 OK VOICE LIST SENT"},
            {"GET OUTPUT_MODULE", "251-espeak-ng\r\n251 OK GET RETURNED"},
            {"GET ", "251-0\r\n251 OK GET RETURNED"},
            {"CANCEL", "213 OK CANCELED"},
            {"QUIT", "231 HAPPY HACKING"},
        };
        for (const auto& [command, answer] : kAnswers)
            if (line.startsWith(command))
                return answer;
        return "200 OK";
    }

    static void reply(QLocalSocket* socket, const QByteArray& text) { socket->write(text + "\r\n"); }

    const QByteArray m_silentAt;
    const QString m_log;
    QThread m_thread;
    QObject m_context; // lives on m_thread
    QLocalServer* m_server = nullptr;
    QLocalSocket* m_receiving = nullptr;
    QLocalSocket* m_held = nullptr;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_engineConnected{false};
};

// The test's own executable runs as the speech-dispatcher the service starts when its
// environment names the socket to serve: a process of its own, so that the service's ending it
// closes the engine's connection as a real daemon's end does. It writes its process id to the
// record file once it listens, and answers as SsipResponder (kFakeDaemonSilentAt, kFakeDaemonLog).
constexpr const char* kFakeDaemonSocket = "HC_TEST_FAKE_SPEECHD_SOCKET";
constexpr const char* kFakeDaemonRecord = "HC_TEST_FAKE_SPEECHD_RECORD";
constexpr const char* kFakeDaemonSilentAt = "HC_TEST_FAKE_SPEECHD_SILENT_AT";
constexpr const char* kFakeDaemonLog = "HC_TEST_FAKE_SPEECHD_LOG";

[[noreturn]] void runFakeDaemon()
{
    int argc = 1;
    char name[] = "fake-speechd";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SsipResponder responder(qgetenv(kFakeDaemonSilentAt), qEnvironmentVariable(kFakeDaemonLog));
    if (!responder.listen(qEnvironmentVariable(kFakeDaemonSocket)))
        ::_exit(3);
    const QString record = qEnvironmentVariable(kFakeDaemonRecord);
    if (!writeFile(record + QStringLiteral(".part"), QByteArray::number(qint64(::getpid()))) ||
        !QFile::rename(record + QStringLiteral(".part"), record))
        ::_exit(4);
    app.exec();
    ::_exit(0);
}

// How many threads of this process are named name (a thread's name is inherited by the threads
// it starts).
int threadsNamed(const QByteArray& name)
{
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

} // namespace

class TestQtSpeech : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(kFakeDaemonSocket))
            runFakeDaemon();
    }

private Q_SLOTS:
    void initTestCase();
    void address_data();
    void address();
    void speaksKoreanThroughTheRealEngine();
    void saysOnceWhyItCannotStart_data();
    void saysOnceWhyItCannotStart();
    void closesWithoutWaitingForADaemonThatDoesNotAnswer();
    void startsTheDaemonToEndWithTheApp_data();
    void startsTheDaemonToEndWithTheApp();
    void leavesAloneADaemonThatEndedByItself();
    void closesWithinItsBoundWhateverTheDaemonDoes_data();
    void closesWithinItsBoundWhateverTheDaemonDoes();
    void socketProblem_data();
    void socketProblem();
    void usesOnlyASocketOfTheUsersOwn_data();
    void usesOnlyASocketOfTheUsersOwn();
    void cleanup();

private:
    // The folder of the user whose daemon the service started; cleanup() stops that daemon,
    // then removes the folder.
    std::unique_ptr<QTemporaryDir> m_user;
};

void TestQtSpeech::initTestCase()
{
    QVERIFY2(QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")),
             "the speechd engine is missing: run scripts/setup-deps.sh");
}

void TestQtSpeech::address_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target"); // socket path, or host:port
    QTest::addColumn<bool>("perUser");

    const int unix = int(SpeechdAddress::Kind::UnixSocket);
    const int inet = int(SpeechdAddress::Kind::InetSocket);
    const int invalid = int(SpeechdAddress::Kind::Invalid);
    QTest::newRow("runtime dir") << QStringList{"XDG_RUNTIME_DIR=/run/user/1000", "HOME=/home/a"} << unix
                                 << "/run/user/1000/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("no runtime dir: cache dir")
        << QStringList{"XDG_CACHE_HOME=/var/cache/a", "HOME=/home/a"} << unix
        << "/var/cache/a/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("no runtime or cache dir: home")
        << QStringList{"HOME=/home/a"} << unix << "/home/a/.cache/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("empty runtime dir") << QStringList{"XDG_RUNTIME_DIR=", "HOME=/home/a"} << unix
                                       << "/home/a/.cache/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("unix_socket without a path")
        << QStringList{"SPEECHD_ADDRESS=unix_socket", "XDG_RUNTIME_DIR=/r"} << unix
        << "/r/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("unix_socket at the per-user path")
        << QStringList{"SPEECHD_ADDRESS=unix_socket:/r/speech-dispatcher/speechd.sock", "XDG_RUNTIME_DIR=/r"}
        << unix << "/r/speech-dispatcher/speechd.sock" << true;
    QTest::newRow("unix_socket elsewhere")
        << QStringList{"SPEECHD_ADDRESS=unix_socket:/tmp/other.sock", "XDG_RUNTIME_DIR=/r"} << unix
        << "/tmp/other.sock" << false;
    QTest::newRow("inet_socket defaults")
        << QStringList{"SPEECHD_ADDRESS=inet_socket"} << inet << "127.0.0.1:6560" << false;
    QTest::newRow("inet_socket host and port") << QStringList{"SPEECHD_ADDRESS=inet_socket:speech.local:7000"}
                                               << inet << "speech.local:7000" << false;
    QTest::newRow("inet_socket bad port")
        << QStringList{"SPEECHD_ADDRESS=inet_socket:h:99999"} << invalid << "" << false;
    QTest::newRow("inet_socket port not a number")
        << QStringList{"SPEECHD_ADDRESS=inet_socket:h:port"} << invalid << "" << false;
    QTest::newRow("unknown method") << QStringList{"SPEECHD_ADDRESS=pipe:/tmp/x"} << invalid << "" << false;
}

void TestQtSpeech::address()
{
    QFETCH(QStringList, environment);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(bool, perUser);

    QProcessEnvironment env;
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const SpeechdAddress a = SpeechdAddress::fromEnvironment(env);
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(a.perUser, perUser);
    if (a.kind == SpeechdAddress::Kind::UnixSocket)
        QCOMPARE(a.socketPath, target);
    else if (a.kind == SpeechdAddress::Kind::InetSocket)
        QCOMPARE(QStringLiteral("%1:%2").arg(a.host).arg(a.port), target);
    else
        QVERIFY(!a.invalidReason.isEmpty());
}

void TestQtSpeech::speaksKoreanThroughTheRealEngine()
{
    m_user = std::make_unique<QTemporaryDir>();
    const QTemporaryDir& root = *m_user;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The user's own daemon configuration: espeak-ng only, audio through libao, which the
    // home folder's .libao sends to its null driver; the daemon ends itself when idle.
    QVERIFY(writeFile(root.filePath(QStringLiteral("config/speech-dispatcher/speechd.conf")),
                      "AudioOutputMethod \"libao\"\n"
                      "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                      "DefaultModule espeak-ng\n"
                      "LanguageDefaultModule \"ko\" \"espeak-ng\"\n"
                      "Timeout 30\n"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("config/speech-dispatcher/modules/espeak-ng.conf")), ""));
    QVERIFY(writeFile(root.filePath(QStringLiteral("home/.libao")), "default_driver=null\n"));

    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    env.set("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    env.set("SPEECHD_ADDRESS", std::nullopt);
    const QString daemonDir = runtime + QStringLiteral("/speech-dispatcher");

    qint64 pid = 0;
    {
        // Limits far above what starting takes, even on a loaded machine.
        SpeechDispatcherStarter::Options daemon;
        daemon.answerTimeout = std::chrono::milliseconds(kEngineTimeoutMs / 2);
        daemon.startTimeout = std::chrono::milliseconds(kEngineTimeoutMs / 2);
        QtSpeechService service(daemon);
        QSignalSpy states(&service, &QtSpeechService::stateChanged);
        QSignalSpy unavailable(&service, &QtSpeechService::unavailable);
        const auto seen = [&states] {
            QList<State> list;
            for (const QList<QVariant>& args : states)
                list.append(args.at(0).value<State>());
            return list;
        };
        const auto spokeAndReturned = [&seen] {
            const QList<State> list = seen();
            const qsizetype speaking = list.indexOf(State::Speaking);
            return speaking >= 0 && list.indexOf(State::Ready, speaking) > speaking;
        };

        hc::ui::Utterance utterance; // ko-KR, rate 0.5, pitch 0.9: as the guidance speaks
        utterance.text = QStringLiteral("방문 서비스를 시작합니다. 잠시만 기다려 주십시오.");
        service.stopSpeaking();
        service.speak(utterance);

        const bool settled =
            QTest::qWaitFor([&] { return spokeAndReturned() || !unavailable.isEmpty(); }, kEngineTimeoutMs);
        QVERIFY2(unavailable.isEmpty(),
                 qPrintable(unavailable.value(0).value(0).toString() + QStringLiteral("\ndaemon log:\n") +
                            tail(daemonDir + QStringLiteral("/log/speech-dispatcher.log"), 15)));
        QVERIFY2(settled && spokeAndReturned(),
                 qPrintable(QStringLiteral("states seen: %1\ndaemon log:\n%2")
                                .arg(QDebug::toString(seen()),
                                     tail(daemonDir + QStringLiteral("/log/speech-dispatcher.log"), 15))));
        QCOMPARE(seen().first(), State::Starting);

        // The service started a daemon for the user's socket: it runs while the service does.
        QFile pidFile(daemonDir + QStringLiteral("/pid/speech-dispatcher.pid"));
        QVERIFY2(pidFile.open(QIODevice::ReadOnly), qPrintable(pidFile.fileName()));
        pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(isRunning(pid));
        QCOMPARE(processName(pid), QByteArray("speech-dispatch"));
    }
    // ... and ends with it: nothing of this run is left to answer (or not) the next one.
    QVERIFY(!isRunning(pid));
}

void TestQtSpeech::saysOnceWhyItCannotStart_data()
{
    QTest::addColumn<QString>("program");        // with a "/": under the temporary folder
    QTest::addColumn<QByteArray>("script");      // the program, written by the test when given
    QTest::addColumn<QString>("speechdAddress"); // relative to the temporary folder
    QTest::addColumn<bool>("silentDaemon");
    QTest::addColumn<QString>("reason"); // a pattern

    QTest::newRow("program missing") << "missing/speech-dispatcher" << QByteArray() << QString() << false
                                     << "missing/speech-dispatcher could not be run";
    QTest::newRow("program refuses")
        << "refusing/speech-dispatcher"
        << QByteArray("#!/bin/sh\necho starting\necho 'Autospawn requested but disabled in "
                      "configuration' >&2\nexit 1\n")
        << QString() << false
        << "refusing/speech-dispatcher did not start \\(exit code 1\\): Autospawn requested but disabled";
    QTest::newRow("address set elsewhere")
        << "speech-dispatcher" << QByteArray() << "elsewhere.sock" << false
        << "nothing answers at unix_socket:.*elsewhere.sock.*SPEECHD_ADDRESS";
    QTest::newRow("daemon does not answer") << "speech-dispatcher" << QByteArray() << QString() << true
                                            << "speech-dispatcher at unix_socket:.* does not answer";
}

void TestQtSpeech::saysOnceWhyItCannotStart()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, script);
    QFETCH(QString, speechdAddress);
    QFETCH(bool, silentDaemon);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher")));
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    env.set("SPEECHD_ADDRESS",
            speechdAddress.isEmpty()
                ? std::nullopt
                : std::optional(("unix_socket:" + root.filePath(speechdAddress)).toLocal8Bit()));

    SpeechDispatcherStarter::Options daemon;
    daemon.program = program.contains(QLatin1Char('/')) ? root.filePath(program) : program;
    // Short only where the daemon never answers; elsewhere the answer (or refusal) comes at once.
    daemon.answerTimeout = std::chrono::milliseconds(silentDaemon ? 500 : kFailureTimeoutMs);
    if (!script.isEmpty()) {
        QVERIFY(writeFile(daemon.program, script));
        QVERIFY(QFile::setPermissions(daemon.program, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Accepts connections and never answers: a daemon that hangs.
    QLocalServer silent;
    if (silentDaemon)
        QVERIFY(silent.listen(runtime + QStringLiteral("/speech-dispatcher/speechd.sock")));

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^speech: .*") + reason +
                                                       QStringLiteral(".* - spoken guidance stays silent$")));
    QtSpeechService service(daemon);
    QSignalSpy states(&service, &QtSpeechService::stateChanged);
    QSignalSpy unavailable(&service, &QtSpeechService::unavailable);
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service.speak(utterance);
    service.stopSpeaking();
    service.speak(utterance);

    QVERIFY(unavailable.wait(kFailureTimeoutMs));
    QCOMPARE(unavailable.size(), 1);
    QVERIFY2(QRegularExpression(reason).match(unavailable.at(0).at(0).toString()).hasMatch(),
             qPrintable(unavailable.at(0).at(0).toString()));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).value<State>(), State::Starting);
    QCOMPARE(states.at(1).at(0).value<State>(), State::Unavailable);
}

void TestQtSpeech::closesWithoutWaitingForADaemonThatDoesNotAnswer()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher")));
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    env.set("SPEECHD_ADDRESS", std::nullopt);
    QLocalServer silent;
    QVERIFY(silent.listen(runtime + QStringLiteral("/speech-dispatcher/speechd.sock")));
    QSignalSpy asked(&silent, &QLocalServer::newConnection);

    // Far beyond this test's time limit: had the close waited for the answer, the test would
    // be cut off.
    SpeechDispatcherStarter::Options daemon;
    daemon.answerTimeout = std::chrono::hours(1);
    auto service = std::make_unique<QtSpeechService>(daemon);
    QSignalSpy unavailable(service.get(), &QtSpeechService::unavailable);
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service->speak(utterance);
    QVERIFY(asked.wait(kFailureTimeoutMs));

    service.reset();
    QVERIFY(unavailable.isEmpty());
}

// A daemon that ignores TERM (as one stuck on an audio output does) and never makes its socket,
// with a child of its own: started in the foreground with an idle timeout for the user's
// socket, and ended with its child, whether the service ends while it starts or it does not
// answer in time.
void TestQtSpeech::startsTheDaemonToEndWithTheApp_data()
{
    QTest::addColumn<bool>("serviceEnds"); // else: the start times out
    QTest::newRow("the service ends while the daemon starts") << true;
    QTest::newRow("the daemon does not answer in time") << false;
}

void TestQtSpeech::startsTheDaemonToEndWithTheApp()
{
    QFETCH(bool, serviceEnds);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    env.set("SPEECHD_ADDRESS", std::nullopt);

    SpeechDispatcherStarter::Options daemon;
    daemon.program = root.filePath(QStringLiteral("bin/speech-dispatcher"));
    daemon.idleTimeout = std::chrono::seconds(7);
    daemon.startTimeout = std::chrono::milliseconds(serviceEnds ? kFailureTimeoutMs * 10 : 300);
    const QString record = root.filePath(QStringLiteral("started"));
    QVERIFY(writeFile(daemon.program, "#!/bin/sh\ntrap '' TERM\nsleep 600 &\n"
                                      "{ echo \"$$ $!\"; printf '%s\\n' \"$@\"; } > " +
                                          record.toLocal8Bit() + ".part\nmv " + record.toLocal8Bit() +
                                          ".part " + record.toLocal8Bit() + "\nwait\nwait\n"));
    QVERIFY(QFile::setPermissions(daemon.program, QFile::ReadOwner | QFile::ExeOwner));

    if (!serviceEnds)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("did not start within 300 ms")));
    auto service = std::make_unique<QtSpeechService>(daemon);
    QSignalSpy unavailable(service.get(), &QtSpeechService::unavailable);
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service->speak(utterance);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, kFailureTimeoutMs));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList pids = lines.takeFirst().split(QLatin1Char(' '));
    QCOMPARE(lines, (QStringList{"--run-single", "--timeout", "7", "--communication-method", "unix_socket",
                                 "--socket-path", runtime + "/speech-dispatcher/speechd.sock"}));
    const qint64 shell = pids.value(0).toLongLong();
    const qint64 child = pids.value(1).toLongLong();
    QVERIFY(shell > 1 && child > 1);

    if (serviceEnds) {
        QVERIFY(isRunning(shell) && isRunning(child));
        service.reset();
    } else {
        QVERIFY(unavailable.wait(kFailureTimeoutMs));
    }
    QVERIFY(QTest::qWaitFor([&] { return !isRunning(shell) && !isRunning(child); }, kDaemonStopTimeoutMs));
}

// The daemon the service started answers, the engine is made, and then the daemon ends without
// the app's doing, leaving a process of its group behind; its number may be anyone's from then
// on. An engine call that hangs at the close must not make the service signal that number: the
// group's last process runs on.
void TestQtSpeech::leavesAloneADaemonThatEndedByItself()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    const QString socketPath = runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher")));
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // The user's socket, named: the engine's client library keeps the runtime folder it saw first
    // (an earlier test's) for the rest of the process.
    env.set("SPEECHD_ADDRESS", "unix_socket:" + socketPath.toLocal8Bit());

    SpeechDispatcherStarter::Options daemon;
    daemon.program = root.filePath(QStringLiteral("bin/speech-dispatcher"));
    daemon.answerTimeout = std::chrono::milliseconds(kFailureTimeoutMs);
    daemon.startTimeout = std::chrono::milliseconds(kFailureTimeoutMs);
    const QString record = root.filePath(QStringLiteral("started"));
    QVERIFY(writeFile(daemon.program, "#!/bin/sh\nsleep 600 &\necho \"$$ $!\" > " + record.toLocal8Bit() +
                                          ".part\nmv " + record.toLocal8Bit() + ".part " +
                                          record.toLocal8Bit() + "\nwait\n"));
    QVERIFY(QFile::setPermissions(daemon.program, QFile::ReadOwner | QFile::ExeOwner));

    auto service = std::make_unique<QtSpeechService>(daemon);
    QSignalSpy states(service.get(), &QtSpeechService::stateChanged);
    QSignalSpy unavailable(service.get(), &QtSpeechService::unavailable);
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service->speak(utterance);
    service->stopSpeaking(); // the engine is made, and says nothing yet
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, kFailureTimeoutMs));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = file.readAll().trimmed().split(' ');
    const qint64 shell = pids.value(0).toLongLong();
    const qint64 left = pids.value(1).toLongLong();
    QVERIFY(shell > 1 && left > 1);
    const auto endLeft = qScopeGuard([left] { ::kill(pid_t(left), SIGKILL); });

    // The daemon answers at the user's socket once it runs.
    SsipResponder responder;
    QVERIFY(responder.listen(socketPath));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !unavailable.isEmpty() ||
                   (!states.isEmpty() && states.last().at(0).value<State>() == State::Ready);
        },
        kFailureTimeoutMs));
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));

    // The daemon ends; the service reaps it (it is gone from the process table).
    ::kill(pid_t(shell), SIGKILL);
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(shell)); },
                            kFailureTimeoutMs));

    // The engine's next call waits for an answer that does not come, and the service closes.
    responder.holdSpeak(true);
    service->speak(utterance);
    QVERIFY(QTest::qWaitFor([&] { return responder.holdingSpeak(); }, kFailureTimeoutMs));
    QTest::ignoreMessage(QtWarningMsg, "speech: the engine does not answer; not waiting for it");
    service.reset();

    // The call returns, and the engine closes; by then the close has done all it does.
    responder.releaseSpeak();
    QVERIFY(QTest::qWaitFor([&] { return !responder.engineConnected(); }, kFailureTimeoutMs));
    QVERIFY(isRunning(left));
}

// The daemon stops answering while the engine speaks (a message that began and never ends, as
// without an audio output), or while it starts, or only at the close (closing the engine cancels
// what is spoken): destroying the service returns past its bound without the engine. A daemon
// the service started is killed, which ends the engine's call, and its thread ends; one that is
// someone else's is not signalled, and the thread, left running, ends once its call returns.
void TestQtSpeech::closesWithinItsBoundWhateverTheDaemonDoes_data()
{
    QTest::addColumn<bool>("startedHere");
    QTest::addColumn<QByteArray>("silentAt"); // the first command the daemon does not answer
    // In the daemon's log before the daemon stops or the close; "BEGIN": the engine speaks too.
    QTest::addColumn<QByteArray>("waitFor");
    QTest::addColumn<bool>("stopDaemon");   // SIGSTOP once waitFor is seen
    QTest::addColumn<bool>("stopSpeaking"); // then, before the close: the engine cancels

    QTest::newRow("started here, stopped while speaking")
        << true << QByteArray() << QByteArray("BEGIN") << true << false;
    QTest::newRow("started here, silent once the engine starts")
        << true << QByteArray("SET SELF CLIENT_NAME") << QByteArray("SET SELF CLIENT_NAME") << false << false;
    QTest::newRow("started here, silent at the close")
        << true << QByteArray("CANCEL") << QByteArray("BEGIN") << false << false;
    QTest::newRow("started here, silent at a stop before the close")
        << true << QByteArray("CANCEL") << QByteArray("BEGIN") << false << true;
    QTest::newRow("someone else's, silent at the close")
        << false << QByteArray("CANCEL") << QByteArray("BEGIN") << false << false;
}

void TestQtSpeech::closesWithinItsBoundWhateverTheDaemonDoes()
{
    QFETCH(bool, startedHere);
    QFETCH(QByteArray, silentAt);
    QFETCH(QByteArray, waitFor);
    QFETCH(bool, stopDaemon);
    QFETCH(bool, stopSpeaking);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    const QString socketPath = runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher")));
    const QString record = root.filePath(QStringLiteral("started"));
    const QString log = root.filePath(QStringLiteral("daemon.log"));
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // Named: the engine's client library keeps the runtime folder it saw first.
    env.set("SPEECHD_ADDRESS", "unix_socket:" + socketPath.toLocal8Bit());
    std::unique_ptr<SsipResponder> elsewhere;
    if (startedHere) {
        env.set(kFakeDaemonSocket, socketPath.toLocal8Bit());
        env.set(kFakeDaemonRecord, record.toLocal8Bit());
        env.set(kFakeDaemonSilentAt, silentAt);
        env.set(kFakeDaemonLog, log.toLocal8Bit());
    } else {
        elsewhere = std::make_unique<SsipResponder>(silentAt, log);
        QVERIFY(elsewhere->listen(socketPath));
    }
    const auto logHas = [&log](const QByteArray& line) {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(line);
    };
    const auto logStarts = [&log](const QByteArray& start) {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QByteArray& l) { return l.startsWith(start); });
    };

    SpeechDispatcherStarter::Options daemon;
    daemon.program = QCoreApplication::applicationFilePath();
    daemon.answerTimeout = std::chrono::milliseconds(kFailureTimeoutMs);
    daemon.startTimeout = std::chrono::milliseconds(kFailureTimeoutMs);
    const int threadsBefore = threadsNamed("speech");
    auto service = std::make_unique<QtSpeechService>(daemon, std::chrono::milliseconds(100));
    QSignalSpy unavailable(service.get(), &QtSpeechService::unavailable);
    QSignalSpy states(service.get(), &QtSpeechService::stateChanged);
    const auto speaking = [&states] {
        return std::any_of(states.cbegin(), states.cend(), [](const QList<QVariant>& args) {
            return args.at(0).value<State>() == State::Speaking;
        });
    };
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service->speak(utterance);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !unavailable.isEmpty() ||
                   (logStarts(waitFor) && (waitFor != QByteArrayLiteral("BEGIN") || speaking()));
        },
        kFailureTimeoutMs));
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));
    qint64 pid = 0;
    if (startedHere) {
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        pid = file.readAll().toLongLong();
        QVERIFY(pid > 1 && isRunning(pid));
    }
    const auto endDaemon = qScopeGuard([pid] {
        if (pid > 1 && isRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
    });
    if (stopDaemon) {
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QVERIFY(QTest::qWaitFor([pid] { return isStopped(pid); }, kFailureTimeoutMs));
    }
    if (stopSpeaking) {
        service->stopSpeaking();
        QVERIFY(QTest::qWaitFor([&] { return logHas("CANCEL ALL"); }, kFailureTimeoutMs));
    }

    QTest::ignoreMessage(QtWarningMsg, "speech: the engine does not answer; not waiting for it");
    service.reset();

    if (startedHere) {
        // Ended (and reaped), and the engine's thread with it.
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); },
                                kDaemonStopTimeoutMs));
    } else {
        // What closing the engine sends while it speaks.
        QVERIFY(QTest::qWaitFor([&] { return logHas("CANCEL ALL"); }, kFailureTimeoutMs));
        // Left waiting for its answer; the daemon's end ends the call, and then the thread.
        QVERIFY(threadsNamed("speech") > threadsBefore);
        elsewhere->drop();
    }
    QVERIFY(QTest::qWaitFor([&] { return threadsNamed("speech") == threadsBefore; }, kFailureTimeoutMs));
}

void TestQtSpeech::socketProblem_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<bool>("folderOwn");
    QTest::addColumn<uint>("folderGroup"); // 1000: the user's private group, 50: one that holds others
    QTest::addColumn<bool>("socketThere");
    QTest::addColumn<uint>("socketMode");
    QTest::addColumn<bool>("socketOwn");
    QTest::addColumn<QString>("problem"); // a pattern; empty: usable

    const uint dir = S_IFDIR | 0700;
    const uint sock = S_IFSOCK | 0755;
    QTest::newRow("the user's socket") << true << dir << true << 1000u << true << sock << true << QString();
    QTest::newRow("no socket yet") << true << dir << true << 1000u << false << 0u << false << QString();
    QTest::newRow("no folder yet") << false << 0u << false << 1000u << false << 0u << false << QString();
    QTest::newRow("another user's socket") << true << dir << true << 1000u << true << sock << false
                                           << "/r/sd/speechd.sock is not a socket of this user's";
    QTest::newRow("a link") << true << dir << true << 1000u << true << uint(S_IFLNK | 0777) << true
                            << "/r/sd/speechd.sock is not a socket of this user's";
    QTest::newRow("a file") << true << dir << true << 1000u << true << uint(S_IFREG | 0600) << true
                            << "/r/sd/speechd.sock is not a socket of this user's";
    QTest::newRow("a folder") << true << dir << true << 1000u << true << dir << true
                              << "/r/sd/speechd.sock is not a socket of this user's";
    QTest::newRow("another user's folder") << true << dir << false << 1000u << true << sock << true
                                           << "^/r/sd, the folder of speech-dispatcher's socket, is not";
    QTest::newRow("the folder is a link") << true << uint(S_IFLNK | 0777) << true << 1000u << false << 0u
                                          << false << "^/r/sd, the folder .* is not";
    // Whoever else may write the folder could put a socket of theirs in the user's socket's place.
    QTest::newRow("a 0775 folder of the user's private group")
        << true << uint(S_IFDIR | 0775) << true << 1000u << true << sock << true << QString();
    QTest::newRow("a 0775 folder of a group that holds others")
        << true << uint(S_IFDIR | 0775) << true << 50u << true << sock << true
        << "^/r/sd, the folder of speech-dispatcher's socket, is writable by its group staff \\(gid 50\\), "
           "which holds other users \\(mode 0775\\); speech-dispatcher is neither reached nor started there$";
    QTest::newRow("a 0777 folder") << true << uint(S_IFDIR | 0777) << true << 1000u << false << 0u << false
                                   << "^/r/sd, the folder .* is writable by group or others \\(mode 0777\\)";
    QTest::newRow("a sticky 1777 folder")
        << true << uint(S_IFDIR | 01777) << true << 1000u << true << sock << true << QString();
}

void TestQtSpeech::socketProblem()
{
    QFETCH(bool, folderThere);
    QFETCH(uint, folderMode);
    QFETCH(bool, folderOwn);
    QFETCH(uint, folderGroup);
    QFETCH(bool, socketThere);
    QFETCH(uint, socketMode);
    QFETCH(bool, socketOwn);
    QFETCH(QString, problem);

    const uid_t user = 1000;
    const uid_t other = 1001;
    const SpeechDispatcherStarter::PathStatus folder{folderThere, mode_t(folderMode),
                                                     folderOwn ? user : other, gid_t(folderGroup)};
    const SpeechDispatcherStarter::PathStatus socket{socketThere, mode_t(socketMode),
                                                     socketOwn ? user : other};
    hc::fake::FakeAccountDatabase accounts;
    accounts.addAccount("ana", user, 1000).addGroup("ana", 1000).addGroup("staff", 50, {"ana", "bo"});
    const QString said = SpeechDispatcherStarter::socketProblem(QStringLiteral("/r/sd/speechd.sock"), folder,
                                                                socket, user, accounts);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(QRegularExpression(problem).match(said).hasMatch(), qPrintable(said));
}

// What is at the user's socket path and is not the user's own socket is neither asked nor
// replaced by a daemon started there, and stays as it was.
void TestQtSpeech::usesOnlyASocketOfTheUsersOwn_data()
{
    QTest::addColumn<QString>("made"); // "file", "link" (to a socket), "folder link"
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file") << "file"
                            << "speech-dispatcher/speechd.sock is not a socket of this user's";
    QTest::newRow("a link to a socket") << "link"
                                        << "speech-dispatcher/speechd.sock is not a socket of this user's";
    QTest::newRow("the folder is a link")
        << "folder link"
        << "run/speech-dispatcher, the folder of speech-dispatcher's socket, is not";
}

void TestQtSpeech::usesOnlyASocketOfTheUsersOwn()
{
    QFETCH(QString, made);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString runtime = root.filePath(QStringLiteral("run"));
    const QString folder = runtime + QStringLiteral("/speech-dispatcher");
    const QString path = folder + QStringLiteral("/speechd.sock");
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // A daemon that answers, reached through a link.
    SsipResponder responder;
    QVERIFY(responder.listen(elsewhere + QStringLiteral("/speechd.sock")));
    if (made == QLatin1String("folder link")) {
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::link(elsewhere, folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        if (made == QLatin1String("file"))
            QVERIFY(writeFile(path, "kept"));
        else
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/speechd.sock"), path));
    }
    EnvironmentScope env;
    env.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    env.set("SPEECHD_ADDRESS", std::nullopt);

    SpeechDispatcherStarter::Options daemon;
    daemon.program = root.filePath(QStringLiteral("missing/speech-dispatcher"));
    daemon.answerTimeout = std::chrono::milliseconds(kFailureTimeoutMs);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^speech: .*") + reason +
                                                       QStringLiteral(".* - spoken guidance stays silent$")));
    QtSpeechService service(daemon);
    QSignalSpy unavailable(&service, &QtSpeechService::unavailable);
    hc::ui::Utterance utterance;
    utterance.text = QStringLiteral("시작중입니다.");
    service.speak(utterance);

    QVERIFY(unavailable.wait(kFailureTimeoutMs));
    QVERIFY2(QRegularExpression(reason).match(unavailable.at(0).at(0).toString()).hasMatch(),
             qPrintable(unavailable.at(0).at(0).toString()));
    if (made == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

void TestQtSpeech::cleanup()
{
    if (!m_user)
        return;
    const std::unique_ptr<QTemporaryDir> user = std::move(m_user);
    QFile pidFile(user->filePath(QStringLiteral("run/speech-dispatcher/pid/speech-dispatcher.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    if (pid <= 1 || !isRunning(pid) || processName(pid) != "speech-dispatch")
        return;
    ::kill(pid_t(pid), SIGTERM);
    if (!QTest::qWaitFor([pid] { return !isRunning(pid); }, kDaemonStopTimeoutMs)) {
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(QTest::qWaitFor([pid] { return !isRunning(pid); }, kDaemonStopTimeoutMs),
                 "the test's speech-dispatcher did not stop");
    }
}

QTEST_GUILESS_MAIN(TestQtSpeech)
#include "tst_qt_speech.moc"
