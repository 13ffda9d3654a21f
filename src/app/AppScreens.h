#pragma once
// The screens of the app that the layers above the shared screens build, put into a screen
// factory over its placeholders: the login screen and phone certification (account/), the main
// screen and the service start screen (visit/), the home-care report and the signature screen
// (report/, with its hooks into the delegate: the beacon battery list and the login after the
// terms signature). The app calls installBuiltScreens(QVTScreenFactory::shared()) at start-up,
// before the launch; tests that want the real screens do the same and call
// QVTScreenFactory::reset() afterwards.
// Still placeholders: the side menu, the secondary web screens, the nursing, bath and other
// report screens, the settings screen and the trainee's QR attendance.
#include "ui/QVTScreenFactory.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory);

} // namespace hc
