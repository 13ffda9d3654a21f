#include "app/AppScreens.h"

#include "account/QVTLoginViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTPaySelectViewController.h"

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
    factory.paySelect = [](const QVariantMap& paramDic, const QString& accessType) {
        return new QVTPaySelectViewController(paramDic, accessType);
    };
}

} // namespace hc
