#pragma once
// The speech module (libhc_speech.so, see PlatformModule.h): spoken guidance on QTextToSpeech
// (qt/QtSpeechService.h). Its entry kSpeechModuleEntry answers a SpeechModuleApi.
#include "platform/ui/SpeechService.h"

#include <memory>

namespace hc::ui {

struct SpeechModuleApi
{
    // The speech service (main thread, once the QApplication object exists).
    std::unique_ptr<SpeechService> (*makeService)();
};

inline constexpr const char* kSpeechModuleFile = "libhc_speech.so";
inline constexpr const char* kSpeechModuleEntry = "hc_speech_module";

} // namespace hc::ui
