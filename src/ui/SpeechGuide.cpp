/*
 * Gates speech on the delegate's activity and the TTS setting, then stops the shared speech
 * service before queuing a new utterance; a missing setting reads as empty and keeps it silent.
 */
#include "ui/SpeechGuide.h"

#include "model/Settings.h"
#include "platform/ui/Services.h"
#include "platform/ui/SpeechService.h"
#include "ui/AppDelegateInterface.h"

namespace hc {

void SpeechGuide::textToSpeech(const QString& text)
{
    if (!m_delegate.isActive())
        return;
    if (Settings::TTSEnableYN().value_or(QString()) != QStringLiteral("Y"))
        return;
    ui::SpeechService& speech = ui::Services::speech(); // made once, kept for the process
    // Set before the empty-text check, so an empty call that gets past the gates still counts.
    m_synthesizerMade = true;
    speech.stopSpeaking();
    if (text.isEmpty())
        return;
    ui::Utterance utterance;
    utterance.text = text;
    utterance.language = QStringLiteral("ko-KR");
    utterance.rate = 0.5;
    utterance.pitchMultiplier = 0.9;
    speech.speak(utterance);
}

} // namespace hc
