#pragma once
// The screens of the app that the layers above the shared screens build, put into a screen
// factory over its placeholders: the login, phone certification, PIN change and settings screens
// (account/), the main screen, the side menu, the service start screen and the secondary web
// screens, the electronic forms list, the native terms screen and the trainee's QR attendance
// (visit/), the report, history and signature screens (report/, with the signature's hooks into
// the delegate: the beacon battery list and the login after the terms signature). Every maker is
// replaced: no placeholder is left. The app calls installBuiltScreens(QVTScreenFactory::shared())
// at start-up, before the launch; tests that want the real screens do the same and call
// QVTScreenFactory::reset() afterwards.
#include "ui/QVTScreenFactory.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory);

} // namespace hc
