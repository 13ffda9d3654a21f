#pragma once
// Where the shell and the screens get the screens that other parts of the app build: the login
// screen, phone certification, the main screen, the side menu, the secondary web screens, the
// signature screen, the report screen of an ended visit, the settings screen and the trainee's QR
// attendance. Each maker returns a new
// screen without a QObject parent (the container that shows it takes it).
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
class ViewController;
}

struct QVTScreenFactory
{
    std::function<ui::ViewController*()> login;
    std::function<ui::ViewController*(bool isStartFirst)> phoneCertification;
    std::function<ui::ViewController*()> main;
    std::function<ui::ViewController*()> leftMenu;
    // A web screen pushed over a page: the request to load and its title.
    std::function<ui::ViewController*(const ui::WebRequest& request, const QString& title)> subWeb;
    // The plain web screen that shows a public page by GET.
    std::function<ui::ViewController*(const QString& urlString)> secondWeb;
    std::function<ui::ViewController*(int signType, int serviceType, const QVariantMap& paramDic)> signature;
    // The report screen of an ended visit, by its service type, before it is put on a stack.
    std::function<ui::ViewController*(int serviceType, const QVTBeaconProcess_End& processInfo)> report;
    std::function<ui::ViewController*()> settings;
    // The trainee's QR attendance (pushed by the main screen's QR button).
    std::function<ui::ViewController*()> qrAttendance;
    // The service history screens: a care worker's (historyType 200 plan, 201 provided services)
    // or, with manager true, a service manager's provided services of the selected agency.
    std::function<ui::ViewController*(int historyType, bool manager)> serviceHistory;

    // The placeholder makers.
    static QVTScreenFactory defaults();
    // The makers in use.
    static QVTScreenFactory& shared();
    // shared() := defaults().
    static void reset();
};

} // namespace hc
