// The native terms-agreement screen: the check boxes, the term texts (opened in the sub web screen
// with the "Z1" web body, which the in-process stand-in serves and reads) with their read marks and
// labels, the confirm refusals and the terms signature after a complete agreement, and the exit.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "app/AppScreens.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTTermsAgree.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::settle;
using Terms = QVTTermsAgree;
using Tags = QList<int>;
using States = QList<bool>;

namespace {
// An empty root screen under the terms screen, so that the exit has somewhere to pop back to and
// leaves a stack of exactly one screen.
class TermsAgreeRoot : public QVTBaseViewController
{
};
} // namespace

class TestTermsAgree : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    // Guarded pointers so the checks and the cleanup see null instead of a dangling pointer once a
    // screen has been deleted.
    QPointer<ui::NavigationController> m_stack;
    QPointer<Terms> m_terms;

    // Reads the selected state of each check box in tag order. The tests compare it with
    // three-element lists, so they expect three terms.
    States boxes() const
    {
        States states;
        for (int tag = 0; tag < Terms::kTermCount; ++tag)
            states << Terms::isSelected(m_terms->checkBox(tag));
        return states;
    }
    // Same as boxes(), but for the agree buttons, which carry the read marks.
    States marks() const
    {
        States states;
        for (int tag = 0; tag < Terms::kTermCount; ++tag)
            states << Terms::isSelected(m_terms->agreeBtn(tag));
        return states;
    }
    // Looks for the placeholder standing for the named screen at the top of the stack. The tests
    // treat a null result as the wrong screen being on top.
    QVTPlaceholderViewController* top(const char* screen) const
    {
        return QVTPlaceholderViewController::as(m_stack->topViewController(), QString::fromLatin1(screen));
    }

private Q_SLOTS:
    // Qt runs this before every test function and every data row, so each row starts from a new
    // fixture with nothing checked or read. The session is set up before any screen is built. The
    // terms screen is pushed without animation and then settled, so its appearance work, including
    // the spoken guidance, is done before the test starts.
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        QVERIFY(m_env->service.setUpSession());
        m_stack = new ui::NavigationController(new TermsAgreeRoot);
        m_env->showStack(m_stack);
        m_terms = new Terms;
        m_stack->pushViewController(m_terms, false);
        settle();
    }
    void cleanup()
    {
        // Undoes init in reverse order. The stack goes first and pending events are settled, and
        // only then is the fixture reset.
        delete m_stack.data();
        settle();
        m_env.reset();
    }

    // Checks the state right after the screen appears: the guidance was spoken through the
    // delegate, nothing is checked or read, and every label is empty. The content view sits two
    // parents below the scroll view, at the origin, and tags outside 0 to 2 have no check box.
    void layoutAndGuidance()
    {
        QVERIFY(m_env->shell.delegate.calls.contains(
            QStringLiteral("textToSpeech 필수약관은 동의해야 이용 가능합니다.")));
        QCOMPARE(m_terms->lbTitle()->text(), QStringLiteral("이용약관 동의"));
        QCOMPARE(boxes(), (States{false, false, false}));
        QCOMPARE(marks(), (States{false, false, false}));
        for (int tag = 0; tag < Terms::kTermCount; ++tag)
            QCOMPARE(m_terms->agreeLabel(tag)->text(), QString());
        QCOMPARE(m_terms->checkContentView()->parentWidget()->parentWidget(), m_terms->checkScrollView());
        QCOMPARE(m_terms->checkContentView()->pos(), QPoint(0, 0));
        QVERIFY(!m_terms->checkBox(3) && !m_terms->checkBox(-1));
    }

    // Each press toggles one box. For example, "all, then the second again" presses 2, 1 and 0,
    // which checks all three; pressing 1 once more clears the second box, giving {true, false,
    // true}.
    void checkBoxes_data()
    {
        QTest::addColumn<Tags>("tags"); // pressed in order
        QTest::addColumn<States>("states");
        QTest::newRow("first") << Tags{0} << States{true, false, false};
        QTest::newRow("first twice") << Tags{0, 0} << States{false, false, false};
        QTest::newRow("all") << Tags{0, 1, 2} << States{true, true, true};
        QTest::newRow("all, then the second again") << Tags{2, 1, 0, 1} << States{true, false, true};
        QTest::newRow("tags outside 0-2") << Tags{3, -1, 100} << States{false, false, false};
    }
    void checkBoxes()
    {
        QFETCH(Tags, tags);
        QFETCH(States, states);
        for (const int tag : tags) {
            // A tag with a button is clicked as a user would click it. A tag with no button can
            // only reach the action directly, and that must change nothing.
            if (QPushButton* box = m_terms->checkBox(tag))
                box->click();
            else
                m_terms->checkButtonAction(tag);
        }
        QCOMPARE(boxes(), states);
        // Checking boxes never sets a read mark.
        QCOMPARE(marks(), (States{false, false, false}));
    }

    // A term's text: the sub web screen with the term page and the "Z1" body, which the stand-in
    // serves as that term's page; its label and (the mend) its read mark show it was opened.
    void termTexts_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("1") << 0;
        QTest::newRow("2") << 1;
        QTest::newRow("3") << 2;
    }
    // Opening a term's text pushes the sub web screen and marks only that term as read. The test
    // then posts the body the screen was given to its URL, as its web view would, and checks what
    // the service served.
    void termTexts()
    {
        QFETCH(int, tag);
        m_terms->detailButton(tag)->click();
        settle();
        QVTPlaceholderViewController* detail = top("QVTSubWebViewController");
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("약관 상세보기"));
        // Zero-padded term number: tag 2 gives "03", so the page becomes vezarud_view03.jsp and
        // the log key becomes termsText03.
        const QString number = QStringLiteral("0%1").arg(tag + 1);
        const QUrl url = detail->parameters().value(QStringLiteral("url")).toUrl();
        QCOMPARE(url.toString(), QStringLiteral("http://%1/vemona/hyWeb/vezarud_view%2.jsp")
                                     .arg(m_env->service.serverIP(), number));
        States expected{false, false, false};
        expected[tag] = true;
        QCOMPARE(marks(), expected);
        for (int i = 0; i < Terms::kTermCount; ++i) {
            QCOMPARE(m_terms->agreeLabel(i)->text(), i == tag ? QStringLiteral("약관 확인 완료") : QString());
        }
        QVERIFY(m_terms->agreeLabel(tag)->styleSheet().contains(QStringLiteral("color: red")));
        QCOMPARE(boxes(), (States{false, false, false}));

        // The post uses the form content type and waits up to ten seconds for the reply before
        // reading it.
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, detail->parameters().value(QStringLiteral("body")).toByteArray()));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QStringList titles{"서비스 이용약관", "개인정보 수집 및 이용 동의", "개인정보 제3자 제공 동의"};
        QVERIFY(
            QString::fromUtf8(reply->readAll()).contains(QStringLiteral("<h1>%1</h1>").arg(titles.at(tag))));
        // The newest log entry is this post's. It must carry the Z1 work code, no data, a zero
        // header result and the session id kept in Settings.
        const localservice::RequestLogEntry served = m_env->service.service->requestLog().last();
        QCOMPARE(served.pageKey, QStringLiteral("termsText") + number);
        QCOMPARE(served.headerResult, 0);
        QCOMPARE(served.workCode, QStringLiteral("Z1"));
        QCOMPARE(served.data, QString());
        QCOMPARE(served.sessionId, *Settings::E2ESessionID());
    }

    // Agree-button actions for tags outside 0 to 2 push no screen and set no mark.
    void otherTagsOpenNothing()
    {
        m_terms->detailAgreeButton(3);
        m_terms->detailAgreeButton(-1);
        settle();
        QCOMPARE(m_stack->topViewController(), m_terms.data());
        QCOMPARE(marks(), (States{false, false, false}));
    }

    // Confirm: every box first, then every read mark; a complete agreement opens the terms signature.
    void confirm_data()
    {
        // The box checks come first: the required-terms message appears whenever any box is
        // unchecked, even if every text was read. The unread message appears only once all three
        // boxes are checked and some text is still unread.
        QTest::addColumn<Tags>("checked");
        QTest::addColumn<Tags>("read");
        QTest::addColumn<QString>("message"); // "": the signature
        const QString required = QStringLiteral("필수약관은 동의해야 이용가능 합니다.");
        const QString unread = QStringLiteral("약관 내용을 확인하셔야 합니다.");
        QTest::newRow("nothing") << Tags{} << Tags{} << required;
        QTest::newRow("read, not agreed") << Tags{} << Tags{0, 1, 2} << required;
        QTest::newRow("two agreed, all read") << Tags{0, 2} << Tags{0, 1, 2} << required;
        QTest::newRow("agreed, none read") << Tags{0, 1, 2} << Tags{} << unread;
        QTest::newRow("agreed, two read") << Tags{0, 1, 2} << Tags{0, 1} << unread;
        QTest::newRow("agreed and read") << Tags{0, 1, 2} << Tags{2, 0, 1} << QString();
    }
    void confirm()
    {
        QFETCH(Tags, checked);
        QFETCH(Tags, read);
        QFETCH(QString, message);
        for (const int tag : checked)
            m_terms->checkBox(tag)->click();
        for (const int tag : read)
            m_terms->detailButton(tag)->click();
        settle();
        // The depth and popup count are taken before the press. This lets a refusal be shown to
        // push nothing, and an agreement to add no popup.
        const int depth = int(m_stack->viewControllers().size());
        const int popups = int(m_env->shell.popups().size());
        m_terms->finishButton()->click();
        settle();
        // A refusal is a one-button popup, and the stack keeps its depth.
        if (!message.isEmpty()) {
            QCOMPARE(popupMessage(m_env->shell.lastPopup()), message);
            QCOMPARE(m_env->shell.lastPopup()->buttonTitles(), QStringList{QStringLiteral("확인")});
            QCOMPARE(int(m_stack->viewControllers().size()), depth);
            return;
        }
        QCOMPARE(int(m_env->shell.popups().size()), popups);
        QVTPlaceholderViewController* signature = top("QVTSignatureViewController");
        QVERIFY(signature);
        // A complete agreement passes the signature screen these sign and service types, plus
        // paramDic with agree set to Y.
        QCOMPARE(signature->parameters().value(QStringLiteral("signType")).toInt(), 900000);
        QCOMPARE(signature->parameters().value(QStringLiteral("serviceType")).toInt(), 400000);
        QCOMPARE(signature->parameters().value(QStringLiteral("paramDic")).toMap(),
                 (QVariantMap{{QStringLiteral("agree"), QStringLiteral("Y")}}));
    }

    // With the app's screens the complete agreement reaches the signature screen itself.
    void agreementReachesTheSignatureScreen()
    {
        // Once the built screens are installed in the shared factory, the top is the app's own
        // signature controller, so the check goes by className rather than by placeholder.
        installBuiltScreens(QVTScreenFactory::shared());
        for (int tag = 0; tag < Terms::kTermCount; ++tag) {
            // Calls the actions directly instead of clicking. The effect matches the clicks in
            // confirm: each box is checked and each text is marked read.
            m_terms->checkButtonAction(tag);
            m_terms->detailAgreeButton(tag);
        }
        settle();
        m_terms->confirmBtnAction();
        settle();
        QCOMPARE(m_stack->topViewController()->className(), QStringLiteral("QVTSignatureViewController"));
    }

    void exitPops()
    {
        // Exit pops the terms screen, leaving only the root.
        m_terms->exitButton()->click();
        settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }
};

QTEST_MAIN(TestTermsAgree)
#include "tst_terms_agree.moc"
