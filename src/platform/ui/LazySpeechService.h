#pragma once
// The app's speech service: loads the speech module on the first utterance and speaks through the
// service it makes. A module that cannot be loaded leaves the service silent, said once in the log:
// "speech: <why> - spoken guidance stays silent". A stop before the first utterance does nothing.
// Destroying it destroys the module's service, which never waits on its engine without bound.
// Main thread only.
#include "platform/PlatformModule.h"
#include "platform/ui/SpeechModule.h"

namespace hc::ui {

class LazySpeechService : public SpeechService
{
public:
    // moduleFolder as for moduleFolders().
    explicit LazySpeechService(QString moduleFolder = QString());
    ~LazySpeechService() override;

    void stopSpeaking() override;
    void speak(const Utterance& utterance) override;

private:
    ModuleSlot<SpeechModuleApi> m_module;
    bool m_tried = false;
    std::unique_ptr<SpeechService> m_service; // null: silent
};

} // namespace hc::ui
