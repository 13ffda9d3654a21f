// The service history screen against the in-process stand-in: the first page of the day on
// loading, the "더보기" row asking for the next page, a failed page keeping the rows and the
// "더보기" row, the range alert of the day buttons, and the manager's agency field.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/LocalService.h"
#include "model/RecordLists.h"
#include "report/QVTServiceHistoryViewController.h"
#include "ui/QVTPopupView.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::settle;

namespace {

QString historyPlanRow(const QString& name)
{
    return QStringList{"0900", "1000", name, "7", "001", "센터"}.join('^') + '^';
}

} // namespace

class TestServiceHistoryScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    std::unique_ptr<test::ServiceFixture> m_service;
    QVTFixedClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone("Asia/Seoul"))};

    void script(const QString& workCode, const QString& responseCode, const QString& data)
    {
        m_service->script(workCode, QString(), data, responseCode);
    }
    QStringList sent(const QString& workCode) const { return m_service->sent(workCode); }
    static QStringList rowNames(const QVTServiceHistoryViewController& screen)
    {
        QStringList out;
        for (const auto& r : screen.list().historyArray())
            out << r.receiver_name();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Asia/Seoul"); }

    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        m_service = std::make_unique<test::ServiceFixture>();
        m_service->reachability->setKind(NetworkKind::Cellular);
        QVERIFY(m_service->setUpSession());
    }
    void cleanup()
    {
        m_service.reset();
        m_shell.reset();
    }

    void pagesOfTheDay()
    {
        script("71", "00", historyPlanRow("A") + '|' + historyPlanRow("B") + '|' + historyPlanRow("더보기"));
        QVTServiceHistoryViewController screen(200, m_clock);
        screen.view();
        QTRY_COMPARE(rowNames(screen), (QStringList{"A", "B", "더보기"}));
        QCOMPARE(sent("71"), QStringList{"20261214^1^"});
        auto* model = screen.historyTableView()->model();
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(screen.lbNoResult()->isHidden());
        QCOMPARE(screen.lbSearchDate()->text(), QString("2026.12.14"));

        // The more-row asks for page 2 and is replaced by that page.
        auto* more =
            screen.historyTableView()->indexWidget(model->index(2, 0))->findChild<QPushButton*>("btnMore");
        QVERIFY(more);
        script("71", "00", historyPlanRow("C"));
        more->click();
        QTRY_COMPARE(rowNames(screen), (QStringList{"A", "B", "C"}));
        QCOMPARE(sent("71"), (QStringList{"20261214^1^", "20261214^2^"}));

        // Rows fit the list's width beside its vertical scroll bar: no horizontal scrolling.
        screen.view()->show();
        settle();
        QListView* list = screen.historyTableView();
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(list->visualRect(model->index(row, 0)).right() < list->viewport()->width());
        screen.view()->hide();

        // A day before today is refused; nothing moves.
        screen.dateChangePreButtonAction();
        settle();
        QCOMPARE(popupMessage(m_shell->lastPopup()), report::QVTServiceHistoryList::kPastMessage);
        QCOMPARE(screen.lbSearchDate()->text(), QString("2026.12.14"));
        QCOMPARE(rowNames(screen), (QStringList{"A", "B", "C"}));
    }

    void failedPageKeepsTheMoreRow()
    {
        script("72", "00",
               QStringList{"A", "7", "20261214090000", "", "", "001", " ", "센터"}.join('^') + "^|" +
                   QStringList{"더보기", " ", " ", " ", " ", " ", " ", " "}.join('^') + '^');
        QVTServiceHistoryViewController screen(201, m_clock);
        screen.view();
        QTRY_COMPARE(rowNames(screen), (QStringList{"A", "더보기"}));
        script("72", "00", "garbage");
        screen.requestHistoryList();
        QTRY_COMPARE(sent("72").size(), 2);
        QTRY_COMPARE(rowNames(screen), (QStringList{"A", "더보기"}));
        QCOMPARE(screen.list().nCurrentPageNo(), 1);
        // An empty day shows the no-result label.
        script("72", "00", "");
        QVERIFY(screen.list().rangeMessage("2026.12.13") == std::nullopt);
        screen.dateChangePreButtonAction();
        QTRY_COMPARE(sent("72").size(), 3);
        QCOMPARE(sent("72").last(), QString("20261213^1^"));
        QTRY_VERIFY(!screen.lbNoResult()->isHidden());
        QVERIFY(screen.list().historyArray().isEmpty());
    }

    void pickedDateAndAppearance()
    {
        script("72", "00", "");
        QVTServiceHistoryViewController screen(201, m_clock);
        screen.view();
        QTRY_COMPARE(sent("72").size(), 1);
        screen.viewWillAppear(false);
        QVERIFY(m_shell->delegate.calls.contains("textToSpeech 써비스 제공 내용보기 입니다."));
        QCOMPARE(screen.view()->findChild<QLabel*>("lbTitle")->text(), QString("서비스 제공 내용보기"));
        QCOMPARE(screen.view()->findChild<QLabel*>("lbInfo")->text(), QString("전월 1일 ~ 당일"));
        // The first of the previous month is allowed; the date sheet's choice shows that day.
        screen.dismissedDatePicker(nullptr, QDate(2026, 11, 1));
        QTRY_COMPARE(sent("72").size(), 2);
        QCOMPARE(sent("72").last(), QString("20261101^1^"));
        QCOMPARE(screen.lbSearchDate()->text(), QString("2026.11.01"));
        auto* pre = screen.view()->findChild<QPushButton*>("btnDatePre");
        QCOMPARE(pre->accessibleName(), QString("2026년 10월 31일 조회 버튼"));
        QCOMPARE(screen.view()->findChild<QPushButton*>("btnDateSearch")->accessibleName(),
                 QString("날짜선택 버튼 현재 2026년 11월 01일"));
        // A step out of the range: the message, and nothing is sent.
        pre->click();
        settle();
        QCOMPARE(popupMessage(m_shell->lastPopup()), report::QVTServiceHistoryList::kPastMessage);
        QCOMPARE(sent("72").size(), 2);
    }

    // The stand-in's own plans answer only a session with a login: without one the common reply
    // step shows the server's message and no row is added.
    void standInRefusesWithoutLogin()
    {
        QVTServiceHistoryViewController screen(200, m_clock);
        screen.view();
        QTRY_COMPARE(sent("71").size(), 1);
        QTRY_VERIFY(m_shell->lastPopup());
        QVERIFY(popupMessage(m_shell->lastPopup()).contains("L9"));
        QVERIFY(screen.list().historyArray().isEmpty());
        QVERIFY(!screen.lbNoResult()->isHidden());
    }

    // Logged in as the fixture's care worker, the plan of today comes from the stand-in's own
    // fixture: rows of that worker only, five a page, a "더보기" row when more exist.
    void standInAnswersTheLoggedInWorker()
    {
        m_service->appInfo->userInfo().setLoginID("01012345678");
        bool done = false;
        std::optional<QVTOrderedDictionary> reply;
        m_service->client->sendASyncWithCode(
            "06", QString("135790^^^"), std::nullopt, nullptr,
            [&](const QString&, const std::optional<QVTOrderedDictionary>& d, const std::optional<QString>&) {
                reply = d;
                done = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(reply);
        QVTServiceHistoryViewController screen(200); // the real clock: the fixture is seeded around today
        screen.view();
        QTRY_COMPARE(sent("71").size(), 1);
        // The first page of the worker's plans of today, as the stand-in holds them.
        const auto answer = m_service->service->history().answer(
            "71", QDate::currentDate().toString("yyyyMMdd") + "^1^", "01012345678", {"A0001"});
        QVERIFY(answer);
        QStringList expected;
        for (const QVTSchedule& row : QVTSchedule_List::initWithString(answer->data))
            expected << row.receiver_name();
        QTRY_COMPARE(rowNames(screen), expected);
        QVERIFY(!m_shell->lastPopup());
        for (const auto& row : screen.list().historyArray())
            QVERIFY2(QStringList({"홍길동", "김영희", "박순자", "더보기"}).contains(row.receiver_name()),
                     qPrintable(row.receiver_name()));
        QCOMPARE(!screen.lbNoResult()->isHidden(), expected.isEmpty());

        // An agency the worker does not manage is refused.
        QVTAgency other;
        other.setCode("A0002");
        m_service->appInfo->userInfo().setSelectAgencyInfo(other);
        QVTManagerServiceHistoryViewController manager;
        manager.view();
        QTRY_COMPARE(sent("78").size(), 1);
        QTRY_VERIFY(m_shell->lastPopup());
        QVERIFY(popupMessage(m_shell->lastPopup()).contains("99"));
        QVERIFY(manager.list().historyArray().isEmpty());
    }

    void managerSendsTheAgency()
    {
        script("78", "00", "");
        QVTAgency agency;
        agency.setCode("A0002");
        m_service->appInfo->userInfo().setSelectAgencyInfo(agency);
        QVTManagerServiceHistoryViewController screen(m_clock);
        screen.view();
        QTRY_COMPARE(sent("78"), QStringList{"20261214^1^A0002^"});
    }
};

QTEST_MAIN(TestServiceHistoryScreen)
#include "tst_service_history_screen.moc"
