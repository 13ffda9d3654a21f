#pragma once
// Shared by the report screens' tests: an ended visit, the fake delegate whose report countdown
// runs on the shell's fake timers, a report presented as its own stack over a plain root (as the
// main screen opens it), the screen the app's factory makes, popups by their text, the report
// time-out, and the two signatures up to the accepted "91".
#include "account/support/AccountTestKit.h"

#include "app/AppScreens.h"

#include "localservice/LocalService.h"
#include "model/QVTUserInfo.h"
#include "model/VisitRecords.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/fake/FakeTimerService.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"

#include <QtTest>

namespace hc::test {

inline QVTBeaconProcess_End endedVisit(int serviceType, const QString& total)
{
    QVTBeaconProcess_End end;
    end.setBeaconID(QStringLiteral("BCN-9"));
    end.setTime_end_Str(QStringLiteral("20261214153000"));
    end.setAllowNum(QStringLiteral("L0000009"));
    end.setReciverName(QStringLiteral("박수급"));
    end.setTime_total(total);
    end.setTime_start_Date(QStringLiteral("2026.12.14"));
    end.setTime_start_Time(QStringLiteral("14:00"));
    end.setTime_end_Date(QStringLiteral("2026.12.14"));
    end.setTime_end_Time(QStringLiteral("15:30"));
    end.setServiceType(serviceType);
    end.setRecognitionCheckYn(QStringLiteral("N"));
    return end;
}

// The processInfo the main screen hands to the report maker.
inline QVariantMap endedVisitInfo(int serviceType, const QString& total)
{
    return {{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(endedVisit(serviceType, total))}};
}

// The report screen the app's factory makes by its class name for serviceType over an ended visit
// of total minutes.
inline std::unique_ptr<ui::ViewController> builtReport(const QString& name, int serviceType,
                                                       const QString& total = QStringLiteral("60"))
{
    QVTScreenFactory factory = QVTScreenFactory::defaults();
    installBuiltScreens(factory);
    return std::unique_ptr<ui::ViewController>(
        factory.report(name, serviceType, endedVisitInfo(serviceType, total)));
}

class ReportDelegate : public CountdownDelegate
{
public:
    void startReportTimer() override
    {
        FakeAppDelegate::startReportTimer();
        countdown.startReportTimer();
    }
    void stopReportTimer() override
    {
        FakeAppDelegate::stopReportTimer();
        countdown.stopReportTimer();
    }
    bool isReportTimerRunning() const override { return countdown.isReportTimerRunning(); }
    int reportTimerCnt() const override { return countdown.reportTimerCnt(); }
};

inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

struct ReportScreenKit
{
    std::unique_ptr<AccountFixture> fx = std::make_unique<AccountFixture>();
    std::unique_ptr<ReportDelegate> delegate = std::make_unique<ReportDelegate>();
    QPointer<ui::NavigationController> report;

    ReportScreenKit()
    {
        delegate->windowObject = fx->shell.window.get();
        delegate->install();
        SignatureScreenHooks::installed().beaconBatteryValue = [] { return QStringLiteral("5"); };
    }
    ~ReportScreenKit()
    {
        fx->delegate.install();
        delegate.reset();
        fx.reset();
        SignatureScreenHooks::installed() = SignatureScreenHooks();
    }

    void present(ui::ViewController* screen)
    {
        fx->service.appInfo->userInfo().setSelectUserType(QVTUserType_Helper);
        fx->service.appInfo->setLogin(true);
        auto* root = new QVTBaseViewController;
        fx->stack = new ui::NavigationController(root);
        fx->shell.window->setRootViewController(fx->stack);
        fx->shell.window->makeKeyAndVisible();
        report = new ui::NavigationController(screen);
        root->present(report, false);
        delegate->reportNavigation = report;
        settle();
    }

    // A Screen for serviceType over an ended visit of total minutes, presented.
    template <class Screen> Screen* open(int serviceType, const QString& total)
    {
        auto* screen = new Screen(serviceType);
        screen->setProcessInfo(endedVisit(serviceType, total));
        present(screen);
        return screen;
    }

    // The report time on the fake timers: progress shows 1 after 599 s, the time-out alert comes at
    // 600 s, and its "확인" closes the report stack. The caller checks QTest::currentTestFailed().
    template <class Screen> void runOutReportTime(QProgressBar* progress)
    {
        fx->shell.timers->tick(599);
        QCOMPARE(progress->value(), 1);
        fx->shell.timers->tick();
        QVTPopupView* alert = popup(Screen::kTimeOutText);
        QVERIFY(alert);
        press(alert, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!delegate->reportNavigation, 5000);
    }

    QVTPopupView* popup(const QString& fragment, int timeoutMs = 10000)
    {
        QVTPopupView* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QVTPopupView* each : fx->shell.popups()) {
                    if (popupMessage(each).contains(fragment))
                        found = each;
                }
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    // From the worker's signature screen on top to the accepted visit end; the record the
    // stand-in keeps.
    std::optional<localservice::EndedVisit> signAndSend()
    {
        auto* worker = qobject_cast<QVTSignatureViewController*>(report->topViewController());
        if (!worker || worker->signType() != 900001)
            return std::nullopt;
        SignaturePadView* pad = worker->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(150, 90));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(150, 90));
        worker->btnConfirm()->click();
        settle();
        auto* recipient = qobject_cast<QVTSignatureViewController*>(report->topViewController());
        if (!recipient || recipient->signType() != 900002)
            return std::nullopt;
        QTest::mouseClick(recipient->contentsView(), Qt::LeftButton, {}, QPoint(40, 40));
        recipient->btnConfirm()->click();
        settle();
        QVTPopupView* confirm = popup(QStringLiteral("[시작시간]"));
        if (!confirm)
            return std::nullopt;
        press(confirm, 1);
        if (!popup(QStringLiteral("보담온 앱")))
            return std::nullopt;
        return fx->service.service->visitEnds().endedVisit(QStringLiteral("BCN-9"));
    }
};

} // namespace hc::test
