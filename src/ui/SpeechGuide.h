#pragma once
// Spoken guidance in Korean: textToSpeech() speaks only while the app is active and the setting
// "NSUserDefaultsTTSEnableYN" is exactly "Y"; it always stops the current speech first, and the
// empty text only stops. Utterances: language "ko-KR", rate 0.5, pitch multiplier 0.9, through
// ui::Services::speech(). The application delegate owns one instance. Main thread only.
#include <QString>

namespace hc {

class AppDelegateInterface;

class SpeechGuide
{
public:
    // The delegate answers isActive(); it must outlive this object.
    explicit SpeechGuide(AppDelegateInterface& delegate) : m_delegate(delegate) {}

    void textToSpeech(const QString& text);
    // The synthesizer has been made (on the first call that got past the checks).
    bool hasSynthesizer() const { return m_synthesizerMade; }

private:
    AppDelegateInterface& m_delegate;
    bool m_synthesizerMade = false;
};

} // namespace hc
