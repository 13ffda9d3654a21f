#include "app/AppScreens.h"

#include "account/QVTLoginViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "visit/QVTMainViewController.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory)
{
    factory.login = [] { return new QVTLoginViewController; };
    factory.phoneCertification = [](bool isStartFirst) {
        auto* screen = new QVTPhoneCertificationViewController;
        screen->setIsStartFirst(isStartFirst);
        return screen;
    };
    factory.main = [] { return new QVTMainViewController; };
}

} // namespace hc
