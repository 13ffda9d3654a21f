// The main screen against the in-process stand-in, with scripted "81" and "86" replies: the layout
// of every role by permission string, the role chooser's rows, the agency and recipient picks
// (with "취소" setting the role back), the web bridge's three hidden paths, "title" links and
// links off the server, the query reading and the pending push hand-off.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/LocalService.h"
#include "model/ServiceType.h"
#include "model/Settings.h"
#include "platform/ui/NavigationController.h"
#include "report/QVTSignatureViewController.h"
#include "ui/DimmedView.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTUserTypeChooser.h"
#include "visit/QVTMainViewController.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

namespace {
// Three agency records separated by "|", each encoded code, code and name.
const QString kAgencies3 = QStringLiteral("AE1^G1^첫기관|AE2^G2^둘째기관|AE3^G3^셋째기관");
// Two recipient records of five fields; the second gives a birth year alone, "1945".
const QString kRecipients2 = QStringLiteral("ENC1^A1^3^19400101^김영희|ENC2^A2^7^1945^이순자");

struct Served
{
    QString workCode;
    QString data;
};

QVTAgency agency(const QString& codeEnc, const QString& code, const QString& name)
{
    QVTAgency a;
    a.setCodeEnc(codeEnc);
    a.setCode(code);
    a.setName(name);
    return a;
}

// The same record as the first in kRecipients2, so init's chosen recipient is that row.
QVTReciver recipient()
{
    QVTReciver r;
    r.initWithString(QStringLiteral("ENC1^A1^3^19400101^김영희"));
    return r;
}
} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    QPointer<ui::NavigationController> m_stack;
    QPointer<QVTMainViewController> m_main;
    QPointer<QVTPlaceholderViewController> m_menu;

    QVTUserInfo& user() { return m_env->service.appInfo->userInfo(); }
    ui::FakeWebView* web() const { return qobject_cast<ui::FakeWebView*>(m_main->webView()); }

    void script(const QString& workCode, const QString& responseCode, const QString& data)
    {
        m_env->service.script(workCode, QString(), data, responseCode);
    }
    // Rebuilds the screen for the given permission string and role; settle() lets layout and any
    // page load finish.
    void layOut(const QString& permission, int userType)
    {
        user().setPermission(permission);
        user().setSelectUserType(userType);
        m_main->makeViewForUserType();
        settle();
    }
    // What the stand-in reads from a page request: the web work code and the data.
    Served served(const ui::WebRequest& request)
    {
        // Clearing the log first makes its last entry this request's, and an empty log reads
        // "(none)".
        m_env->service.service->clearRequestLog();
        QNetworkAccessManager network;
        QNetworkRequest post(request.url);
        // Resends the page request with its own headers and body, as the web view would.
        for (const auto& header : request.headers)
            post.setRawHeader(header.first, header.second);
        QNetworkReply* reply = network.post(post, request.body);
        // The lambda gives the QTRY macro a void function to return from on failure, since
        // served() returns a value.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000); }();
        reply->deleteLater();
        const QList<localservice::RequestLogEntry> log = m_env->service.service->requestLog();
        if (log.isEmpty())
            return {QStringLiteral("(none)"), QString()};
        return {log.last().workCode, log.last().data};
    }
    QVTPlaceholderViewController* pushedWeb() const
    {
        // Null unless the top controller is a placeholder for the agency support web screen.
        return QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                QStringLiteral("QVTAgencySupportWebViewController"));
    }
    QWidget* chooserShown() const
    {
        // The chooser sits in the shared dimmed view; a missing or hidden dimmed view means no
        // chooser is shown.
        ui::View* dimmed = DimmedView::shared();
        if (!dimmed || dimmed->isHidden())
            return nullptr;
        return dimmed->findChild<QWidget*>(QStringLiteral("selectUserTypeView"));
    }

    // A web bridge table's URL with {server} and the three link texts filled in.
    QString bridgeUrl(QString url) const
    {
        // The three link texts come from the hidden configuration, so the table needs no copy of
        // them.
        const auto hidden = HiddenConfig::current();
        return url.replace("{server}", m_env->service.serverIP())
            .replace("{contract}", hidden->value(HiddenKey::ContractStatusLinkText))
            .replace("{tag}", hidden->value(HiddenKey::TagApplicationLinkText))
            .replace("{evaluation}", hidden->value(HiddenKey::EvaluationDateLinkText));
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        QVERIFY(m_env->service.setUpSession());
        m_main = new QVTMainViewController;
        m_stack = new ui::NavigationController(m_main);
        // A placeholder left menu records the calls it gets, such as moveNoticeList.
        m_menu = new QVTPlaceholderViewController(QStringLiteral("QVTLeftMenuViewController"),
                                                  QStringLiteral("메뉴"));
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->shell.delegate.mainScreen = m_main;
        m_env->shell.delegate.leftMenu = m_menu;
        m_env->showStack(m_stack);
        settle();
        // A chosen agency and recipient are in place, so pages send AE1 and ENC1 data.
        user().setSelectAgencyInfo(agency("AE1", "G1", "첫기관"));
        user().setSelectReciverInfo(recipient());
        // Clears the calls made while showing the stack, so the tests see only their own.
        m_env->shell.delegate.calls.clear();
    }
    void cleanup()
    {
        // The stack and menu go before the environment they use; settle() runs the deferred
        // deletions first.
        delete m_stack.data();
        delete m_menu.data();
        settle();
        m_env.reset();
    }

    void layoutByRole_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QString>("button"); // "" hidden
        QTest::addColumn<bool>("tagging");
        QTest::addColumn<bool>("trainee");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("exit"); // anchor and offset
        QTest::addColumn<QString>("buttonAt");
        QTest::addColumn<QString>("page"); // "workCode data", "" none
        const QString main = QVTMainViewController::kDefaultTitle;
        QTest::newRow("recipient only") << "0010000000" << int(QVTUserType_Receiver) << 138 << "" << false
                                        << false << QVTMainViewController::kRecipientTitle << "tag+0"
                                        << ""
                                        << "87 ENC1^A1^3^";
        // The agency page sends the chosen agency's three fields and the page selector, "0" by
        // default.
        QTest::newRow("agency manager only") << "0000100000" << int(QVTUserType_AgencyManager) << 138 << ""
                                             << false << false << main << "tag+0"
                                             << ""
                                             << "81 AE1^G1^첫기관^0^";
        // Native roles load no page; the exit button sits a set offset below the auto tag button,
        // or the QR button for a trainee.
        QTest::newRow("care worker only")
            << "1000000000" << int(QVTUserType_Helper) << 186 << "" << true << false << main << "tag+75"
            << ""
            << "";
        QTest::newRow("trainee only")
            << "0000000010" << int(QVTUserType_Student) << 192 << "" << false << true << main << "tag+54"
            << ""
            << "";
        // Several roles add the role chooser button, so the bottom view grows from 186 to 246 and
        // the button sits 135 below the tag button.
        QTest::newRow("several, care worker") << "1000000010" << int(QVTUserType_Helper) << 246
                                              << "사용자선택(요양요원)" << true << false << main << "tag+75"
                                              << "tag+135"
                                              << "";
        QTest::newRow("several, test-only service manager")
            << "0000100100" << int(QVTUserType_ServiceManager) << 246 << "사용자선택(서비스관리자)" << true
            << false << main << "tag+75"
            << "tag+135"
            << "";
        QTest::newRow("several, trainee") << "1000000010" << int(QVTUserType_Student) << 291
                                          << "사용자선택(교육생)" << false << true << main << "qr+99"
                                          << "qr+153"
                                          << "";
        QTest::newRow("several, recipient")
            << "1010000000" << int(QVTUserType_Receiver) << 192 << "사용자선택(수급자(보호자))" << false
            << false << QVTMainViewController::kRecipientTitle << "tag+0"
            << "tag+54"
            << "87 ENC1^A1^3^";
        // With no role chosen, the button shows the care worker's label and the screen stays a web
        // one that loads nothing.
        QTest::newRow("several, no role chosen")
            << "1010000000" << int(QVTUserType_None) << 192 << "사용자선택(요양요원)" << false << false
            << main << "tag+0"
            << "tag+54"
            << "";
    }
    void layoutByRole()
    {
        QFETCH(QString, permission);
        QFETCH(int, type);
        QFETCH(int, bottom);
        QFETCH(QString, button);
        QFETCH(bool, tagging);
        QFETCH(bool, trainee);
        QFETCH(QString, title);
        QFETCH(QString, exit);
        QFETCH(QString, buttonAt);
        QFETCH(QString, page);
        layOut(permission, type);

        QCOMPARE(user().lastSelectUserType(), type);
        QCOMPARE(m_main->lbTitle()->text(), title);
        QCOMPARE(m_main->bottomView()->height(), bottom);
        // The bottom view runs from just below the scroll view to the bottom of the screen.
        QCOMPARE(m_main->bottomView()->y(), m_main->scrollView()->geometry().bottom() + 1);
        QCOMPARE(m_main->bottomView()->geometry().bottom() + 1, m_main->view()->height());
        QCOMPARE(!m_main->btnSelectUserType()->isHidden(), !button.isEmpty());
        if (!button.isEmpty())
            QCOMPARE(m_main->btnSelectUserType()->text(), button);
        QCOMPARE(!m_main->btnAutoTag()->isHidden(), tagging);
        QCOMPARE(!m_main->btnNFCTag()->isHidden(), tagging);
        QCOMPARE(!m_main->btnQR()->isHidden(), trainee);
        QCOMPARE(!m_main->studentGuideView()->isHidden(), trainee);
        // Tagging and trainee roles show the native container; every other role shows the web view
        // in the scroll view's place.
        const bool native = tagging || trainee;
        QCOMPARE(!m_main->containerView()->isHidden(), native);
        QCOMPARE(m_main->isWebViewShown(), !native);
        if (!native)
            QCOMPARE(m_main->webView()->widget()->parentWidget()->geometry(),
                     m_main->scrollView()->geometry());
        // A spec such as "qr+99" means the QR button's y plus 99; any other prefix measures from
        // the auto tag button.
        auto anchorY = [this](const QString& spec) {
            const QWidget* anchor = spec.startsWith("qr") ? m_main->btnQR() : m_main->btnAutoTag();
            return anchor->y() + spec.section('+', 1).toInt();
        };
        QCOMPARE(m_main->btnExit()->y(), anchorY(exit));
        if (!buttonAt.isEmpty())
            QCOMPARE(m_main->btnSelectUserType()->y(), anchorY(buttonAt));
        if (tagging) // the tag guide at the bottom of the scroll view, as wide as it
            QCOMPARE(m_main->tagGuideView()->geometry().bottom() + 1, m_main->scrollView()->height());

        const bool webRole = !native;
        // Only web roles stop the beacon and run the test user check.
        QCOMPARE(m_env->shell.delegate.calls.contains("stopProcessBeacon"), webRole);
        QCOMPARE(m_env->shell.delegate.calls.contains("testUserCheck"), webRole);
        if (page.isEmpty()) {
            QVERIFY(web()->loads.isEmpty());
            return;
        }
        QCOMPARE(web()->loads.size(), 1);
        const ui::WebRequest request = web()->loads.last();
        // The recipient role loads its own page; any other web role here loads the agency manager
        // page.
        const HiddenKey path =
            type == QVTUserType_Receiver ? HiddenKey::RecipientPagePath : HiddenKey::AgencyManagerPagePath;
        QCOMPARE(request.url.toString(), m_env->service.pageURL(path));
        const Served got = served(request);
        QCOMPARE(got.workCode + " " + got.data, page);
    }

    void agencyPageSelectorIsSentOnce()
    {
        // The selector "2" is sent with the first load only; the next load sends "0" again.
        m_main->setSAgencyManager_LoadPage(QStringLiteral("2"));
        layOut(QStringLiteral("0000100000"), QVTUserType_AgencyManager);
        layOut(QStringLiteral("0000100000"), QVTUserType_AgencyManager);
        QCOMPARE(web()->loads.size(), 2);
        QCOMPARE(served(web()->loads.at(0)).data, QStringLiteral("AE1^G1^첫기관^2^"));
        QCOMPARE(served(web()->loads.at(1)).data, QStringLiteral("AE1^G1^첫기관^0^"));
    }

    void chooserRows_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<qreal>("height");
        // The height is 65 above the rows, 50 per row, 0.5 per separator and 30 below: two rows
        // give 65 + 100 + 0.5 + 30 = 195.5, and no role gives 95.
        QTest::newRow("care worker and trainee")
            << "1000000010" << QStringList{"요양보호사", "교육생"} << 195.5;
        QTest::newRow("all five, two with a test permission")
            << "1011101011"
            << QStringList{"요양보호사", "수급자 (보호자) T", "기관관리자", "서비스관리자", "교육생 T"}
            << 65 + 5 * 50 + 4 * 0.5 + 30;
        QTest::newRow("no role") << "0000000000" << QStringList() << 95.0;
        // A permission string that is not ten characters long shows no chooser and makes no
        // delegate calls.
        QTest::newRow("permission of another length") << "10000" << QStringList() << -1.0;
    }
    void chooserRows()
    {
        QFETCH(QString, permission);
        QFETCH(QStringList, titles);
        QFETCH(qreal, height);
        layOut(permission, QVTUserType_Helper);
        m_env->shell.delegate.calls.clear();
        m_main->btnSelectUserType()->click();
        settle();
        if (height < 0) {
            QVERIFY(!chooserShown());
            QVERIFY(m_env->shell.delegate.calls.isEmpty());
            return;
        }
        QWidget* chooser = chooserShown();
        QVERIFY(chooser);
        QVERIFY(m_env->shell.delegate.calls.contains("textToSpeech 사용자를 선택하세요."));
        QCOMPARE(m_env->shell.accessibility->announcements.last().data(), chooser);
        QVTUserTypeChooser* c = m_main->chooser();
        QCOMPARE(c->chooserHeight(), height);
        QStringList shown;
        qreal previousBottom = 0;
        const QList<QRectF> frames = c->rowFrames();
        // Slots without a role have no title label and are skipped; row counts only the shown
        // ones, the first at y 65 and each next one 0.5 below the one before.
        for (int slot = 0, row = 0; slot < 5; ++slot) {
            QLabel* title = c->rowTitleLabel(slot);
            if (!title)
                continue;
            shown << title->text();
            // Each row button's tag is the user type of its slot.
            QCOMPARE(ui::tag(c->rowButton(slot)), QVTUserInfo::userTypeForSlot(slot));
            const QRectF frame = frames.at(row);
            QCOMPARE(c->rowView(slot)->property("hcFrame").toRectF(), frame);
            QCOMPARE(frame.y(), row == 0 ? 65.0 : previousBottom + 0.5);
            previousBottom = frame.bottom();
            ++row;
        }
        QCOMPARE(shown, titles);
        const QList<ui::View*> separators =
            chooser->findChildren<ui::View*>(QRegularExpression("^userTypeSeparator_"));
        // One separator between each pair of rows, none for one or no rows.
        QCOMPARE(separators.size(), std::max<qsizetype>(0, titles.size() - 1));
        for (ui::View* line : separators) {
            QCOMPARE(line->property("hcFrame").toRectF().height(), 0.5);
            QCOMPARE(line->backgroundColor(), QColor(210, 210, 210));
        }
        // Cancel closes the chooser and leaves the role as it was.
        c->cancelButton()->click(); // only closes
        settle();
        QVERIFY(!chooserShown());
        QCOMPARE(user().selectUserType(), int(QVTUserType_Helper));
    }

    void picks_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("popupTitle"); // "" no popup
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("row");    // the row tapped before the button, -1 none
        QTest::addColumn<int>("button"); // 0 취소, 1 확인
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("kept"); // rows of the list kept as the user's own; -1 none
        // Slot 2 asks for agencies with "81" and slot 1 for recipients with "86"; kept is the size
        // of the user's agency or recipient list, -1 when unset.
        const int agencyManager = int(QVTUserType_AgencyManager);
        const int recipientType = int(QVTUserType_Receiver);
        const QString agencies = QVTUserTypeChooser::kAgencyPopupTitle;
        const QString recipients = QVTUserTypeChooser::kRecipientPopupTitle;
        // A single agency is chosen directly, with no popup.
        QTest::newRow("one agency: no popup")
            << 2 << "00"
            << "AE2^G2^둘째기관"
            << "" << QStringList() << -1 << -1 << agencyManager << "둘째기관"
            << "81 AE2^G2^둘째기관^0^" << 1;
        // Pressing 확인 without tapping a row chooses the first.
        QTest::newRow("three agencies, 확인 untouched: the first")
            << 2 << "00" << kAgencies3 << agencies << QStringList{"첫기관", "둘째기관", "셋째기관"} << -1 << 1
            << agencyManager << "첫기관"
            << "81 AE1^G1^첫기관^0^" << 3;
        // Tapping AE2 chooses AE9: both carry code G2, and the last record with the chosen code
        // wins.
        QTest::newRow("equal codes: the last match")
            << 2 << "00"
            << "AE2^G2^둘째기관|AE9^G2^같은코드" << agencies << QStringList{"둘째기관", "같은코드"} << 0 << 1
            << agencyManager << "같은코드"
            << "81 AE9^G2^같은코드^0^" << 2;
        // 취소 sets the role back to the care worker, keeps init's agency and loads nothing.
        QTest::newRow("agencies, 취소 sets the role back")
            << 2 << "00" << kAgencies3 << agencies << QStringList{"첫기관", "둘째기관", "셋째기관"} << 1 << 0
            << int(QVTUserType_Helper) << "첫기관"
            << "" << 3;
        // Each row shows the name and the first four digits of the birth field: "19400101" gives
        // 1940, "1945" stays 1945.
        QTest::newRow("recipients: name and year")
            << 1 << "00" << kRecipients2 << recipients << QStringList{"김영희 (1940년)", "이순자 (1945년)"}
            << 1 << 1 << recipientType << "이순자"
            << "87 ENC2^A2^7^" << 2;
        QTest::newRow("recipients, 취소 sets the role back")
            << 1 << "00" << kRecipients2 << recipients << QStringList{"김영희 (1940년)", "이순자 (1945년)"}
            << -1 << 0 << int(QVTUserType_Helper) << "김영희"
            << "" << 2;
        // A trailing "|" leaves no recipients, so nothing is chosen or loaded and the kept list is
        // empty.
        QTest::newRow("trailing bar: no recipient, no page")
            << 1 << "00"
            << "ENC2^A2^7^1945^이순자|"
            << "" << QStringList() << -1 << -1 << recipientType << ""
            << "" << 0;
        // A refusal shows the error popup and changes nothing: init's agency stays and no list is
        // kept.
        QTest::newRow("refused: nothing more") << 2 << "E5"
                                               << ""
                                               << "" << QStringList() << -1 << -1 << agencyManager << "첫기관"
                                               << "" << -1;
    }
    void picks()
    {
        QFETCH(int, slot);
        QFETCH(QString, code);
        QFETCH(QString, data);
        QFETCH(QString, popupTitle);
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(int, button);
        QFETCH(int, type);
        QFETCH(QString, chosen);
        QFETCH(QString, page);
        QFETCH(int, kept);
        script(slot == 2 ? QStringLiteral("81") : QStringLiteral("86"), code, data);
        layOut(QStringLiteral("1011101011"), QVTUserType_Helper);
        m_main->btnSelectUserType()->click();
        settle();
        m_main->chooser()->rowButton(slot)->click();
        settle();
        QVERIFY(!chooserShown());
        // The refusal popup comes first and is dismissed before the checks.
        if (code != QLatin1String("00")) {
            QTRY_VERIFY(m_env->shell.lastPopup());
            QCOMPARE(popupMessage(m_env->shell.lastPopup()), QStringLiteral("처리할 수 없습니다.\n[E5]"));
            press(m_env->shell.lastPopup(), 0);
        }
        if (!popupTitle.isEmpty()) {
            QTRY_VERIFY(m_env->shell.lastPopup());
            QVTPopupView* popup = m_env->shell.lastPopup();
            QCOMPARE(popup->title(), popupTitle);
            // The agency popup has a message, the recipient popup none.
            QCOMPARE(popupMessage(popup), slot == 2 ? QVTUserTypeChooser::kAgencyPopupMessage : QString());
            QStringList listed;
            for (QLabel* label : popup->findChildren<QLabel*>(QRegularExpression("^selectTitle_")))
                listed << label->text();
            QCOMPARE(listed, rows);
            // The row is tapped before 확인 or 취소 is pressed.
            if (row >= 0)
                m_main->selectRowButtons().at(row)->click();
            press(popup, button);
        } else if (code == QLatin1String("00")) {
            // With no popup, the new layout arrives once the reply is handled, so the test waits
            // for it.
            QTRY_COMPARE(user().lastSelectUserType(), type);
        }
        settle();
        QCOMPARE(user().selectUserType(), type);
        // After 취소 the layout stays the care worker's.
        if (button == 0) // the layout stays as it was
            QCOMPARE(user().lastSelectUserType(), int(QVTUserType_Helper));
        if (slot == 2)
            QCOMPARE(user().selectAgencyInfo() ? user().selectAgencyInfo()->name() : QString(), chosen);
        else
            QCOMPARE(user().selectReciverInfo() ? user().selectReciverInfo()->name() : QString(), chosen);
        const auto agencies = user().agencyList();
        const auto recipients = user().reciverList();
        QCOMPARE(slot == 2 ? (agencies ? agencies->size() : -1) : (recipients ? recipients->size() : -1),
                 qsizetype(kept));
        // Only the list asked for is set; the other stays unset.
        QVERIFY(slot == 2 ? !recipients : !agencies);
        if (page.isEmpty()) {
            QVERIFY(web()->loads.isEmpty());
            return;
        }
        QCOMPARE(web()->loads.size(), 1);
        const Served got = served(web()->loads.last());
        QCOMPARE(got.workCode + " " + got.data, page);
    }

    void webBridge_data()
    {
        QTest::addColumn<QString>("url"); // {server} and the three link texts in braces
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("title"); // of the pushed screen; "-" nothing pushed
        QTest::addColumn<QString>("page");  // what the stand-in reads; "-" no body
        QTest::newRow("contract status")
            << "http://{server}/vemona{contract}" << false << "계약 및 서비스현황"
            << "82 AE1^G1^1^1^^";
        QTest::newRow("tag application") << "http://{server}/vemona{tag}" << false << "태그 신청현황"
                                         << "83 AE1^G1^^";
        QTest::newRow("evaluation date")
            << "http://{server}/vemona{evaluation}" << false << "평가 예정일 조회"
            << "83 AE1^G1^^";
        // A link carrying a title parameter opens a screen under that title, whose body has no
        // work code.
        QTest::newRow("title link")
            << "http://{server}/vemona/page/notice?title=%EA%B3%B5%EC%A7%80%20%EC%95%88%EB%82%B4&x=1" << false
            << "공지 안내"
            << " AE1^G1^^";
        QTest::newRow("title link without a query opens nothing")
            << "http://{server}/vemona/page/title" << false << "-"
            << "-";
        QTest::newRow("hidden path on another host: no body")
            << "http://198.51.100.7/vemona{contract}" << false << "계약 및 서비스현황"
            << "-";
        QTest::newRow("hidden path on another port: no body")
            << "http://127.0.0.1:9/vemona{contract}" << false << "계약 및 서비스현황"
            << "-";
        QTest::newRow("hidden path outside /vemona: no body")
            << "http://{server}/other{contract}" << false << "계약 및 서비스현황"
            << "-";
        QTest::newRow("title link to another host: no body")
            << "https://example.org/a?title=Ext" << false << "Ext"
            << "-";
        // Pages that are not links load in place and push nothing.
        QTest::newRow("about:blank") << "about:blank" << true << "-"
                                     << "-";
        QTest::newRow("an ordinary page") << "http://{server}/vemona/page/plan" << true << "-"
                                          << "-";
    }
    void webBridge()
    {
        QFETCH(QString, url);
        QFETCH(bool, loads);
        QFETCH(QString, title);
        QFETCH(QString, page);
        layOut(QStringLiteral("0000100000"), QVTUserType_AgencyManager);
        const QString text = bridgeUrl(url);
        QCOMPARE(web()->simulateNavigation(QUrl(text)), loads);
        settle();
        if (title == QLatin1String("-")) {
            QCOMPARE(m_stack->topViewController(), m_main.data());
            return;
        }
        QVTPlaceholderViewController* pushed = pushedWeb();
        QVERIFY(pushed);
        QCOMPARE(pushed->title(), title);
        // The pushed screen gets its url and body as parameters; the test posts them as a form, as
        // the screen would.
        const QByteArray body = pushed->parameters().value("body").toByteArray();
        if (page == QLatin1String("-")) {
            QVERIFY(body.isEmpty());
            return;
        }
        ui::WebRequest request;
        request.url = pushed->parameters().value("url").toUrl();
        request.method = "POST";
        request.body = body;
        request.headers.append(qMakePair(QByteArray("Content-Type"),
                                         QByteArray("application/x-www-form-urlencoded; charset=UTF8")));
        const Served got = served(request);
        QCOMPARE(got.workCode + " " + got.data, page);
    }

    // The same links from a sub-frame of the page open nothing: they load in their frame.
    void webBridgeIgnoresSubFrames_data() { webBridge_data(); }
    void webBridgeIgnoresSubFrames()
    {
        QFETCH(QString, url);
        layOut(QStringLiteral("0000100000"), QVTUserType_AgencyManager);
        const QString text = bridgeUrl(url);
        // The last argument marks the navigation as a sub-frame's; every such link loads and
        // pushes nothing.
        QVERIFY(web()->simulateNavigation(QUrl(text), ui::NavigationType::LinkClicked, false));
        settle();
        QCOMPARE(m_stack->topViewController(), m_main.data());
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    void getSendingData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("entries");
        // Each "&" part gives one entry, split at "=", and a part with no "=" gives an empty
        // value.
        QTest::newRow("two parts") << "title=Notice&x=1" << QVariantMap{{"title", "Notice"}, {"x", "1"}};
        QTest::newRow("no =") << "a" << QVariantMap{{"a", ""}};
        QTest::newRow("two =") << "a=b=c" << QVariantMap{{"c", "b"}};
        // A later part overwrites an earlier one with the same key.
        QTest::newRow("later part wins") << "a=1&a=2" << QVariantMap{{"a", "2"}};
        // Empty text still gives one entry, empty key and value.
        QTest::newRow("empty") << "" << QVariantMap{{"", ""}};
    }
    void getSendingData()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, entries);
        QVariantMap got;
        const QMap<QString, QString> map = QVTMainViewController::getSendingData(text);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, entries);
    }

    void pendingPushHandOff_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("noticeList");
        QTest::addColumn<bool>("cleared");
        // "006" data with an alert text opens the notice list through the left menu; "002" is only
        // cleared; without an alert text the push stays for later.
        QTest::newRow("006: the notice list") << "006^공지^/x^^^^^^^^^01^"
                                              << "알림" << 1 << true;
        QTest::newRow("002: cleared only") << "002^제목^/x^E^A^1^19400101^^^^^02^"
                                           << "알림" << 0 << true;
        QTest::newRow("no alert text: left in place") << "006^공지^/x^^^^^^^^^01^"
                                                      << "" << 0 << false;
    }
    void pendingPushHandOff()
    {
        QFETCH(QString, data);
        QFETCH(QString, message);
        QFETCH(int, noticeList);
        QFETCH(bool, cleared);
        // A push and pop make the main screen appear again, which is when it reads the pending
        // push.
        m_stack->pushViewController(new QVTPlaceholderViewController("Other", "다른 화면"), false);
        settle();
        m_env->shell.delegate.pushData = data;
        m_env->shell.delegate.pushMessage = message;
        // The message ID is cleared together with the push data.
        m_env->shell.delegate.pushMsgID = QStringLiteral("P-7");
        m_stack->popViewController(false);
        settle();
        QCOMPARE(m_menu->calls(QStringLiteral("moveNoticeList")), noticeList);
        QCOMPARE(m_env->shell.delegate.pushData.isEmpty(), cleared);
        QCOMPARE(m_env->shell.delegate.pushMsgID.isEmpty(), cleared);
    }

    // The care worker's signature pad and the main screen share the layout name of their
    // pictures ("ios_signbg_01"), not the pictures: after a signature screen the main screen
    // still shows its own background.
    void ownBackgroundAfterASignatureScreen()
    {
        m_env->service.appInfo->setLogin(true);
        layOut(QStringLiteral("1000000000"), QVTUserType_Helper);
        auto* background = m_main->view()->findChild<QLabel*>(QStringLiteral("ivContainerbg"));
        QVERIFY(background);
        // The background names its picture "ios_signbg_01", the name the signature screen uses
        // too.
        QCOMPARE(background->property("hcImageName").toString(), QStringLiteral("ios_signbg_01"));
        const QImage before = background->pixmap().toImage();

        auto* signature = new QVTSignatureViewController(QVTSignatureViewController::QVTSignType_Worker,
                                                         QVTServiceType_Care);
        m_stack->pushViewController(signature, false);
        settle();
        QCOMPARE(signature->ivContentsbg()->property("imageName").toString(),
                 QStringLiteral("ios_signbg_01"));
        // The signature screen's picture under that same name.
        const QImage hint = signature->ivContentsbg()->pixmap().toImage();
        QVERIFY(!hint.isNull()); // "요양요원 서명란"
        m_stack->popViewController(false);
        settle();

        // Laying out again must reuse the main screen's own picture, not the signature screen's.
        layOut(QStringLiteral("1000000000"), QVTUserType_Helper);
        QCOMPARE(background->pixmap().toImage(), before);
        QVERIFY(background->pixmap().toImage() != hint);
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_main_screen.moc"
