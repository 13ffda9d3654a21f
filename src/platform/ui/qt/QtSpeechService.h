#pragma once
// Spoken guidance on QTextToSpeech: the speech-dispatcher engine when present (a Korean voice
// through espeak-ng), else the platform default; silent and harmless when no engine exists.
//
// The engine is made once, on first use, and lives on a thread of its own: connecting to the
// speech daemon can block for a long time (or for good, where none can start), and the screens
// must never wait for it. Calls are queued to that thread in order, so a stop always reaches the
// engine before the next utterance. Utterances map rate 0.5 to the engine's normal rate and the
// pitch multiplier 0.9 to -0.1.
#include "platform/ui/SpeechService.h"

#include <QtGlobal>

class QThread;

namespace hc::ui {

class SpeechWorker;

class QtSpeechService : public SpeechService
{
public:
    QtSpeechService();
    ~QtSpeechService() override;
    void stopSpeaking() override;
    void speak(const Utterance& utterance) override;

    // The mapping to QTextToSpeech's ranges (-1..1, 0 = normal).
    static double engineRate(double rate) { return qBound(-1.0, (rate - 0.5) * 2.0, 1.0); }
    static double enginePitch(double multiplier) { return qBound(-1.0, multiplier - 1.0, 1.0); }

private:
    QThread* m_thread = nullptr;
    SpeechWorker* m_worker = nullptr;
};

} // namespace hc::ui
