/*
 * Hands Services a new lazily loading web-view factory and a new speech service, each passed as a
 * unique_ptr.
 */
#include "platform/ui/QtPlatformServices.h"

#include "platform/ui/LazySpeechService.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/Services.h"

namespace hc::ui {

void installQtPlatformServices()
{
    Services::setWebViews(std::make_unique<LazyWebViewFactory>());
    Services::setSpeech(std::make_unique<LazySpeechService>());
}

} // namespace hc::ui
