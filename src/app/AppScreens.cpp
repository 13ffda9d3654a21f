#include "app/AppScreens.h"

#include "account/QVTPhoneCertificationViewController.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory)
{
    factory.phoneCertification = [](bool isStartFirst) {
        auto* screen = new QVTPhoneCertificationViewController;
        screen->setIsStartFirst(isStartFirst);
        return screen;
    };
}

} // namespace hc
