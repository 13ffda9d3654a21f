#include "platform/ui/qt/QtPlatformServices.h"

#include "platform/ui/Services.h"
#include "platform/ui/qt/QtSpeechService.h"
#include "platform/ui/qt/QtWebView.h"

namespace hc::ui {

void installQtPlatformServices()
{
    Services::setWebViews(std::make_unique<QtWebViewFactory>());
    Services::setSpeech(std::make_unique<QtSpeechService>());
}

} // namespace hc::ui
