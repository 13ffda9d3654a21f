/*
 * Gives Services its web-view factory and the Qt speech service, each passed as a unique_ptr.
 */
#include "platform/ui/qt/QtPlatformServices.h"

#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/Services.h"
#include "platform/ui/qt/QtSpeechService.h"

namespace hc::ui {

void installQtPlatformServices()
{
    Services::setWebViews(std::make_unique<LazyWebViewFactory>());
    // Constructing the speech service starts its worker thread; the engine waits for the first
    // utterance.
    Services::setSpeech(std::make_unique<QtSpeechService>());
}

} // namespace hc::ui
