#include "platform/ui/qt/QtSpeechService.h"

#include "platform/Log.h"

#include <QTextToSpeech>
#include <QThread>

#include <memory>

namespace hc::ui {

class SpeechWorker : public QObject
{
public:
    void stop()
    {
        if (ensureEngine())
            m_tts->stop();
    }

    void speak(const Utterance& utterance)
    {
        if (utterance.text.isEmpty() || !ensureEngine())
            return;
        const QLocale locale(QString(utterance.language).replace(QLatin1Char('-'), QLatin1Char('_')));
        if (m_tts->locale() != locale)
            m_tts->setLocale(locale);
        m_tts->setRate(QtSpeechService::engineRate(utterance.rate));
        m_tts->setPitch(QtSpeechService::enginePitch(utterance.pitchMultiplier));
        m_tts->say(utterance.text);
    }

private:
    bool ensureEngine()
    {
        if (m_tried)
            return m_tts != nullptr;
        m_tried = true;
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty()) {
            qCInfo(lcPlatform) << "speech: no engine, guidance stays silent";
            return false;
        }
        const QString engine =
            engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.first();
        m_tts = std::make_unique<QTextToSpeech>(engine);
        if (m_tts->state() == QTextToSpeech::Error) {
            qCInfo(lcPlatform) << "speech: the engine failed to start, guidance stays silent";
            m_tts.reset();
        }
        return m_tts != nullptr;
    }

    std::unique_ptr<QTextToSpeech> m_tts;
    bool m_tried = false;
};

QtSpeechService::QtSpeechService() : m_thread(new QThread), m_worker(new SpeechWorker)
{
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

QtSpeechService::~QtSpeechService()
{
    m_thread->quit();
    if (m_thread->wait(1000)) {
        delete m_thread;
        return;
    }
    // The engine is still stuck connecting to its daemon: leave the thread to the process end
    // rather than block the exit.
    qCWarning(lcPlatform) << "speech: the engine did not stop in time";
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
