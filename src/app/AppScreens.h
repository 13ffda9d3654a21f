#pragma once
// The screens of the app that the layers above the shared screens build, put into a screen
// factory over its placeholders: the login screen and phone certification (account/) and the
// main screen and the service start screen (visit/). The app calls
// installBuiltScreens(QVTScreenFactory::shared()) at start-up, before the launch; tests that want the real
// screens do the same and call QVTScreenFactory::reset() afterwards. Still placeholders: the side menu, the
// secondary web screens, the signature screen, the settings screen, the trainee's QR attendance and the
// report screens of an ended visit.
#include "ui/QVTScreenFactory.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory);

} // namespace hc
