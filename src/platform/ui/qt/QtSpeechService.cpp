#include "platform/ui/qt/QtSpeechService.h"

#include "platform/Log.h"

#include <QTextToSpeech>

namespace hc::ui {

QtSpeechService::QtSpeechService()
{
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty()) {
        qCInfo(lcPlatform) << "speech: no engine, guidance stays silent";
        return;
    }
    const QString engine =
        engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.first();
    m_tts = std::make_unique<QTextToSpeech>(engine);
}

QtSpeechService::~QtSpeechService() = default;

void QtSpeechService::stopSpeaking()
{
    if (m_tts)
        m_tts->stop();
}

void QtSpeechService::speak(const Utterance& utterance)
{
    if (!m_tts || utterance.text.isEmpty())
        return;
    const QLocale locale(QString(utterance.language).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (m_tts->locale() != locale)
        m_tts->setLocale(locale);
    m_tts->setRate(engineRate(utterance.rate));
    m_tts->setPitch(enginePitch(utterance.pitchMultiplier));
    m_tts->say(utterance.text);
}

} // namespace hc::ui
