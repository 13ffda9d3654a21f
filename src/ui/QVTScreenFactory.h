#pragma once
// Where the shell and the screens get the screens that other parts of the app build: the login
// screen, phone certification, the main screen, the side menu, the secondary web screens, the
// agency support page of the main screen's web bridge, the signature screen, the report screen of
// an ended visit, the settings screen, the trainee's QR attendance and what the side menu opens
// (service histories, the common web pages, the recipient schedule, the electronic forms list, the
// notice list, the terms page, the PIN change). Each maker returns a new screen without a QObject
// parent (the container that shows it takes it).
//
// defaults() gives, for every screen, a QVTPlaceholderViewController that says which screen it
// stands for and keeps the values it was made with. The screens built in the layers above this
// one (account/, visit/, ...) cannot be named here: the app puts their makers into shared() at
// start-up (app/AppScreens.h). Tests replace makers in shared() and call reset() afterwards.
// Main thread only.
#include "model/VisitRecords.h"
#include "platform/ui/WebView.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace hc {

namespace ui {
class QrScanner;
class ViewController;
} // namespace ui

struct QVTScreenFactory
{
    std::function<ui::ViewController*()> login;
    std::function<ui::ViewController*(bool isStartFirst)> phoneCertification;
    std::function<ui::ViewController*()> main;
    std::function<ui::ViewController*()> leftMenu;
    // A web screen pushed over a page: the request to load and its title.
    std::function<ui::ViewController*(const ui::WebRequest& request, const QString& title)> subWeb;
    // The agency support page that the main screen's web bridge opens: the request and its title.
    std::function<ui::ViewController*(const ui::WebRequest& request, const QString& title)> agencySupportWeb;
    // The plain web screen that shows a public page by GET.
    std::function<ui::ViewController*(const QString& urlString)> secondWeb;
    std::function<ui::ViewController*(int signType, int serviceType, const QVariantMap& paramDic)> signature;
    std::function<ui::ViewController*()> settings;
    // The trainee's QR scanner screen for one scan, showing the scanner (kept by the main screen);
    // the root of the stack that the main screen's QR button presents.
    std::function<ui::ViewController*(ui::QrScanner& scanner)> qrAttendance;
    // The service start screen: paramDic {"QVTBeaconProcess_Start": record}, access type "H"
    // or "S".
    std::function<ui::ViewController*(const QVariantMap& paramDic, const QString& accessType)> paySelect;
    // The report screen of an ended visit, by the class the service type names
    // ("QVTReportVistForCaringViewController", "QVTReportVisitForGivingBathViewController",
    // "QVTReportVistforNursingCareViewController", "QVTReportVisitViewController"); processInfo
    // {"QVTBeaconProcess_End": record}.
    std::function<ui::ViewController*(const QString& className, int serviceType,
                                      const QVariantMap& processInfo)>
        report;
    // The service history of a care worker (history type 200 plan, 201 provided services).
    std::function<ui::ViewController*(int historyType)> serviceHistory;
    // The service manager's history of the selected agency.
    std::function<ui::ViewController*(int historyType)> managerServiceHistory;
    // A server page with its title (plans, received services, care records).
    std::function<ui::ViewController*(const ui::WebRequest& request, const QString& title)> commonWeb;
    // The recipient schedule page, which loads its own request.
    std::function<ui::ViewController*(const QString& title)> receiverScheduleWeb;
    std::function<ui::ViewController*()> formsList;
    std::function<ui::ViewController*(const ui::WebRequest& request, const QString& title)> noticeListWeb;
    // The terms page, made without a title.
    std::function<ui::ViewController*(const ui::WebRequest& request)> termsWeb;
    std::function<ui::ViewController*()> pinChange;
    // The native terms-agreement screen (three check boxes and the term texts); the first set-up
    // uses the terms page instead, unless useNativeTermsAgreement is set (`homecare --native-terms`).
    std::function<ui::ViewController*()> termsAgreeNative;
    bool useNativeTermsAgreement = false;

    // The placeholder makers.
    static QVTScreenFactory defaults();
    // The makers in use.
    static QVTScreenFactory& shared();
    // shared() := defaults().
    static void reset();
};

} // namespace hc
