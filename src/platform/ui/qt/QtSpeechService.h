#pragma once
// Spoken guidance on QTextToSpeech: the speech-dispatcher engine ("speechd", a Korean voice
// through espeak-ng) when present, else the platform's first engine; silent where none can run.
//
// The engine is made on the first utterance, on a thread of its own, so that the screens never
// wait for it. Before the speechd engine connects, SpeechDispatcherStarter makes sure a daemon
// answers, and starts speech-dispatcher for this run when none runs; when that cannot be done, the
// service logs once why, emits unavailable(reason) once and stays silent for the rest of the
// process. Calls are queued to the thread in order, so a stop always reaches the engine before the
// next utterance; an utterance asked for while the daemon starts is spoken once it answers, unless
// a stop came after it.
//
// Destroying the service closes the engine, then ends a daemon it started (TERM, then KILL; a
// start in progress too), and never waits without bound, whatever the daemon does. Closing the
// engine cancels what it speaks and waits for the daemon's answer, for good once the daemon has
// stopped answering (stopped, or hung on an audio output), be the engine idle, speaking,
// starting or closing; so the service waits for the engine's thread at most closeBound. Past
// it, it logs "speech: the engine does not answer; not waiting for it" and, when it started the
// daemon, kills it as soon as the thread is in a call into the engine (which makes the call
// return), waiting at most closeBound more: destroying the service takes at most twice
// closeBound. A daemon it did not start is not signalled: the thread is then left as it is,
// never waited for and never deleted while it runs (deleting a QThread waits for it to finish).
// It is a detached thread that nothing waits for at the end of the process (neither
// QCoreApplication's teardown nor static destructors): the process's exit ends it. Should its
// call return while an event loop still runs on the service's thread, the thread finishes and
// deletes itself.
// A daemon that has ended (and been reaped) is never signalled again: its process id is
// forgotten when it ends.
// Utterances map rate 0.5 to the engine's normal rate and the pitch multiplier 0.9 to -0.1.
// Part of the speech module (SpeechModule.h), so that the app does not link QtTextToSpeech.
#include "platform/ui/SpeechService.h"
#include "platform/ui/qt/SpeechDispatcher.h"

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QThread;

namespace hc::ui {

class SpeechWorker;
struct SpeechWorkerFlags;

class QtSpeechService : public QObject, public SpeechService
{
    Q_OBJECT
public:
    enum class State {
        Idle,       // nothing spoken yet: no engine
        Starting,   // making the engine (and starting its daemon)
        Ready,      // the engine is idle
        Speaking,   // the engine is speaking
        Error,      // the engine failed on the last utterance
        Unavailable // no engine can run here (see unavailable()); final
    };
    Q_ENUM(State)

    // How long closing waits for the engine and the daemon before it stops waiting (see above).
    static constexpr std::chrono::milliseconds kCloseBound{2000};

    QtSpeechService();
    // daemon: the program and time limits for checking and starting speech-dispatcher.
    explicit QtSpeechService(const SpeechDispatcherStarter::Options& daemon,
                             std::chrono::milliseconds closeBound = kCloseBound);
    ~QtSpeechService() override;

    void stopSpeaking() override;
    void speak(const Utterance& utterance) override;

    // The mapping to QTextToSpeech's ranges (-1..1, 0 = normal).
    static double engineRate(double rate) { return qBound(-1.0, (rate - 0.5) * 2.0, 1.0); }
    static double enginePitch(double multiplier) { return qBound(-1.0, multiplier - 1.0, 1.0); }

Q_SIGNALS:
    // Both arrive on the thread that made the service, in the order they happened.
    void stateChanged(hc::ui::QtSpeechService::State state);
    void unavailable(const QString& reason);

private:
    QThread* m_thread = nullptr;
    SpeechWorker* m_worker = nullptr; // lives on m_thread; deleted there when it finishes
    std::shared_ptr<SpeechWorkerFlags> m_flags;
    const std::chrono::milliseconds m_closeBound;
};

} // namespace hc::ui
