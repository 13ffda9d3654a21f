#pragma once
// Helpers for the tests of the application shell: the in-process stand-in of the service's
// servers on a free loopback port, an app state that points at it and an HTTP client whose
// network kind the test chooses, installed as the screens' services.
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/fake/FakeReachability.h"
#include "ui/QVTBaseViewController.h"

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
    // server of a phone without a carrier) becomes that loopback address and the stand-in listens
    // on it with the fallback port 8002, so server selection (resetting) keeps pointing at it. Give
    // each test program its own address so that programs can run in parallel. The stand-in answers
    // from the development fixture unless fixturePath names another.
    explicit ServiceFixture(const QString& appAddress = QString(), const QString& fixturePath = QString())
    {
        HiddenConfig::resetToDefaults();
        if (!appAddress.isEmpty()) {
            const QByteArray json =
                QStringLiteral("{\"fallbackHost\": \"%1\"}").arg(encodeHiddenString(appAddress)).toUtf8();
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
            address = QHostAddress(appAddress);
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
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 0;
    std::unique_ptr<QVTAppInfo> appInfo;
    std::shared_ptr<fake::FakeReachability> reachability;
    std::unique_ptr<QVTHTTPClient> client;
};

} // namespace hc::test
