#pragma once
// Spoken guidance for tests: records "stop" and "speak <language> <rate> <pitch>: <text>" lines.
#include "platform/ui/SpeechService.h"

#include <QStringList>

namespace hc::ui {

class FakeSpeechService : public SpeechService
{
public:
    void stopSpeaking() override { calls.append(QStringLiteral("stop")); }
    void speak(const Utterance& u) override
    {
        calls.append(QStringLiteral("speak %1 %2 %3: %4")
                         .arg(u.language)
                         .arg(u.rate, 0, 'f', 1)
                         .arg(u.pitchMultiplier, 0, 'f', 1)
                         .arg(u.text));
    }
    QStringList calls;
};

} // namespace hc::ui
