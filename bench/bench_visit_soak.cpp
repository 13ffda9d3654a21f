// Memory over many whole visits: 100 visits (HC_SOAK_VISITS) in this one process, which runs the
// app's delegate and screens (on the fake screen services and the fake platform, as the app tests
// do), against the stand-in started as a separate program (HC_LOCALSERVICE_PROGRAM) on a loopback
// address of its own, so that what the stand-in keeps does not count here.
//
// One visit: log in, tag the fixture's beacon, start home care (the approval logs out), log in,
// tag again to end it, fill in the home-care report, sign for the worker and the recipient, send
// the end-of-visit record ("91") and confirm the success (which logs out). The stand-in lets a
// visit end at once (--visit-minutes 0).
//
// After each visit the heap's free memory is handed back (malloc_trim) and the resident set read
// (ProcessMemory::residentKb). It prints the resident set at visits 1, 10, 50 and 100, the heap in
// use (mallinfo2) at the same points, the time per visit, and as its last line
//   rss growth visit 10->100: X%
// (target: at most 5%). Visits before the tenth fill the caches that every run fills once.
// Exit status 1 when a visit does not get through (the step is named).
#include "ui/support/ShellTestKit.h"

#include "account/QVTLoginViewController.h"
#include "localservice/DevelopmentPki.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/ProcessMemory.h"
#include "platform/fake/FakeBleCentral.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeReachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Window.h"
#include "push/PushClient.h"
#include "report/QVTReportVistForCaringViewController.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/BeaconConfig.h"
#include "visit/BeaconEncoder.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTPaySelectViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace hc;

namespace {

constexpr int kWaitMs = 20000;
const QString kLoginID = QStringLiteral("01012345678");
const QString kPin = QStringLiteral("135790");

// Stops the stand-in program, once it runs.
std::function<void()> g_stopStandIn;

// Ends the run with the failed step.
[[noreturn]] void fail(const QString& step)
{
    std::fprintf(stderr, "bench_visit_soak: %s\n", qPrintable(step));
    std::fflush(stderr);
    if (g_stopStandIn)
        g_stopStandIn();
    std::_Exit(1);
}

void waitFor(const std::function<bool()>& done, const QString& step)
{
    if (!QTest::qWaitFor(done, kWaitMs))
        fail(QStringLiteral("timed out: ") + step);
}

// A push client that fetches nothing: the soak measures visits, not the push server.
class SilentPushClient : public push::PushClient
{
public:
    void setAppId(const QString&) override {}
    void setDeviceToken(const QString&) override {}
    void requestMessages(push::APNSManager::ReportBlock, push::APNSManager::LogBlock,
                         push::APNSManager::ErrorBlock) override
    {
    }
    void readCheck(push::ReportDataPtr, push::ReadChecker::CompleteBlock, push::ReadChecker::LogBlock,
                   push::ReadChecker::ErrorBlock) override
    {
    }
};

// The stand-in program on a loopback address of this run, ended with the run.
class StandIn
{
public:
    explicit StandIn(const QString& address) : m_address(address)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(HC_LOCALSERVICE_PROGRAM),
                        {QStringLiteral("--listen"), address, QStringLiteral("--api-ports"), QStringLiteral("8002"),
                         QStringLiteral("--notification-port"), QStringLiteral("0"), QStringLiteral("--visit-minutes"),
                         QStringLiteral("0")});
        if (!m_process.waitForStarted(10000))
            fail(QStringLiteral("the stand-in did not start: ") + m_process.errorString());
        g_stopStandIn = [this] { stop(); };
        QByteArray output;
        waitFor(
            [&] {
                m_process.waitForReadyRead(50);
                output += m_process.readAll();
                if (m_process.state() != QProcess::Running)
                    fail(QStringLiteral("the stand-in ended:\n") + QString::fromLocal8Bit(output));
                return output.contains("localservice: set-up");
            },
            QStringLiteral("the stand-in's set-up line"));
        // Its request log is not read: it goes nowhere from now on.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_process.readAll(); });
    }
    ~StandIn()
    {
        g_stopStandIn = nullptr;
        stop();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString serverIP() const { return m_address + QStringLiteral(":8002"); }

private:
    QString m_address;
    QProcess m_process;
};

// The app in this process: the delegate and its screens, the HTTP client and app state pointed at
// the stand-in through the app's own server table (its fallback host).
class App
{
public:
    explicit App(const QString& address)
        : m_services(test::installFakeScreenServices()), m_platform(std::make_unique<fake::ScopedFakePlatform>()),
          m_air(std::make_shared<fake::FakeBleCentralFactory>())
    {
        HiddenConfig::resetToDefaults();
        const QByteArray json =
            QStringLiteral("{\"fallbackHost\": \"%1\"}").arg(encodeHiddenString(address)).toUtf8();
        HiddenConfig::LoadResult hidden = HiddenConfig::fromJson(json);
        if (!hidden.config)
            fail(QStringLiteral("hidden values: ") + hidden.error);
        HiddenConfig::install(*hidden.config);
        m_appInfo = std::make_unique<QVTAppInfo>();
        m_appInfo->setServerIP(address + QStringLiteral(":8002"));
        auto reachability = std::make_shared<fake::FakeReachability>();
        reachability->setKind(NetworkKind::Cellular);
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = reachability;
        services.caCertificate = localservice::developmentCaCertificate(); // the stand-in's CA
        m_client = std::make_unique<QVTHTTPClient>(services);
        QVTBaseViewController::setServices(m_client.get(), m_appInfo.get());
        QVTScreenFactory::reset();
        installBuiltScreens(QVTScreenFactory::shared());

        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        bool done = false;
        bool ok = false;
        m_client->sendASyncRequestServerCert(
            [&](const QString&, const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>&) {
                done = true;
                ok = dictionary.has_value();
            });
        waitFor([&] { return done; }, QStringLiteral("the session set-up"));
        if (!ok)
            fail(QStringLiteral("no session with the stand-in"));

        const BeaconConfig config = BeaconConfig::defaults();
        QVTAppDelegate::Dependencies deps;
        deps.beaconScanner =
            std::make_unique<BeaconScanner>(m_air, BeaconDecoder(config), std::make_shared<BeaconLists>());
        deps.beaconUuid = config.uuid();
        deps.pushClient = std::make_shared<SilentPushClient>();
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        m_delegate->didFinishLaunchingWithOptions();
        test::settle(30);
        m_beacon = BeaconEncoder(config).manufacturerData(16401, 42, 0, 0).value_or(QByteArray());
        if (m_beacon.isEmpty())
            fail(QStringLiteral("the fixture's beacon cannot be made"));
    }
    ~App()
    {
        m_delegate.reset();
        test::settle();
        QVTBaseViewController::setServices(nullptr, nullptr);
        m_client.reset();
        m_appInfo.reset();
        m_platform.reset();
        QVTScreenFactory::reset();
        ui::Services::reset();
        HiddenConfig::resetToDefaults();
    }

    void visit()
    {
        // Start: tag, home care, general, approved; closing the approval logs out.
        tagBeacon(logIn());
        auto* start = waitForTop<QVTPaySelectViewController>(QStringLiteral("the service start screen"));
        start->btnServiceCare()->click();
        test::settle();
        press(1, QStringLiteral("the kind of home care")); // "일반 방문요양"
        press(1, QStringLiteral("the start confirmation"));
        waitFor([&] { return lastMessage().contains(QStringLiteral("시작이 승인되었습니다.")); },
                QStringLiteral("the start approval"));
        press(0, QStringLiteral("the start approval"));

        // End: tag again, the home-care report, both signatures, the record.
        tagBeacon(logIn());
        waitFor([&] { return m_delegate->reportNavigationController() != nullptr; },
                QStringLiteral("the report screen"));
        ui::NavigationController* stack = m_delegate->reportNavigationController();
        auto* report = qobject_cast<QVTReportVistForCaringViewController*>(stack->topViewController());
        if (!report)
            fail(QStringLiteral("the home-care report is not on top"));
        test::settle();
        const QString left = report->labelLeftTime()->text();
        if (left != QLatin1String("0"))
            typeInto(report->field(CareReportForm::TF_1_Body), left);
        report->tabButton(3)->click();
        report->remarkView()->setFocus();
        report->remarkView()->insertPlainText(QStringLiteral("식사 잘 하심"));
        report->buttonDone()->click();
        test::settle();
        auto* worker = qobject_cast<QVTSignatureViewController*>(stack->topViewController());
        if (!worker)
            fail(QStringLiteral("the worker's signature screen is not on top: ") + lastMessage());
        SignaturePadView* pad = worker->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(150, 90));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(150, 90));
        worker->btnConfirm()->click();
        test::settle();
        auto* recipient = qobject_cast<QVTSignatureViewController*>(stack->topViewController());
        if (!recipient || recipient == worker)
            fail(QStringLiteral("the recipient's signature screen is not on top"));
        QTest::mouseClick(recipient->contentsView(), Qt::LeftButton, {}, QPoint(40, 40));
        recipient->btnConfirm()->click();
        test::settle();
        press(1, QStringLiteral("the record's send")); // "전송"
        waitFor([&] { return lastMessage().contains(QStringLiteral("보담온 앱")); },
                QStringLiteral("the end-of-visit success"));
        press(0, QStringLiteral("the end-of-visit success"));
        // The fakes' own call logs are the harness's, not the app's.
        m_services.control->calls.clear();
        m_services.speech->calls.clear();
        test::settle();
    }

private:
    QVTPopupView* lastPopup() const
    {
        const QList<QVTPopupView*> all = m_delegate->window()->findChildren<QVTPopupView*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    QString lastMessage() const
    {
        return test::popupMessage(lastPopup()).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    }
    void press(int index, const QString& step)
    {
        QVTPopupView* popup = lastPopup();
        if (!popup || index >= popup->buttons().size())
            fail(QStringLiteral("no popup button at ") + step);
        popup->buttons().at(index)->click();
        test::settle();
    }
    template<class Screen> Screen* waitForTop(const QString& step)
    {
        Screen* screen = nullptr;
        waitFor(
            [&] {
                return (screen = qobject_cast<Screen*>(m_delegate->mainNavigationController()->topViewController()));
            },
            step);
        test::settle();
        return screen;
    }
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    QVTMainViewController* logIn()
    {
        waitFor([&] { return m_delegate->window()->rootViewController() == m_delegate->loginNavigationController(); },
                QStringLiteral("the login stack"));
        auto* login =
            qobject_cast<QVTLoginViewController*>(m_delegate->loginNavigationController()->topViewController());
        if (!login)
            fail(QStringLiteral("the login screen is not on top"));
        if (login->tfID()->text().isEmpty())
            login->tfID()->setText(kLoginID);
        login->btnInputPW()->click();
        for (const QChar digit : kPin)
            login->numPad()->digitKey(digit.digitValue())->click();
        login->btnLogin()->click();
        waitFor([&] { return m_delegate->window()->rootViewController() == m_delegate->mainNavigationController(); },
                QStringLiteral("the main screen after the login"));
        test::settle();
        auto* main = qobject_cast<QVTMainViewController*>(m_delegate->mainViewController());
        if (!main)
            fail(QStringLiteral("no main screen"));
        return main;
    }
    // "비콘 태그" with the fixture's beacon on the air until the scan has seen it; then the scan's
    // 5 seconds end.
    void tagBeacon(QVTMainViewController* main)
    {
        main->btnAutoTag()->click();
        waitFor(
            [&] {
                m_air->advertise({m_beacon, -55, QStringLiteral("fixture beacon")});
                return m_delegate->sBeaconData() == std::optional<QString>(QStringLiteral("1025100042"));
            },
            QStringLiteral("the beacon scan"));
        m_services.timers->tick();
    }

    test::FakeScreenServices m_services;
    std::unique_ptr<fake::ScopedFakePlatform> m_platform;
    std::shared_ptr<fake::FakeBleCentralFactory> m_air;
    std::unique_ptr<QVTAppInfo> m_appInfo;
    std::unique_ptr<QVTHTTPClient> m_client;
    std::unique_ptr<QVTAppDelegate> m_delegate;
    QByteArray m_beacon;
};

struct Reading
{
    int visit = 0;
    qint64 rssKb = 0;
    qint64 heapKb = 0;
};

Reading readMemory(int visit)
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return {visit, ProcessMemory::residentKb().value_or(0), qint64(info.uordblks / 1024)};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The app's log lines are not part of what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("hc.*.debug=false\nhc.*.info=false"));
    const int visits = qEnvironmentVariableIsSet("HC_SOAK_VISITS") ? qEnvironmentVariableIntValue("HC_SOAK_VISITS") : 100;
    if (visits < 10) {
        std::fprintf(stderr, "bench_visit_soak: HC_SOAK_VISITS must be at least 10\n");
        return 2;
    }
    // A loopback address of this run (127.64.0.0/10 of 127/8), so that runs side by side do not meet.
    const unsigned pid = unsigned(getpid());
    const QString address = QStringLiteral("127.%1.%2.%3").arg(64 + (pid >> 16) % 64).arg((pid >> 8) & 0xFF).arg(
        qMax(1u, pid & 0xFF));
    StandIn standIn(address);
    App app(address);

    const QList<int> marks = {1, 10, visits / 2, visits};
    std::vector<Reading> readings;
    QElapsedTimer clock;
    clock.start();
    qint64 firstTenMs = 0;
    for (int visit = 1; visit <= visits; ++visit) {
        app.visit();
        if (visit == 10)
            firstTenMs = clock.elapsed();
        if (marks.contains(visit)) {
            readings.push_back(readMemory(visit));
            std::printf("visit %3d: rss %lld kB, heap in use %lld kB\n", visit,
                        static_cast<long long>(readings.back().rssKb), static_cast<long long>(readings.back().heapKb));
            std::fflush(stdout);
        }
    }
    const double perVisitMs = double(clock.elapsed() - firstTenMs) / (visits - 10);
    const Reading& at10 = readings.at(1);
    const Reading& atEnd = readings.back();
    std::printf("time per visit (visits 11-%d): %.0f ms\n", visits, perVisitMs);
    std::printf("heap in use visit 10->%d: %+lld kB (%+.1f kB per visit)\n", visits,
                static_cast<long long>(atEnd.heapKb - at10.heapKb), double(atEnd.heapKb - at10.heapKb) / (visits - 10));
    std::printf("rss visit 10->%d: %+lld kB (%+.1f kB per visit)\n", visits,
                static_cast<long long>(atEnd.rssKb - at10.rssKb), double(atEnd.rssKb - at10.rssKb) / (visits - 10));
    std::printf("rss growth visit 10->%d: %.1f%%\n", visits, 100.0 * double(atEnd.rssKb - at10.rssKb) / double(at10.rssKb));
    std::fflush(stdout);
    // Ends without taking the app down: under a heap profiler (heaptrack) everything the visits
    // kept then shows as still allocated, by where it was allocated.
    standIn.stop();
    std::_Exit(0);
}
