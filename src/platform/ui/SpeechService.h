#pragma once
// Spoken guidance: stop at once, or speak one utterance (which the caller always stops first).
#include <QString>
#include <QStringList>

namespace hc::ui {

struct Utterance
{
    QString text;
    QString language = QStringLiteral("ko-KR");
    double rate = 0.5;            // 0..1, 0.5 = the voice's normal rate
    double pitchMultiplier = 0.9; // 0.5..2, 1 = the voice's normal pitch
};

class SpeechService
{
public:
    virtual ~SpeechService() = default;
    virtual void stopSpeaking() = 0;
    virtual void speak(const Utterance& utterance) = 0;
};

// Says nothing: where no speech engine exists.
class SilentSpeechService : public SpeechService
{
public:
    void stopSpeaking() override {}
    void speak(const Utterance&) override {}
};

} // namespace hc::ui
