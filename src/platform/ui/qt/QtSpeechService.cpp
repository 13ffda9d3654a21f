#include "platform/ui/qt/QtSpeechService.h"

#include "platform/Log.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace hc::ui {

namespace {
constexpr auto kEngineName = "speechd";
// How often a close past its first bound looks whether the worker is in an engine call.
constexpr std::chrono::milliseconds kCloseCheckInterval{10};

QtSpeechService::State fromEngine(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Ready:
        return QtSpeechService::State::Ready;
    case QTextToSpeech::Speaking:
    case QTextToSpeech::Paused:
        return QtSpeechService::State::Speaking;
    case QTextToSpeech::Error:
        break;
    }
    return QtSpeechService::State::Error;
}
} // namespace

// Shared by the service and its worker, so that the service can read them while the worker is
// being deleted on its own thread.
struct SpeechWorkerFlags
{
    std::atomic<bool> closing{false};
    // Guards the two below. The worker takes it to enter and to leave an engine call; the service
    // holds it while it reads them and signals the daemon. Inside an engine call the worker runs
    // no event loop and no starter, so it cannot reap its daemon, and it cannot leave the call
    // while the service holds the lock: the daemon's number is still its own.
    std::mutex mutex;
    bool inEngineCall = false;
    qint64 daemonPid = 0; // the daemon the worker's starter runs and has not reaped, 0 when none
};

class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    SpeechWorker(SpeechDispatcherStarter::Options daemon, QProcessEnvironment environment,
                 std::shared_ptr<SpeechWorkerFlags> flags)
        : m_daemon(std::move(daemon)), m_environment(std::move(environment)), m_flags(std::move(flags))
    {
    }

    void stop()
    {
        m_pending.reset();
        if (m_tts)
            engineCall([this] { m_tts->stop(); });
    }

    void speak(const Utterance& utterance)
    {
        if (utterance.text.isEmpty() || m_flags->closing.load())
            return;
        switch (m_phase) {
        case Phase::NotStarted:
            m_pending = utterance;
            start();
            return;
        case Phase::Starting:
            m_pending = utterance;
            return;
        case Phase::Running:
            say(utterance);
            return;
        case Phase::Unavailable:
            return;
        }
    }

    // The service's close: deletes the engine, then the starter (which ends a daemon it started:
    // TERM, then KILL), then ends the thread. Deleting the engine talks to the daemon (it cancels
    // what is being spoken) and may wait for its answer for good, so it is an engine call: the
    // service, seeing it hang, kills a daemon started here, which makes it return. The daemon's
    // id stays known until the starter has ended it.
    void close()
    {
        m_pending.reset();
        m_phase = Phase::Unavailable;
        if (m_tts) {
            setInEngineCall(true);
            m_tts.reset();
            setInEngineCall(false);
        }
        delete m_starter.data();
        QThread::currentThread()->quit();
    }

Q_SIGNALS:
    void stateChanged(hc::ui::QtSpeechService::State state);
    void unavailable(const QString& reason);

private:
    enum class Phase { NotStarted, Starting, Running, Unavailable };

    // Runs a call into the engine unless the service is closing (the close would only wait for
    // it). The service reads inEngineCall after setting closing: it either sees the call running,
    // or the call sees closing and does not start.
    template <class Call> void engineCall(Call&& call)
    {
        setInEngineCall(true);
        if (!m_flags->closing.load())
            call();
        setInEngineCall(false);
    }

    void setInEngineCall(bool in)
    {
        const std::lock_guard lock(m_flags->mutex);
        m_flags->inEngineCall = in;
    }

    void setDaemonPid(qint64 pid)
    {
        const std::lock_guard lock(m_flags->mutex);
        m_flags->daemonPid = pid;
    }

    void start()
    {
        m_phase = Phase::Starting;
        Q_EMIT stateChanged(QtSpeechService::State::Starting);
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.contains(QLatin1String(kEngineName))) {
            // Kept for the worker's life: a daemon it started serves until the worker ends.
            auto* starter = new SpeechDispatcherStarter(m_daemon, this);
            m_starter = starter;
            connect(starter, &SpeechDispatcherStarter::daemonStarted, this,
                    [this](qint64 pid) { setDaemonPid(pid); });
            connect(starter, &SpeechDispatcherStarter::daemonEnded, this, [this] { setDaemonPid(0); });
            connect(starter, &SpeechDispatcherStarter::ready, this, [this](bool startedHere) {
                if (startedHere)
                    qCInfo(lcPlatform).noquote()
                        << "speech: started speech-dispatcher for this run (it ends with the app)";
                makeEngine(QString::fromLatin1(kEngineName));
            });
            connect(starter, &SpeechDispatcherStarter::failed, this, [this, starter](const QString& reason) {
                starter->deleteLater();
                giveUp(reason);
            });
            starter->start(m_environment);
            return;
        }
        if (engines.isEmpty()) {
            giveUp(QStringLiteral("no speech engine is installed (qt6-speech-speechd-plugin "
                                  "provides one)"));
            return;
        }
        makeEngine(engines.first());
    }

    void makeEngine(const QString& engine)
    {
        engineCall([this, &engine] { m_tts = std::make_unique<QTextToSpeech>(engine); });
        if (!m_tts)
            return; // closing
        if (m_tts->state() == QTextToSpeech::Error) {
            const QString why = m_tts->errorString();
            m_tts.reset();
            giveUp(QStringLiteral("the speech engine \"%1\" failed to start%2")
                       .arg(engine, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            return;
        }
        m_phase = Phase::Running;
        connect(m_tts.get(), &QTextToSpeech::stateChanged, this,
                [this](QTextToSpeech::State state) { Q_EMIT stateChanged(fromEngine(state)); });
        connect(m_tts.get(), &QTextToSpeech::errorOccurred, this,
                [](QTextToSpeech::ErrorReason, const QString& message) {
                    qCInfo(lcPlatform).noquote() << "speech: the engine failed to speak:" << message;
                });
        Q_EMIT stateChanged(fromEngine(m_tts->state()));
        if (m_pending) {
            const Utterance utterance = *m_pending;
            m_pending.reset();
            say(utterance);
        }
    }

    void say(const Utterance& utterance)
    {
        engineCall([this, &utterance] {
            const QLocale locale(QString(utterance.language).replace(QLatin1Char('-'), QLatin1Char('_')));
            if (m_tts->locale() != locale)
                m_tts->setLocale(locale);
            m_tts->setRate(QtSpeechService::engineRate(utterance.rate));
            m_tts->setPitch(QtSpeechService::enginePitch(utterance.pitchMultiplier));
            m_tts->say(utterance.text);
        });
    }

    void giveUp(const QString& reason)
    {
        m_phase = Phase::Unavailable;
        m_pending.reset();
        qCInfo(lcPlatform).noquote() << "speech:" << reason << "- spoken guidance stays silent";
        Q_EMIT stateChanged(QtSpeechService::State::Unavailable);
        Q_EMIT unavailable(reason);
    }

    const SpeechDispatcherStarter::Options m_daemon;
    const QProcessEnvironment m_environment;
    const std::shared_ptr<SpeechWorkerFlags> m_flags;
    Phase m_phase = Phase::NotStarted;
    std::optional<Utterance> m_pending;
    std::unique_ptr<QTextToSpeech> m_tts;
    QPointer<SpeechDispatcherStarter> m_starter; // a child; null once failed and deleted
};

QtSpeechService::QtSpeechService() : QtSpeechService(SpeechDispatcherStarter::Options{}) {}

QtSpeechService::QtSpeechService(const SpeechDispatcherStarter::Options& daemon,
                                 std::chrono::milliseconds closeBound)
    : m_thread(new QThread), m_flags(std::make_shared<SpeechWorkerFlags>()), m_closeBound(closeBound)
{
    // The engine's client library reads the same environment when it connects.
    m_worker = new SpeechWorker(daemon, QProcessEnvironment::systemEnvironment(), m_flags);
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_worker, &SpeechWorker::stateChanged, this, &QtSpeechService::stateChanged);
    QObject::connect(m_worker, &SpeechWorker::unavailable, this, &QtSpeechService::unavailable);
    m_thread->start();
}

QtSpeechService::~QtSpeechService()
{
    m_flags->closing.store(true);
    SpeechWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::QueuedConnection);
    // wait() is true only once the thread is through its finish (the worker deleted), which
    // deleting the thread would otherwise wait for without bound.
    if (m_thread->wait(QDeadlineTimer(m_closeBound))) {
        delete m_thread;
        return;
    }
    qCWarning(lcPlatform) << "speech: the engine does not answer; not waiting for it";
    // A call into the engine (its close included) hangs on a daemon that stopped answering. When
    // a daemon started here runs, the worker gets the bound once more: the daemon is killed as
    // soon as the worker is seen in an engine call (the daemon is unreaped then, its number still
    // its own), which ends the call; the starter then only reaps it. A daemon the worker is
    // ending itself meanwhile (its id forgotten) is waited for to the same bound.
    const QDeadlineTimer deadline(m_closeBound);
    bool ours = false;
    bool settled = false; // killed here, or being ended by the worker: only waiting is left
    for (;;) {
        if (!settled) {
            const std::lock_guard lock(m_flags->mutex);
            if (m_flags->daemonPid > 0) {
                ours = true;
                if (m_flags->inEngineCall) {
                    SpeechDispatcherStarter::killDaemonGroup(m_flags->daemonPid);
                    settled = true;
                }
            } else if (ours) {
                settled = true;
            } else {
                break; // none of ours: nothing here can make the call return
            }
        }
        const QDeadlineTimer step = settled ? deadline
                                            : QDeadlineTimer(std::min<std::chrono::nanoseconds>(
                                                  kCloseCheckInterval, deadline.remainingTimeAsDuration()));
        if (m_thread->wait(step)) {
            delete m_thread;
            return;
        }
        if (deadline.hasExpired())
            break;
    }
    // The daemon is someone else's (or the worker is still ending ours): the thread is left
    // running, never waited for. It deletes itself should it finish while an event loop runs on
    // this thread; else it is left to the end of the process (see the header).
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->wait(0))
        delete m_thread; // finished meanwhile; its deleteLater, if posted, goes with it
}

void QtSpeechService::stopSpeaking()
{
    SpeechWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

void QtSpeechService::speak(const Utterance& utterance)
{
    SpeechWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, utterance] { worker->speak(utterance); }, Qt::QueuedConnection);
}

} // namespace hc::ui

#include "QtSpeechService.moc"
