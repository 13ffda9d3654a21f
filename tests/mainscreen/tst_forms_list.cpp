// The electronic forms list: its rows by login, the viewer address each row opens (the stored last
// login ID and the form code percent-encoded into it) in the forms web screen, and the in-process
// stand-in's viewer answering those addresses.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/FormBody.h"
#include "localservice/FormViewerPages.h"
#include "model/Settings.h"
#include "platform/ui/NavigationController.h"
#include "visit/QVTEdsTableViewController.h"
#include "visit/QVTEdsWebController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace hc;
using hc::test::settle;
using Forms = QVTEdsTableViewController;

namespace {

// The stand-in's own title of a form: its page's heading.
QString viewerHeading(const QString& code)
{
    for (const localservice::ViewerForm& form : localservice::viewerForms()) {
        if (form.code == code)
            return QStringLiteral("<h1>") + localservice::htmlEscape(form.title) + QStringLiteral("</h1>");
    }
    return QStringLiteral("(no form %1)").arg(code);
}

// An empty root, so the forms list is the second controller and its web screen the third, as the
// stack size checks count.
class FormsListRoot : public QVTBaseViewController
{
};

struct Answer
{
    // Stays 0 with empty html when no reply arrives in time, so the status compare fails.
    int status = 0;
    QString html;
};
} // namespace

class TestFormsList : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    std::unique_ptr<test::ServiceFixture> m_service;
    QPointer<ui::NavigationController> m_stack;
    QPointer<Forms> m_forms;

    // Shows a new forms list above the root of a fresh main stack.
    void showForms()
    {
        // A fresh stack for each call; cleanup() deletes it through the QPointer.
        m_stack = new ui::NavigationController(new FormsListRoot);
        m_shell->window->setRootViewController(m_stack);
        m_shell->window->makeKeyAndVisible();
        m_forms = new Forms;
        m_stack->pushViewController(m_forms, false);
        settle();
    }
    // sendCustomRequest lets the refusal rows try GET and PUT through the same helper; the body is
    // always empty.
    Answer post(const QUrl& url, const QByteArray& method = "POST")
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.sendCustomRequest(QNetworkRequest(url), method, QByteArray()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QString::fromUtf8(reply->readAll())};
    }
    QString viewerBase() const { return QStringLiteral("http://%1/ClipReport4/").arg(m_service->serverIP()); }

private Q_SLOTS:
    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        m_service = std::make_unique<test::ServiceFixture>();
        // Cellular, since on WiFi the viewer page is not loaded (see viewerNeedsCellular).
        m_service->reachability->setKind(NetworkKind::Cellular);
        m_service->appInfo->setLogin(true);
        // The logged-in user's ID differs from the stored last login ID, so the expected key-view
        // addresses show the address is built from the stored one.
        m_service->appInfo->userInfo().setLoginID(QStringLiteral("01099998888"));
        Settings::setLastLoginID(QStringLiteral("01012345678"));
    }
    void cleanup()
    {
        // Deletes the stack before the service and shell it uses; settle() runs the deferred
        // deletions in between.
        delete m_stack.data();
        settle();
        m_service.reset();
        m_shell.reset();
    }

    void rows()
    {
        // The rows in order, each with its form code as desc; the type is 100 plus the row index.
        // Row 5's title repeats a word, and the "pdf, the repeated title" row checks it still
        // opens IA0002.
        const QList<QPair<QString, QString>> expected = {
            {"교육환불신청서", "RE0001"},
            {"장기요양 제공시기 예외 적용 신청서", "UB0001"},
            {"로미안 수급자격 확인요청서(수급자용, 수급자가족용)", "UE0001"},
            {"로미안 수급자격 확인요청서(장기기관용)", "UE0002"},
            {"복지용구 급여확인서", "IA0001"},
            {"복지용구 복지용구 추가 급여 신청서", "IA0002"},
            {"본인일부부담금 감경신청서", "UG0001"},
            {"원거리 교통비 적용신청서(도서지역)", "RJ0001"},
            {"원거리 교통비 적용신청서(육지지역)", "RJ0002"},
            {"장기요양 등급 포기 신청서", "UB0002"},
            {"장기요양 등급 포기에 대한 취소 신청서", "UB0003"},
            {"장기요양 인정서", "UB0004"},
            {"장기요양 인정신청 취소신청서", "UB0005"},
            {"장기요양 인정신청서", "UB0006"},
            {"주야간보호기관 이동서비스 적용신청서", "RJ0003"},
            {"표준장기요양이용계획서", "BA0001"},
            {"표준장기요양이용계획서 제공요청서", "BA0002"},
        };
        showForms();
        // No row chosen yet.
        QCOMPARE(m_forms->currentLeftMenuTag(), -1);
        QCOMPARE(m_forms->numberOfRows(), expected.size());
        const QList<QPushButton*> buttons = m_forms->rowButtons();
        QCOMPARE(buttons.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QVTLeftMenu form = m_forms->menus().at(i);
            QCOMPARE(form.type(), 100 + i);
            QCOMPARE(form.title(), expected.at(i).first);
            QCOMPARE(form.desc(), expected.at(i).second);
            QCOMPARE(buttons.at(i)->text(), expected.at(i).first);
            QCOMPARE(buttons.at(i)->height(), Forms::kRowHeight);
        }
        // The rows span the list's visible width, beside its scroll bar (not the width a scroll
        // view's viewport has before the screen is first laid out).
        auto* scroll = m_forms->view()->findChild<QScrollArea*>(QStringLiteral("scrollView"));
        QVERIFY(scroll);
        // With the bar shown, the rows must take the viewport's width, which leaves out the bar.
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QCOMPARE(scroll->widget()->width(), scroll->viewport()->width());
        for (QPushButton* button : buttons)
            QCOMPARE(button->width(), scroll->viewport()->width());
        QCOMPARE(m_forms->lbTitle()->text(), QStringLiteral("전자문서"));
    }

    // Made while logged out, the list stays empty, also after a later login.
    void loggedOutStaysEmpty()
    {
        // Logged out when the list is built.
        m_service->appInfo->setLogin(false);
        showForms();
        QCOMPARE(m_forms->numberOfRows(), 0);
        QVERIFY(m_forms->rowButtons().isEmpty());
        m_service->appInfo->setLogin(true);
        // A push and pop make the list appear again after the login; it still has no rows.
        m_stack->pushViewController(new FormsListRoot, false);
        m_stack->popViewController(false);
        settle();
        QCOMPARE(m_stack->topViewController(), m_forms.data());
        QCOMPARE(m_forms->numberOfRows(), 0);
        // Choosing a row that does not exist pushes nothing: the stack keeps its two controllers.
        m_forms->selectRow(0);
        QCOMPARE(m_stack->viewControllers().size(), 2);
    }

    // Each row opens its viewer address, titled with the form's title, loaded over cellular; the
    // stand-in's viewer answers it.
    void viewerAddresses_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("lastLoginID"); // "-": none stored
        QTest::addColumn<QString>("path");        // after ".../ClipReport4/"
        QTest::addColumn<int>("status");          // the stand-in's answer
        QTest::newRow("key view") << 0 << "01012345678"
                                  << "crtRptKeyView.do?dmndNo=01012345678&docFormCd=RE0001" << 200;
        // The ID is percent-encoded as one query value, so it cannot add parameters: space becomes
        // %20, "&" %26, "=" %3D and "+" %2B, while the hyphen stays.
        QTest::newRow("key view, an ID that needs encoding")
            << 0 << "010-1234 5678&docFormCd=UB0004+x"
            << "crtRptKeyView.do?dmndNo=010-1234%205678%26docFormCd%3DUB0004%2Bx&docFormCd=RE0001" << 200;
        QTest::newRow("key view, a Korean ID") << 0 << "홍길동"
                                               << "crtRptKeyView.do?dmndNo=%ED%99%8D%EA%B8%B8%EB%8F%99"
                                                  "&docFormCd=RE0001"
                                               << 200;
        QTest::newRow("key view without a stored ID") << 0 << "-"
                                                      << "crtRptKeyView.do?dmndNo=&docFormCd=RE0001" << 404;
        // Every row but row 0 opens pdfView.do with its form code as the file parameter.
        QTest::newRow("pdf, first") << 1 << "01012345678"
                                    << "pdfView.do?file=UB0001" << 200;
        QTest::newRow("pdf, the repeated title") << 5 << "01012345678"
                                                 << "pdfView.do?file=IA0002" << 200;
        QTest::newRow("pdf, 장기요양 인정서") << 11 << "01012345678"
                                              << "pdfView.do?file=UB0004" << 200;
        QTest::newRow("pdf, last") << 16 << "01012345678"
                                   << "pdfView.do?file=BA0002" << 200;
    }
    void viewerAddresses()
    {
        QFETCH(int, row);
        QFETCH(QString, lastLoginID);
        QFETCH(QString, path);
        QFETCH(int, status);
        if (lastLoginID == QLatin1String("-"))
            Settings::setLastLoginID(std::nullopt);
        else
            Settings::setLastLoginID(lastLoginID);
        showForms();
        m_forms->rowButtons().at(row)->click();
        settle();
        const QVTLeftMenu form = m_forms->menus().at(row);
        QCOMPARE(m_forms->currentLeftMenuTag(), form.type());
        // Root, forms list and the web screen.
        QCOMPARE(m_stack->viewControllers().size(), 3);
        auto* web = qobject_cast<QVTEdsWebController*>(m_stack->topViewController());
        QVERIFY(web);
        QCOMPARE(web->lbTitle()->text(), form.title());
        const ui::WebRequest request = *web->request();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray());
        // toEncoded() gives the percent-encoded URL, which is ASCII, so Latin-1 reads it
        // unchanged.
        QCOMPARE(QString::fromLatin1(request.url.toEncoded()), viewerBase() + path);
        // Exactly one load, made because the network is cellular.
        QCOMPARE(m_shell->webViews->created.last()->loads.size(), 1);

        const Answer answer = post(request.url);
        QCOMPARE(answer.status, status);
        if (status != 200)
            return;
        // The form under the stand-in's own title, without its code or the requester's number.
        QVERIFY2(answer.html.contains(viewerHeading(form.desc())), qPrintable(answer.html));
        // The page must show neither the form code nor, for the key view, the escaped ID.
        QVERIFY2(!answer.html.contains(form.desc()), qPrintable(answer.html));
        if (row == 0)
            QVERIFY2(!answer.html.contains(localservice::htmlEscape(lastLoginID)), qPrintable(answer.html));
        // The request log's page key tells the key view from the PDF view.
        QCOMPARE(m_service->service->requestLog().last().pageKey,
                 row == 0 ? QStringLiteral("formKeyView") : QStringLiteral("formPdfView"));

        web->backButton()->click();
        settle();
        QCOMPARE(m_stack->topViewController(), m_forms.data());
    }

    // Every row's address is one the stand-in's viewer serves.
    void everyFormAnswers()
    {
        showForms();
        // Uses selectRow rather than a click, and pops back before the next row.
        for (int row = 0; row < m_forms->numberOfRows(); ++row) {
            m_forms->selectRow(row);
            auto* web = qobject_cast<QVTEdsWebController*>(m_stack->topViewController());
            QVERIFY(web);
            const Answer answer = post(web->request()->url);
            QCOMPARE(answer.status, 200);
            QVERIFY2(answer.html.contains(viewerHeading(m_forms->menus().at(row).desc())),
                     qPrintable(answer.html));
            m_stack->popViewController(false);
            settle();
        }
    }

    // Off the cellular network the viewer page is not loaded.
    void viewerNeedsCellular()
    {
        // On WiFi the web screen is still pushed, but nothing is loaded and the WiFi popup is
        // shown.
        m_service->reachability->setKind(NetworkKind::WiFi);
        showForms();
        // Row 11 is the UB0004 form.
        m_forms->selectRow(11);
        settle();
        QVERIFY(qobject_cast<QVTEdsWebController*>(m_stack->topViewController()));
        QCOMPARE(m_shell->webViews->created.last()->loads.size(), 0);
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), kWiFiInUseText);
    }

    void viewerRefusals_data()
    {
        QTest::addColumn<QString>("path"); // after ".../ClipReport4/"
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown form") << "pdfView.do?file=XX0001" << QByteArray("POST") << 404;
        QTest::newRow("no file") << "pdfView.do" << QByteArray("POST") << 404;
        // RE0001 is served only by the key view, and UB0004 only as a PDF.
        QTest::newRow("key-view form as a pdf") << "pdfView.do?file=RE0001" << QByteArray("POST") << 404;
        QTest::newRow("another form in the key view")
            << "crtRptKeyView.do?dmndNo=01012345678&docFormCd=UB0004" << QByteArray("POST") << 404;
        QTest::newRow("another viewer page") << "other.do?file=UB0004" << QByteArray("POST") << 404;
        // GET is answered like POST; PUT gets 405.
        QTest::newRow("GET") << "pdfView.do?file=UB0004" << QByteArray("GET") << 200;
        QTest::newRow("PUT") << "pdfView.do?file=UB0004" << QByteArray("PUT") << 405;
    }
    void viewerRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        const Answer answer = post(QUrl(viewerBase() + path), method);
        QCOMPARE(answer.status, status);
        // Only the 404 pages are checked for the not-found message.
        if (status == 404)
            QVERIFY(answer.html.contains(QStringLiteral("요청한 서식을 찾을 수 없습니다.")));
    }
};

QTEST_MAIN(TestFormsList)
#include "tst_forms_list.moc"
