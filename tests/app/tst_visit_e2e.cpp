// A visit from the tag to the approval, inside the real application delegate against the
// in-process stand-in answering from its development fixture (users and visits): the care worker
// logs in with the PIN, the fake BLE central advertises the fixture's beacon, the beacon tag looks
// it up and tags, the service start screen starts home care and the approval logs out; logged in
// again, the fixture's NFC tag finds the visit of yesterday left open and closes it. The whole
// road: from the login (the first start marked done; the first start itself runs in
// tst_first_start) through the tag, service start, closing tag, home-care report and both
// signatures to the accepted end-of-visit record, after which that beacon starts a new visit.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "account/QVTLoginViewController.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/fake/FakeBleCentral.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "report/QVTReportVistForCaringViewController.h"
#include "report/QVTSignatureViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/BeaconEncoder.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTPaySelectViewController.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestVisitEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    std::unique_ptr<QVTAppDelegate> m_delegate;
    std::shared_ptr<fake::FakeBleCentralFactory> m_air;

    QVTPopupView* lastPopup() const { return test::lastPopupOf(*m_delegate); }
    QString lastMessage() const
    {
        return test::popupMessage(lastPopup()).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    }
    void press(int index)
    {
        QVTPopupView* popup = lastPopup();
        QVERIFY(popup);
        popup->buttons().at(index)->click();
        settle();
    }
    QVTMainViewController* logIn()
    {
        return test::logInThroughDelegate(*m_delegate, QStringLiteral("01012345678"),
                                          QStringLiteral("135790"));
    }

    // The delegate with the first start marked done, its beacon scanner on the fake air.
    void launch()
    {
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        QVERIFY(m_app->service->setUpSession());
        const BeaconConfig config = BeaconConfig::defaults();
        QVTAppDelegate::Dependencies deps;
        deps.beaconScanner =
            std::make_unique<BeaconScanner>(m_air, BeaconDecoder(config), std::make_shared<BeaconLists>());
        deps.beaconUuid = config.uuid();
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        m_delegate->didFinishLaunchingWithOptions();
        settle(30);
    }
    // "비콘 태그" with the fixture's beacon 1025100042 on the air until the scan has seen it, then
    // the scan's 5 seconds end.
    void tagFixtureBeacon(QVTMainViewController* main)
    {
        main->btnAutoTag()->click();
        const std::optional<QByteArray> beacon =
            BeaconEncoder(BeaconConfig::defaults()).manufacturerData(16401, 42, 0, 0);
        QVERIFY(beacon);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                m_air->advertise({*beacon, -55, QStringLiteral("fixture beacon")});
                return m_delegate->sBeaconData() == std::optional<QString>(QStringLiteral("1025100042"));
            }(),
            10000);
        m_app->services.timers->tick(); // the 5 seconds are over
    }
    QVTPaySelectViewController* serviceStartScreen()
    {
        QVTPaySelectViewController* start = nullptr;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((start = qobject_cast<QVTPaySelectViewController*>(
                                          m_delegate->mainNavigationController()->topViewController())),
                                     10000);
        }();
        settle();
        return start;
    }
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.93"));
        m_app->service->reachability->setKind(NetworkKind::Cellular);
        installBuiltScreens(QVTScreenFactory::shared());
        m_air = std::make_shared<fake::FakeBleCentralFactory>();
    }
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
    }

    void beaconVisitThenTheNfcTagClosesAVisitLeftOpen()
    {
        launch();
        const BeaconConfig config = BeaconConfig::defaults();

        QVTMainViewController* main = logIn();
        QVERIFY(main);
        QVERIFY(!main->btnAutoTag()->isHidden());

        // The beacon tag: the scan runs, the air carries the fixture's beacon.
        tagFixtureBeacon(main);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("10")).size(), 1, 10000);
        QCOMPARE(m_app->service->sent(QStringLiteral("14")),
                 QStringList{config.uuid() + QStringLiteral("^1025100042|^")});
        QCOMPARE(m_app->service->sent(QStringLiteral("10")), QStringList{QStringLiteral("1025100042^05^")});

        // The service start screen: home care, general, confirmed.
        QVTPaySelectViewController* start = serviceStartScreen();
        QVERIFY(start);
        QCOMPARE(start->accessType(), QStringLiteral("H"));
        QVERIFY(start->btnServiceCare()->isEnabled());
        QVERIFY(start->btnServiceBath()->isEnabled());
        QVERIFY(!start->btnServiceNurse()->isEnabled());
        start->btnServiceCare()->click();
        settle();
        press(1); // "일반 방문요양"
        QVERIFY(lastMessage().startsWith(QStringLiteral("홍길동님의 방문요양 서비스를 시작합니다.")));
        press(1);
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(),
                                  QStringLiteral("홍길동님의 방문요양 서비스 시작이 승인되었습니다."), 10000);
        const QStringList startRequest = m_app->service->sent(QStringLiteral("11")).value(0).split(u'^');
        QCOMPARE(startRequest.mid(0, 3),
                 (QStringList{QStringLiteral("1025100042"), QStringLiteral("05"), QStringLiteral("001")}));
        QCOMPARE(startRequest.value(4), QStringLiteral("A0001"));
        QCOMPARE(startRequest.value(8), QStringLiteral("N"));
        QCOMPARE(Settings::isServiceStart(),
                 std::optional<QString>(QStringLiteral("1025100042^L1403021587")));
        QVERIFY(!m_app->service->service->visits()
                     .openVisitStart(QStringLiteral("01012345678"), QStringLiteral("R0001"))
                     .isEmpty());
        press(0); // the approval closes: the battery value is "0" after a beacon tag, so logout
        QVERIFY(m_app->services.control->calls.contains(QStringLiteral("suspend")));

        // Logged in again: the NFC tag of 김영희, whose visit of yesterday is still open.
        main = logIn();
        QVERIFY(main);
        main->btnNFCTag()->click();
        QTRY_COMPARE(m_app->platform->nfc->sessionsPolling(), 1);
        m_app->platform->nfc->present({{NfcTagType::Mifare, QByteArray::fromHex("04A10B2C3D4E80")}});
        QTRY_COMPARE(lastMessage(), QVTMainViewController::kNfcSuccessText);
        press(0);
        QTRY_VERIFY_WITH_TIMEOUT(
            lastMessage().startsWith(QStringLiteral("종료되지 않은 서비스가 있습니다. 김영희님의")), 10000);
        QCOMPARE(m_app->service->sent(QStringLiteral("10")).last(), QStringLiteral("04A10B2C3D4E80^02^"));
        press(0);
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(),
                                  QStringLiteral("미종료 서비스의 종료 처리가 승인되었습니다."), 10000);
        QCOMPARE(m_app->service->service->visits().openVisitStart(QStringLiteral("01012345678"),
                                                                  QStringLiteral("R0002")),
                 QString());
    }

    void wholeVisitFromTheTagToTheRecordThenANewVisit()
    {
        // The stand-in's clock, moved on by hand so the visit lasts an hour.
        QDateTime now(QDate::currentDate(), QTime(10, 0));
        m_app->service->service->setClock([&now] { return now; });
        launch();
        const QString beaconId = QStringLiteral("1025100042");

        // Tag and service start: home care, general, approved (the approval logs out).
        QVTMainViewController* main = logIn();
        QVERIFY(main);
        tagFixtureBeacon(main);
        QVTPaySelectViewController* start = serviceStartScreen();
        QVERIFY(start);
        start->btnServiceCare()->click();
        settle();
        press(1);              // "일반 방문요양"
        now = now.addSecs(60); // the start is confirmed a minute after the tag
        press(1);
        QTRY_COMPARE_WITH_TIMEOUT(lastMessage(),
                                  QStringLiteral("홍길동님의 방문요양 서비스 시작이 승인되었습니다."), 10000);
        press(0);
        QCOMPARE(Settings::isServiceStart(),
                 std::optional<QString>(beaconId + QStringLiteral("^L1403021587")));
        const QString today = now.date().toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(m_app->service->sent(QStringLiteral("11")).value(0).section(u'^', 3, 3),
                 today + QStringLiteral("100000")); // the tag's time

        // An hour after the tag the closing tag ends the visit and the home-care report comes up.
        now = now.addSecs(59 * 60);
        main = logIn();
        QVERIFY(main);
        tagFixtureBeacon(main);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->reportNavigationController(), 10000);
        ui::NavigationController* stack = m_delegate->reportNavigationController();
        auto* report = qobject_cast<QVTReportVistForCaringViewController*>(stack->topViewController());
        QVERIFY(report);
        settle();
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("60"));
        typeInto(report->field(CareReportForm::TF_1_Body), QStringLiteral("30"));
        typeInto(report->field(CareReportForm::TF_5_Communication), QStringLiteral("30"));
        report->tabButton(3)->click();
        report->remarkView()->setFocus();
        report->remarkView()->insertPlainText(QStringLiteral("식사 잘 하심"));
        report->buttonDone()->click();
        settle();

        // The worker's and the recipient's signatures, then the record is sent ("91").
        auto* worker = qobject_cast<QVTSignatureViewController*>(stack->topViewController());
        QVERIFY(worker);
        QCOMPARE(worker->signType(), 900001);
        SignaturePadView* pad = worker->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(150, 90));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(150, 90));
        worker->btnConfirm()->click();
        settle();
        auto* recipient = qobject_cast<QVTSignatureViewController*>(stack->topViewController());
        QVERIFY(recipient);
        QCOMPARE(recipient->signType(), 900002);
        QTest::mouseClick(recipient->contentsView(), Qt::LeftButton, {}, QPoint(40, 40));

        // Closing the window now asks first; "취소" keeps the window, the report and both
        // signatures as they were.
        ui::Window* window = m_delegate->window();
        QVERIFY(!window->close());
        QCOMPARE(lastMessage(), QVTAppDelegate::kUnsentReportQuestion);
        QCOMPARE(lastPopup()->buttons().at(0)->text(), QStringLiteral("취소"));
        QCOMPARE(lastPopup()->buttons().at(1)->text(), QStringLiteral("종료"));
        press(0);
        QVERIFY(window->isVisible());
        QCOMPARE(stack->viewControllers().size(), 3);
        QCOMPARE(stack->topViewController(), recipient);
        QVERIFY(worker->contentsView()->canvas().hasImage());
        QVERIFY(recipient->contentsView()->canvas().hasImage());
        QCOMPARE(report->field(CareReportForm::TF_1_Body)->text(), QStringLiteral("30"));
        QCOMPARE(report->remarkView()->toPlainText(), QStringLiteral("식사 잘 하심"));
        recipient->btnConfirm()->click();
        settle();
        const QString dotted = now.date().toString(QStringLiteral("yyyy.MM.dd"));
        QVERIFY2(lastMessage().contains(
                     QStringLiteral("[시작시간]\n%1 10:00:00\n[종료시간]\n%1 11:00:00").arg(dotted)),
                 qPrintable(lastMessage()));
        press(1); // "전송"
        QTRY_VERIFY_WITH_TIMEOUT(lastMessage().contains(QStringLiteral("보담온 앱")), 10000);

        // The stand-in holds the 59-field record and both images; the visit is no longer open.
        const std::optional<localservice::EndedVisit> kept =
            m_app->service->service->visitEnds().endedVisit(beaconId);
        QVERIFY(kept);
        QCOMPARE(kept->workCode, QStringLiteral("91"));
        QCOMPARE(kept->allowNum, QStringLiteral("R0001"));
        QCOMPARE(kept->fields.size(), 59);
        QCOMPARE(kept->fields.at(3), QStringLiteral("30"));
        QCOMPARE(kept->fields.at(7), QStringLiteral("30"));
        QCOMPARE(kept->fields.at(32), QStringLiteral("식사 잘 하심"));
        QCOMPARE(kept->fields.at(57), QStringLiteral("N")); // the recipient signed
        QVERIFY(!kept->workerSignature.isNull());
        QVERIFY(!kept->recipientSignature.isNull());
        QCOMPARE(m_app->service->sent(QStringLiteral("91")).size(), 1);
        QCOMPARE(m_app->service->service->visits().openVisitStart(QStringLiteral("01012345678"),
                                                                  QStringLiteral("R0001")),
                 QString());
        press(0); // the success alert: no all-day care, the battery check logs out
        QCOMPARE(Settings::isServiceStart().value_or(QString()), QString());

        // The care worker's provided services ("72") of the day list the visit, from the start the
        // app sent to the closing tag.
        const QString row = QStringLiteral("홍길동^L1403021587^") + today + QStringLiteral("100000^") +
                            today + QStringLiteral("110000^60^001^ ^행복 재가센터^");
        QStringList rows;
        for (int page = 1; page <= 3; ++page) {
            const auto answer = m_app->service->service->history().answer(
                QStringLiteral("72"), today + QStringLiteral("^%1^").arg(page), QStringLiteral("01012345678"),
                {QStringLiteral("A0001")});
            QVERIFY(answer);
            rows << answer->data.split(u'|');
        }
        QVERIFY2(rows.count(row) == 1, qPrintable(rows.join(u'\n')));

        // The next tag of that beacon starts a new visit.
        now = now.addSecs(5 * 60);
        main = logIn();
        QVERIFY(main);
        tagFixtureBeacon(main);
        start = serviceStartScreen();
        QVERIFY(start);
        QCOMPARE(start->accessType(), QStringLiteral("H"));
        QCOMPARE(m_app->service->sent(QStringLiteral("10")).size(), 3);
    }
};

QTEST_MAIN(TestVisitEndToEnd)
#include "tst_visit_e2e.moc"
