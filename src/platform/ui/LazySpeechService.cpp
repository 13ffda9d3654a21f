#include "platform/ui/LazySpeechService.h"

#include "platform/Log.h"

namespace hc::ui {

LazySpeechService::LazySpeechService(QString moduleFolder)
    : m_module(std::move(moduleFolder), kSpeechModuleFile, kSpeechModuleEntry)
{
}

// The service made by the module stays to the end of the process with the module.
LazySpeechService::~LazySpeechService() = default;

void LazySpeechService::stopSpeaking()
{
    if (m_service)
        m_service->stopSpeaking();
}

void LazySpeechService::speak(const Utterance& utterance)
{
    if (!m_tried) {
        m_tried = true;
        if (const SpeechModuleApi* api = m_module.api())
            m_service = api->makeService();
        else
            qCInfo(lcPlatform).noquote() << "speech:" << m_module.error() << "- spoken guidance stays silent";
    }
    if (m_service)
        m_service->speak(utterance);
}

} // namespace hc::ui
