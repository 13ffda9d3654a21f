#pragma once
// Helpers for the tests of the application shell: the in-process stand-in of the service's
// servers on a free loopback port, an app state that points at it and an HTTP client whose
// network kind the test chooses, installed as the screens' services.
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "net/HiddenConfig.h"
#include "net/QVTHTTPClient.h"
#include "platform/fake/FakeReachability.h"
#include "ui/QVTBaseViewController.h"

#include <QtTest>

#include <memory>

namespace hc::test {

class ServiceFixture
{
public:
    // Needs the fake platform to be installed already (the app state reads it).
    ServiceFixture()
    {
        HiddenConfig::resetToDefaults();
        QString error;
        auto fixture = localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        if (!fixture)
            qFatal("fixture: %s", qPrintable(error));
        service = std::make_unique<localservice::LocalService>(std::move(*fixture));
        if (!service->isReady() || !service->start(localservice::ListenSpec::freePorts()))
            qFatal("stand-in: %s", qPrintable(service->error()));
        port = service->port(localservice::PortRole::Api);
        appInfo = std::make_unique<QVTAppInfo>();
        appInfo->setServerIP(serverIP());
        reachability = std::make_shared<fake::FakeReachability>();
        QVTHTTPClient::Services services;
        services.appInfo = appInfo.get();
        services.reachability = reachability;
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

    QString serverIP() const { return service->serverIP(QHostAddress::LocalHost, port); }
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

    std::unique_ptr<localservice::LocalService> service;
    quint16 port = 0;
    std::unique_ptr<QVTAppInfo> appInfo;
    std::shared_ptr<fake::FakeReachability> reachability;
    std::unique_ptr<QVTHTTPClient> client;
};

} // namespace hc::test
