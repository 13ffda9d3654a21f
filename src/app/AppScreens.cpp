/*
 * Fills each slot of the screen factory with a lambda that builds the matching screen with new,
 * passing on the slot's arguments and setting any extra properties before returning it. It also
 * fills the shared signature hooks with lambdas that reach the app delegate. Nothing is built
 * here: each screen is made only when its slot is called. Lambdas that need the delegate cast it
 * to QVTAppDelegate and do nothing, or return an empty string, when the cast fails.
 */
#include "app/AppScreens.h"

#include "platform/Log.h"

#include "account/QVTEnvSettingViewController.h"
#include "account/QVTLoginViewController.h"
#include "account/QVTPWChangeViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "app/QVTAppDelegate.h"
#include "model/ServiceType.h"
#include "report/QVTReportVisitForGivingBathViewController.h"
#include "report/QVTReportVisitViewController.h"
#include "report/QVTReportVistForCaringViewController.h"
#include "report/QVTReportVistforNursingCareViewController.h"
#include "report/QVTServiceHistoryViewController.h"
#include "report/QVTSignatureViewController.h"
#include "visit/BeaconScanner.h"
#include "visit/QVTAgencySupportWebViewController.h"
#include "visit/QVTCommonWebViewController.h"
#include "visit/QVTEdsTableViewController.h"
#include "visit/QVTLeftMenuViewController.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTNoticeListWebViewController.h"
#include "visit/QVTPaySelectViewController.h"
#include "visit/QVTQRAttendanceViewController.h"
#include "visit/QVTReciverScheduleWebViewController.h"
#include "visit/QVTSubWebViewController.h"
#include "visit/QVTTermsAgree.h"
#include "visit/QVTTermsWebViewController.h"
#include "visit/SecondViewController.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory)
{
    factory.login = [] { return new QVTLoginViewController; };
    factory.phoneCertification = [](bool isStartFirst) {
        auto* screen = new QVTPhoneCertificationViewController;
        // Set before the screen is returned, so it is in place before the view loads and reads it.
        screen->setIsStartFirst(isStartFirst);
        return screen;
    };
    factory.main = [] { return new QVTMainViewController; };
    factory.settings = [] { return new QVTEnvSettingViewController; };
    factory.pinChange = [] { return new QVTPWChangeViewController; };
    factory.leftMenu = [] { return new QVTLeftMenuViewController; };
    factory.formsList = [] { return new QVTEdsTableViewController; };
    factory.termsAgreeNative = [] { return new QVTTermsAgree; };
    factory.signature = [](int signType, int serviceType, const QVariantMap& paramDic) {
        auto* screen = new QVTSignatureViewController(signType, serviceType);
        // paramDic is set after construction, separately from the two type arguments.
        screen->setParamDic(paramDic);
        return screen;
    };
    // Home care, home bath and home nursing have their report screens; any other service type
    // gets the combined report form. A processInfo without a visit-end record makes no screen
    // (nothing to report on; the caller shows none).
    factory.report = [](const QString& className, int serviceType,
                        const QVariantMap& processInfo) -> ui::ViewController* {
        const QVariant record = processInfo.value(QVTBeaconProcess_End::dictionaryKey());
        // An absent key gives an invalid QVariant, which cannot convert, so it also ends here with
        // nullptr.
        if (!record.canConvert<QVTBeaconProcess_End>()) {
            qCWarning(lcReport).noquote()
                << QStringLiteral("no report screen for %1: no visit-end record").arg(className);
            return nullptr;
        }
        // Generic lambda: each of the four report types must offer setProcessInfo taking the
        // converted record.
        const auto make = [&](auto* screen) -> ui::ViewController* {
            screen->setProcessInfo(record.value<QVTBeaconProcess_End>());
            return screen;
        };
        switch (serviceType) {
        case QVTServiceType_Care:
            return make(new QVTReportVistForCaringViewController(serviceType));
        case QVTServiceType_Bath:
            return make(new QVTReportVisitForGivingBathViewController(serviceType));
        case QVTServiceType_Nurse:
            return make(new QVTReportVistforNursingCareViewController(serviceType));
        default:
            // The combined form still receives the actual service type.
            return make(new QVTReportVisitViewController(serviceType));
        }
    };
    factory.serviceHistory = [](int historyType) -> ui::ViewController* {
        return new QVTServiceHistoryViewController(historyType);
    };
    // The history type argument is ignored for the manager history screen.
    factory.managerServiceHistory = [](int) -> ui::ViewController* {
        return new QVTManagerServiceHistoryViewController;
    };
    // The installed hooks object is modified in place, not replaced.
    SignatureScreenHooks& hooks = SignatureScreenHooks::installed();
    hooks.beaconBatteryValue = [] {
        // Returns an empty string when the delegate is not a QVTAppDelegate or has no beacon
        // scanner.
        auto* delegate = dynamic_cast<QVTAppDelegate*>(appDelegate());
        return delegate && delegate->beaconScanner() ? delegate->beaconScanner()->lists().beaconBatteryValue()
                                                     : QString();
    };
    hooks.moveToLoginAfterProcess = [] {
        // Does nothing when the delegate is not a QVTAppDelegate.
        if (auto* delegate = dynamic_cast<QVTAppDelegate*>(appDelegate()))
            delegate->moveToLoginAfterProcess();
    };
    // The scanner is passed by reference to the screen.
    factory.qrAttendance = [](ui::QrScanner& scanner) { return new QVTQRAttendanceViewController(scanner); };
    factory.paySelect = [](const QVariantMap& paramDic, const QString& accessType) {
        return new QVTPaySelectViewController(paramDic, accessType);
    };
    factory.subWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTSubWebViewController(request, title);
    };
    factory.agencySupportWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTAgencySupportWebViewController(request, title);
    };
    // Unlike the other web screens, this one takes a URL string rather than a WebRequest.
    factory.secondWeb = [](const QString& urlString) { return new SecondViewController(urlString); };
    factory.commonWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTCommonWebViewController(request, title);
    };
    factory.receiverScheduleWeb = [](const QString& title) {
        // Only the title is passed; no request is given to this screen.
        return new QVTReciverScheduleWebViewController(title);
    };
    factory.noticeListWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTNoticeListWebViewController(request, title);
    };
    factory.termsWeb = [](const ui::WebRequest& request) { return new QVTTermsWebViewController(request); };
}

} // namespace hc
