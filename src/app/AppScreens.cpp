#include "app/AppScreens.h"

#include "account/QVTLoginViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "app/QVTAppDelegate.h"
#include "model/ServiceType.h"
#include "report/QVTReportVistForCaringViewController.h"
#include "report/QVTServiceHistoryViewController.h"
#include "report/QVTSignatureViewController.h"
#include "visit/BeaconScanner.h"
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
    factory.signature = [](int signType, int serviceType, const QVariantMap& paramDic) {
        auto* screen = new QVTSignatureViewController(signType, serviceType);
        screen->setParamDic(paramDic);
        return screen;
    };
    // Home care has its report screen; the other services keep the placeholder for now.
    factory.report = [placeholder = factory.report](
                         int serviceType, const QVTBeaconProcess_End& processInfo) -> ui::ViewController* {
        if (serviceType != QVTServiceType_Care)
            return placeholder ? placeholder(serviceType, processInfo) : nullptr;
        auto* screen = new QVTReportVistForCaringViewController(serviceType);
        screen->setProcessInfo(processInfo);
        return screen;
    };
    factory.serviceHistory = [](int historyType, bool manager) -> ui::ViewController* {
        if (manager)
            return new QVTManagerServiceHistoryViewController;
        return new QVTServiceHistoryViewController(historyType);
    };
    SignatureScreenHooks& hooks = SignatureScreenHooks::installed();
    hooks.beaconBatteryValue = [] {
        auto* delegate = dynamic_cast<QVTAppDelegate*>(appDelegate());
        return delegate && delegate->beaconScanner() ? delegate->beaconScanner()->lists().beaconBatteryValue()
                                                     : QString();
    };
    hooks.moveToLoginAfterProcess = [] {
        if (auto* delegate = dynamic_cast<QVTAppDelegate*>(appDelegate()))
            delegate->moveToLoginAfterProcess();
    };
}

} // namespace hc
