// The app's screen makers: once installBuiltScreens() has run, every maker of the screen factory
// makes the real screen it names, none a placeholder; and a report asked for without a visit-end
// record makes no screen at all.
#include "ui/support/ShellTestKit.h"

#include "app/AppScreens.h"

#include "model/VisitRecords.h"
#include "platform/fake/FakePlatform.h"
#include "platform/ui/Services.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/fake/FakeQrScanner.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"

#include <QtTest>

#include <memory>

using namespace hc;

class TestAppScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Installs the built screens into the shared factory on a fake platform and fake screen
    // services, then calls each maker with made-up arguments. Each result must be non-null and
    // must not be a QVTPlaceholderViewController, and the maker's name is the failure message.
    void everyMakerMakesTheRealScreen()
    {
        fake::ScopedFakePlatform platform;
        test::installFakeScreenServices();
        // The factory from shared() lives beyond this test, so it is reset before the screens are
        // installed and again at the end.
        QVTScreenFactory::reset();
        QVTScreenFactory& f = QVTScreenFactory::shared();
        installBuiltScreens(f);

        ui::FakeQrScannerFactory scanners;
        std::unique_ptr<ui::QrScanner> scanner = scanners.create();
        const ui::WebRequest request{QUrl(QStringLiteral("http://127.0.0.1/vemona/page")), "POST",
                                     "H=&D=&S="};
        // A visit-end record of the care service type, stored in processInfo under its own
        // dictionary key; the report maker needs it, and the empty map used further down shows
        // what happens without it.
        QVTBeaconProcess_End record;
        record.setServiceType(QVTServiceType_Care);
        const QVariantMap processInfo{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(record)}};

        const QList<std::pair<const char*, std::function<ui::ViewController*()>>> makers = {
            {"login", [&] { return f.login(); }},
            {"phoneCertification", [&] { return f.phoneCertification(true); }},
            {"main", [&] { return f.main(); }},
            {"leftMenu", [&] { return f.leftMenu(); }},
            {"subWeb", [&] { return f.subWeb(request, QStringLiteral("t")); }},
            {"agencySupportWeb", [&] { return f.agencySupportWeb(request, QStringLiteral("t")); }},
            {"secondWeb", [&] { return f.secondWeb(QStringLiteral("http://127.0.0.1/public")); }},
            {"signature", [&] { return f.signature(900000, 400000, {}); }},
            {"settings", [&] { return f.settings(); }},
            {"qrAttendance", [&] { return f.qrAttendance(*scanner); }},
            {"paySelect", [&] { return f.paySelect({}, QStringLiteral("H")); }},
            {"report",
             [&] {
                 return f.report(QStringLiteral("QVTReportVistForCaringViewController"), QVTServiceType_Care,
                                 processInfo);
             }},
            {"serviceHistory", [&] { return f.serviceHistory(200); }},
            {"managerServiceHistory", [&] { return f.managerServiceHistory(201); }},
            {"commonWeb", [&] { return f.commonWeb(request, QStringLiteral("서비스 계획보기")); }},
            {"receiverScheduleWeb", [&] { return f.receiverScheduleWeb(QStringLiteral("서비스 계획보기")); }},
            {"formsList", [&] { return f.formsList(); }},
            {"noticeListWeb", [&] { return f.noticeListWeb(request, QStringLiteral("공지사항")); }},
            {"termsWeb", [&] { return f.termsWeb(request); }},
            {"pinChange", [&] { return f.pinChange(); }},
            {"termsAgreeNative", [&] { return f.termsAgreeNative(); }},
        };
        for (const auto& [name, make] : makers) {
            // The unique_ptr owns each screen and deletes it at the end of its iteration, before
            // the next maker runs.
            std::unique_ptr<ui::ViewController> screen(make());
            QVERIFY2(screen, name);
            QVERIFY2(!qobject_cast<QVTPlaceholderViewController*>(screen.get()), name);
        }

        // Nothing to report on: no screen.
        QCOMPARE(f.report(QStringLiteral("QVTReportVisitViewController"), QVTServiceType_Care, {}), nullptr);

        // The scanner that qrAttendance used is dropped first, and then the shared factory and the
        // services are reset so that nothing carries over to other tests.
        scanner.reset();
        QVTScreenFactory::reset();
        ui::Services::reset();
    }
};

QTEST_MAIN(TestAppScreens)
#include "tst_app_screens.moc"
