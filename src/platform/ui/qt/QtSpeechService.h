#pragma once
// Spoken guidance on QTextToSpeech: the speech-dispatcher engine when present (a Korean voice
// through espeak-ng), else the platform default; silent and harmless when no engine exists. Made
// once; utterances map rate 0.5 to the engine's normal rate and pitch multiplier 0.9 to -0.1.
#include "platform/ui/SpeechService.h"

#include <memory>

class QTextToSpeech;

namespace hc::ui {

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
    std::unique_ptr<QTextToSpeech> m_tts;
};

} // namespace hc::ui
