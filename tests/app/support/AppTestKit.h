#pragma once
// Helpers for the tests of the application shell: the in-process stand-in of the service's
// servers on a free loopback port, an app state that points at it and an HTTP client whose
// network kind the test chooses, installed as the screens' services; the whole set-up around the
// real application delegate; signing in through its login screen.
#include "ui/support/ShellTestKit.h"

#include "account/QVTLoginViewController.h"
#include "app/QVTAppDelegate.h"
#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/fake/FakeReachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Window.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTMainViewController.h"

#include <QLineEdit>
#include <QPushButton>

#include <QtTest>

#include <memory>

namespace hc::test {

class ServiceFixture
{
public:
    // Needs the fake platform to be installed already (the app state reads it).
    //
    // Without an address the stand-in listens on a free port of 127.0.0.1 and the app state is
    // pointed at it. With one, the app's own server table leads there: the fallback host (the
    // server of a phone without a carrier) becomes a loopback address of the test's own and the
    // stand-in listens on it with the fallback port 8002, so server selection (resetting) keeps
    // pointing at it. That address is chosen per run (ListenSpec::processLoopbackAddress, with
    // the last number of appAddress; read it from address), so that the tests of two checkouts
    // run at the same time; give each test program its own last number so that the programs of
    // one run can run in parallel. The stand-in answers from the development fixture unless
    // fixturePath names another.
    explicit ServiceFixture(const QString& appAddress = QString(), const QString& fixturePath = QString())
    {
        HiddenConfig::resetToDefaults();
        if (!appAddress.isEmpty()) {
            address = localservice::ListenSpec::processLoopbackAddress(
                quint8(QHostAddress(appAddress).toIPv4Address() & 0xff));
            const QByteArray json = hiddenValuesJson().toUtf8();
            HiddenConfig::LoadResult hidden = HiddenConfig::fromJson(json);
            if (!hidden.config)
                qFatal("hidden values: %s", qPrintable(hidden.error));
            HiddenConfig::install(*hidden.config);
        }
        QString error;
        auto fixture = localservice::Fixture::fromFile(
            fixturePath.isEmpty() ? QStringLiteral(HC_LOCALSERVICE_FIXTURE) : fixturePath, &error);
        if (!fixture)
            qFatal("fixture: %s", qPrintable(error));
        service = std::make_unique<localservice::LocalService>(std::move(*fixture));
        localservice::ListenSpec spec = localservice::ListenSpec::freePorts();
        if (!appAddress.isEmpty()) {
            spec.addresses = {address};
            spec.apiPorts = {8002};
        }
        if (!service->isReady() || !service->start(spec))
            qFatal("stand-in: %s", qPrintable(service->error()));
        port = service->port(localservice::PortRole::Api, 0, address);
        appInfo = std::make_unique<QVTAppInfo>();
        appInfo->setServerIP(serverIP());
        reachability = std::make_shared<fake::FakeReachability>();
        QVTHTTPClient::Services services;
        services.appInfo = appInfo.get();
        services.reachability = reachability;
        services.caCertificate = localservice::developmentCaCertificate();
        client = std::make_unique<QVTHTTPClient>(services);
        QVTBaseViewController::setServices(client.get(), appInfo.get());
    }
    ~ServiceFixture()
    {
        QVTBaseViewController::setServices(nullptr, nullptr);
        client.reset();
        service.reset();
        appInfo.reset();
        HiddenConfig::resetToDefaults();
    }
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    QString serverIP() const { return service->serverIP(address, port); }
    // The hidden values that lead the app's server table to the stand-in: {"fallbackHost": ...}.
    QString hiddenValuesJson() const
    {
        return QStringLiteral("{\"fallbackHost\": \"%1\"}").arg(encodeHiddenString(address.toString()));
    }
    // "http://<serverIP>/vemona" + the path of a hidden value.
    QString pageURL(HiddenKey key) const
    {
        return QStringLiteral("http://%1/vemona").arg(serverIP()) + HiddenConfig::current()->value(key);
    }
    // Sets a session up with the stand-in; false when it did not work.
    bool setUpSession()
    {
        bool done = false;
        bool ok = false;
        client->sendASyncRequestServerCert([&](const QString&,
                                               const std::optional<QVTOrderedDictionary>& dictionary,
                                               const std::optional<QString>&) {
            done = true;
            ok = dictionary.has_value();
        });
        return QTest::qWaitFor([&] { return done; }, 10000) && ok;
    }
    // Logs loginId in with its PIN ("06") on the session set up before, as the login screen does;
    // false when the stand-in did not bind the login to the session.
    bool logIn(const QString& loginId, const QString& pin)
    {
        appInfo->userInfo().setLoginID(loginId);
        bool done = false;
        client->sendASyncWithCode(QStringLiteral("06"), pin + QStringLiteral("^^^"), std::nullopt, nullptr,
                                  [&](const QString&, const std::optional<QVTOrderedDictionary>&,
                                      const std::optional<QString>&) { done = true; });
        return QTest::qWaitFor([&] { return done; }, 10000) &&
               service->accounts().sessionLogin(Settings::E2ESessionID().value_or(QString())) == loginId;
    }
    // The data of the requests with this work code that the stand-in received, oldest first.
    QStringList sent(const QString& workCode) const
    {
        QStringList datas;
        for (const localservice::RequestLogEntry& e : service->requestLog()) {
            if (e.workCode == workCode)
                datas << e.data;
        }
        return datas;
    }
    // Makes the stand-in answer the work code with this reply (its message: "처리할 수 없습니다.").
    void script(const QString& workCode, const QString& replyWorkCode, const QString& data,
                const QString& responseCode = QStringLiteral("00"))
    {
        localservice::WorkCodeReply reply;
        reply.replyWorkCode = replyWorkCode;
        reply.responseCode = responseCode;
        reply.message = QStringLiteral("처리할 수 없습니다.");
        reply.data = data;
        service->setWorkCodeReply(workCode, reply);
    }

    std::unique_ptr<localservice::LocalService> service;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 0;
    std::unique_ptr<QVTAppInfo> appInfo;
    std::shared_ptr<fake::FakeReachability> reachability;
    std::unique_ptr<QVTHTTPClient> client;
};

// The set-up of a test of screens on the fake shell: its window, delegate and platform services,
// the stand-in on a free port of 127.0.0.1 reached over a cellular network, and an empty screen
// table (emptied again at destruction, before the stand-in and the shell go).
class ScreenFixture
{
public:
    ScreenFixture()
    {
        service.reachability->setKind(NetworkKind::Cellular);
        QVTScreenFactory::reset();
    }
    ~ScreenFixture() { QVTScreenFactory::reset(); }
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    // Makes the stack the window's root and shows the window.
    void showStack(ui::NavigationController* stack)
    {
        shell.window->setRootViewController(stack);
        shell.window->makeKeyAndVisible();
    }
    // Waits until count requests of the work code were answered and their replies handled.
    void waitForReplies(const QString& workCode, int count = 1)
    {
        QTRY_COMPARE_WITH_TIMEOUT(service.sent(workCode).size(), count, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shell.window->viewWithTag(QVTActivityIndicator::kTag), 10000);
        settle();
    }

    ShellFixture shell;
    ServiceFixture service;
};

// The set-up of a test that runs the real application delegate: the fake screen services, the
// fake platform, the stand-in behind the app's own server table at appAddress (see
// ServiceFixture) and an empty screen table. Destroy the delegate before this: the destructor
// lets deferred deletions run, then undoes the rest in reverse order.
class AppFixture
{
public:
    explicit AppFixture(const QString& appAddress)
        : services(installFakeScreenServices()), platform(std::make_unique<fake::ScopedFakePlatform>()),
          service(std::make_unique<ServiceFixture>(appAddress))
    {
        QVTScreenFactory::reset();
    }
    ~AppFixture()
    {
        settle();
        service.reset();
        platform.reset();
        QVTScreenFactory::reset();
        ui::Services::reset();
    }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    FakeScreenServices services;
    std::unique_ptr<fake::ScopedFakePlatform> platform;
    std::unique_ptr<ServiceFixture> service;
};

// The popups on the delegate's window, oldest first.
inline QList<QVTPopupView*> popupsOf(const QVTAppDelegate& delegate)
{
    return delegate.window()->findChildren<QVTPopupView*>();
}
inline QVTPopupView* lastPopupOf(const QVTAppDelegate& delegate)
{
    const QList<QVTPopupView*> all = popupsOf(delegate);
    return all.isEmpty() ? nullptr : all.last();
}

// Waits for the delegate's login screen, signs in with loginID (typed only when the screen shows
// none) and the PIN's digits, and waits for the main stack; the main screen, null when the login
// screen was not there.
inline QVTMainViewController* logInThroughDelegate(QVTAppDelegate& delegate, const QString& loginID,
                                                   const QString& pin)
{
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            delegate.window()->rootViewController() == delegate.loginNavigationController(), 10000);
    }();
    auto* login =
        qobject_cast<QVTLoginViewController*>(delegate.loginNavigationController()->topViewController());
    if (!login)
        return nullptr;
    if (login->tfID()->text().isEmpty())
        login->tfID()->setText(loginID);
    login->btnInputPW()->click();
    for (const QChar digit : pin)
        login->numPad()->digitKey(digit.digitValue())->click();
    login->btnLogin()->click();
    [&] {
        QTRY_COMPARE_WITH_TIMEOUT(delegate.window()->rootViewController(),
                                  delegate.mainNavigationController(), 10000);
    }();
    settle();
    return qobject_cast<QVTMainViewController*>(delegate.mainViewController());
}

} // namespace hc::test
