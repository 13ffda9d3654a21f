// The speech module's entries (SpeechModule.h).
#include "platform/PlatformModule.h"
#include "platform/ui/SpeechModule.h"
#include "platform/ui/qt/QtSpeechService.h"

HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::ui::SpeechModuleApi* hc_speech_module()
{
    // One function-local static table serves every call, built on the first call and kept while
    // the module is loaded.
    static const hc::ui::SpeechModuleApi api{
        []() -> std::unique_ptr<hc::ui::SpeechService> {
            // Each call makes a new speech service owned by the caller.
            return std::make_unique<hc::ui::QtSpeechService>();
        },
    };
    return &api;
}
