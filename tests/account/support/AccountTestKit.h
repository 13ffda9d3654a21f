#pragma once
// Helpers for the tests of the phone certification and PIN screens: the shell's fake services and
// the in-process stand-in together, an application delegate whose certification countdown is the
// app's own on the fake timers, a login stack, and every request the screens sent, decrypted as
// the server reads it (the stand-in's log masks the data of these work codes). The stand-in runs
// the fixture tests/data/account/fixed-replies.json: no users, so each work code gets a fixed reply
// ("00" unless a test replaces it) and the tests see the screens' own behaviour. The first-start
// test (tests/app) runs the development fixture with its users instead.
#include "app/support/AppTestKit.h"
#include "net/support/NetTestSupport.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "ui/AppTimers.h"
#include "ui/QVTBaseViewController.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

namespace hc::test {

// Keeps the body of every POST it makes.
class RecordingNetwork : public QNetworkAccessManager
{
public:
    QList<QByteArray> bodies;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override
    {
        if (op == PostOperation && outgoingData)
            bodies.append(outgoingData->peek(outgoingData->bytesAvailable()));
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
};

// The fake delegate, with the app's certification countdown (AppTimers on the fake timers).
class CountdownDelegate : public FakeAppDelegate
{
public:
    CountdownDelegate() : countdown(*this) {}
    void startCertificationTimer() override
    {
        FakeAppDelegate::startCertificationTimer();
        countdown.startCertificationTimer();
    }
    void stopCertificationTimer() override
    {
        FakeAppDelegate::stopCertificationTimer();
        countdown.stopCertificationTimer();
    }
    bool isCertificationTimerRunning() const override { return countdown.isCertificationTimerRunning(); }
    int certificationButtonTimerCnt() const override { return countdown.certificationButtonTimerCnt(); }

    AppTimers countdown;
};

// The root of the test's login stack: records the login count each time it appears.
class LoginRoot : public QVTBaseViewController
{
    Q_OBJECT
public:
    QStringList countsSeen;

protected:
    void viewWillAppear(bool animated) override
    {
        QVTBaseViewController::viewWillAppear(animated);
        countsSeen.append(Settings::loginCnt().value_or(QStringLiteral("<none>")));
    }
};

// One work-code request as the server reads it.
struct SentRequest
{
    QString workCode;
    QStringList header; // the header's fields
    QString data;
};

class AccountFixture
{
public:
    AccountFixture()
    {
        QVTHTTPClient::Services services;
        services.appInfo = service.appInfo.get();
        services.reachability = service.reachability;
        services.network = &network;
        services.caCertificate = localservice::developmentCaCertificate();
        service.client = std::make_unique<QVTHTTPClient>(services);
        QVTBaseViewController::setServices(service.client.get(), service.appInfo.get());
        delegate.windowObject = shell.window.get();
        delegate.install();
        if (!service.setUpSession())
            qFatal("no session with the stand-in");
    }
    ~AccountFixture()
    {
        delete stack.data();
        settle();
    }
    AccountFixture(const AccountFixture&) = delete;
    AccountFixture& operator=(const AccountFixture&) = delete;

    // The login stack: a LoginRoot with screen pushed on it (or screen as the root), shown as the
    // window's root.
    template <class T> T* show(T* screen, bool asRoot = false)
    {
        if (asRoot) {
            stack = new ui::NavigationController(screen);
        } else {
            root = new LoginRoot;
            stack = new ui::NavigationController(root);
            stack->pushViewController(screen, false);
        }
        delegate.loginNavigation = stack;
        shell.window->setRootViewController(stack);
        shell.window->makeKeyAndVisible();
        settle();
        return screen;
    }

    // The work-code requests sent so far, oldest first.
    QList<SentRequest> sent() const
    {
        QList<SentRequest> list;
        for (const QByteArray& body : network.bodies) {
            const QUrlQuery form(QString::fromLatin1(body));
            if (!form.hasQueryItem(QStringLiteral("H")) || !form.hasQueryItem(QStringLiteral("F1")))
                continue; // the session set-up and the web pages
            const QString header =
                server.decryptRequestField(form.queryItemValue(QStringLiteral("H"), QUrl::FullyEncoded))
                    .value_or(QString());
            const QString data =
                server.decryptRequestField(form.queryItemValue(QStringLiteral("D"), QUrl::FullyEncoded))
                    .value_or(QString());
            SentRequest request;
            request.header = header.split(QLatin1Char('^'));
            request.workCode = request.header.value(0);
            request.data = data;
            list.append(request);
        }
        return list;
    }
    qsizetype sentCount() const { return sent().size(); }
    // Waits until the popup count reaches n (the reply handlers end in popups).
    bool waitForPopups(qsizetype n) const
    {
        return QTest::qWaitFor([&] { return shell.popups().size() >= n; }, 10000);
    }

    // The keypad of a screen: types digits with its keys, presses its toolbar.
    static void type(ui::SecureKeypad* keypad, const QString& digits)
    {
        for (const QChar c : digits)
            keypad->digitKey(c.digitValue())->click();
    }
    static void toolbar(ui::SecureKeypad* keypad, int type)
    {
        keypad->toolbar()
            ->findChild<QPushButton*>(QStringLiteral("keypadToolbarButton_%1").arg(type))
            ->click();
    }

    ShellFixture shell;
    RecordingNetwork network;
    ServiceFixture service{QString(), QStringLiteral(HC_TEST_DATA_DIR "/account/fixed-replies.json")};
    CountdownDelegate delegate;
    // The stand-in's side of the session (its certificate and key: the checkout's development PKI).
    nettest::ServerSide server{localservice::developmentPkiBytes(QStringLiteral("server.der")),
                               localservice::developmentPkiBytes(QStringLiteral("server.key.pem"))};
    QPointer<ui::NavigationController> stack;
    QPointer<LoginRoot> root;
};

} // namespace hc::test
