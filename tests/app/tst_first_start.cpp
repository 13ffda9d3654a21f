// The first start against the in-process stand-in, with the app delegate and the screens the app
// installs: the intro sets the session up, phone certification (first set-up) asks for the SMS and
// checks the number on the delegate's countdown, the PIN is set with the keypad, and the terms page
// is pushed on the login stack; on the way the stand-in's own rules refuse a second code within a
// minute ("C1"), a PIN before the certification ("C7") and a wrong number ("C5"). The terms page's
// agreement opens the terms signature screen, whose signature ("02") completes the first set-up and
// leads to the login screen, where the new PIN logs in to the main screen. With every "hc.*" category on, no
// log line of the app holds the PIN, the certification number, the birth date or the whole number.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "account/QVTLoginViewController.h"
#include "account/QVTPWSettingViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "model/Settings.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/SpeechService.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeWebView.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

using namespace hc;
using hc::test::settle;

namespace {
// Every message of the run, with every "hc.*" category on.
QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "hc.localservice.sms") == 0)
        return;
    g_messages.append(message);
}
} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    std::unique_ptr<QVTAppDelegate> m_delegate;

    ui::NavigationController* loginStack() const { return m_delegate->loginNavigationController(); }
    ui::ViewController* top() const { return loginStack() ? loginStack()->topViewController() : nullptr; }
    QList<QVTPopupView*> popups() const { return test::popupsOf(*m_delegate); }
    static QString message(const QVTPopupView* popup) { return test::popupMessage(popup); }
    template <class T = QPushButton> static T* widget(ui::ViewController* screen, const char* name)
    {
        T* found = screen->view()->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    // Presses the first button of the newest popup and lets it close.
    void pressLast(int index)
    {
        popups().last()->buttons().at(index)->click();
        settle();
    }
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

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.71"));
        installBuiltScreens(QVTScreenFactory::shared());
    }
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
    }

    // The fixture's user 01077778888 has no PIN yet; typed with hyphens, as the stand-in allows.
    void certificationPinAndTermsPage()
    {
        const QString phone = QStringLiteral("010-7777-8888");
        const QString loginId = QStringLiteral("01077778888");
        const QString birthDay = QStringLiteral("19850917");
        const QString pin = QStringLiteral("135792");
        g_messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("hc.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(&recordMessage);
        auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        m_delegate = std::make_unique<QVTAppDelegate>();
        m_delegate->didFinishLaunchingWithOptions();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QVTPhoneCertificationViewController*>(top()), 10000);
        auto* certification = qobject_cast<QVTPhoneCertificationViewController*>(top());
        QCOMPARE(m_delegate->window()->rootViewController(), loginStack());
        QVERIFY(certification->isStartFirst());
        QVERIFY(widget(certification, "btnBack")->isHidden());
        settle();

        // The SMS request: "34", then the delegate's countdown.
        widget<QLineEdit>(certification, "tfPhoneNum")->setText(phone);
        widget(certification, "btnSendPhoneNum")->click();
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
        QCOMPARE(message(popups().first()), QVTPhoneCertificationViewController::kSmsSentText);
        pressLast(0);
        QVERIFY(m_delegate->isCertificationTimerRunning());
        const QString code = m_app->service->service->accounts().lastSentCode(loginId);
        QCOMPARE(code.size(), 6);

        // The app's own wait is over at 1 second left (fake time); the stand-in's limit of one code
        // a minute (real time) refuses the resend, and the countdown is not started again.
        m_app->services.timers->tick(299);
        widget(certification, "btnSendPhoneNum")->click();
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
        QVERIFY(message(popups().first()).endsWith(QStringLiteral("\n[C1]")));
        pressLast(0);
        QCOMPARE(m_delegate->certificationButtonTimerCnt(), 1);
        QCOMPARE(m_app->service->service->accounts().lastSentCode(loginId), code);

        // A PIN before the certification: the stand-in refuses "03" and the screen stays.
        auto* early = new QVTPWSettingViewController;
        early->setIsStartFirst(true);
        loginStack()->pushViewController(early, false);
        settle();
        widget<QLineEdit>(early, "tfBirthDay")->setText(birthDay);
        widget<QLineEdit>(early, "tfPW")->setText(pin);
        widget<QLineEdit>(early, "tfPWRe")->setText(pin);
        widget(early, "btnConfirm")->click();
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
        QVERIFY(message(popups().first()).endsWith(QStringLiteral("\n[C7]")));
        pressLast(0);
        QCOMPARE(top(), early);
        loginStack()->popViewController(false);
        settle();

        // A wrong number is refused; the right one leads to the PIN setting of the first set-up.
        QString wrong = code;
        wrong[0] = QChar(u'0' + (code.at(0).digitValue() + 1) % 10);
        widget<QLineEdit>(certification, "tfCertificationNum")->setText(wrong);
        widget(certification, "btnSendCertificationNum")->click();
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
        QVERIFY(message(popups().first()).endsWith(QStringLiteral("\n[C5]")));
        pressLast(0);
        QCOMPARE(top(), certification);

        widget<QLineEdit>(certification, "tfCertificationNum")->setText(code);
        widget(certification, "btnSendCertificationNum")->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QVTPWSettingViewController*>(top()), 10000);
        auto* setting = qobject_cast<QVTPWSettingViewController*>(top());
        QVERIFY(setting->isStartFirst());
        QVERIFY(!m_delegate->isCertificationTimerRunning());
        settle();
        QCOMPARE(setting->lbTitle()->text(), QStringLiteral("비밀번호 설정"));

        // The PIN on the keypad: "03", then the terms page on the login stack.
        widget<QLineEdit>(setting, "tfBirthDay")->setText(birthDay);
        widget(setting, "btnPWInput")->click();
        type(setting->getFilter(), pin);
        toolbar(setting->getFilter(), QVTBaseViewController::kToolbarNext);
        type(setting->getFilter(), pin);
        toolbar(setting->getFilter(), QVTBaseViewController::kToolbarConfirm);
        widget(setting, "btnConfirm")->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QVTTermsAgreeWebViewController*>(top()), 10000);
        settle();
        QCOMPARE(loginStack()->viewControllers().size(), 3);
        QCOMPARE(m_delegate->agreeNavigationController(), nullptr); // pushed, not presented
        QVERIFY(popups().isEmpty());
        ui::FakeWebView* page = m_app->services.webViews->created.last();
        QCOMPARE(page->loads.size(), 1);
        QCOMPARE(page->loads.first().url.toString(), m_app->service->pageURL(HiddenKey::TermsPagePath));
        // The stand-in answers that request with the agreement form, though nobody is logged in.
        {
            QNetworkAccessManager network;
            QNetworkRequest http(page->loads.first().url);
            for (const auto& [name, value] : page->loads.first().headers)
                http.setRawHeader(name, value);
            std::unique_ptr<QNetworkReply> reply(network.post(http, page->loads.first().body));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QVERIFY(QString::fromUtf8(reply->readAll()).contains(QStringLiteral("function set_param()")));
        }

        // The stand-in saw every request with the number as typed as the login ID.
        QStringList codes;
        for (const localservice::RequestLogEntry& entry : m_app->service->service->requestLog()) {
            if (entry.route != localservice::Route::Api)
                continue;
            codes << entry.workCode;
            QCOMPARE(entry.header.split(QLatin1Char('^')).value(4), phone);
        }
        QCOMPARE(codes, (QStringList{"34", "34", "03", "01", "01", "03"}));
        QCOMPARE(Settings::lastLoginID(), std::optional<QString>(phone));

        // Agreeing opens the signature screen for the terms; its signature ("02") completes the
        // first set-up: the marker is set before the alert, whose button moves to the login stack.
        QVERIFY(!page->simulateNavigation(QUrl(QStringLiteral("vemo://?result=00%5Ey"))));
        settle();
        auto* signature = qobject_cast<QVTSignatureViewController*>(top());
        QVERIFY(signature);
        QCOMPARE(signature->signType(), 900000);
        QCOMPARE(signature->lbTitle()->text(), QStringLiteral("약관동의 서명"));
        QCOMPARE(Settings::isFirstLaunch(), std::nullopt);
        signature->btnConfirm()->click();
        settle();
        QCOMPARE(message(popups().last()), QVTSignatureViewController::kNeedSignatureText);
        pressLast(0);
        SignaturePadView* pad = signature->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(140, 60));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(140, 60));
        signature->btnConfirm()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->service->visitEnds().termsSignatures(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 10000);
        QCOMPARE(message(popups().first()), QVTSignatureViewController::kSetUpDoneText);
        QCOMPARE(Settings::isFirstLaunch(), std::optional<QString>(QStringLiteral("PWSetting Once")));
        QCOMPARE(m_app->service->service->requestLog().last().workCode, QStringLiteral("02"));
        QCOMPARE(m_app->service->service->requestLog().last().data, QStringLiteral("Y^"));
        pressLast(0);
        QTRY_VERIFY_WITH_TIMEOUT(top() && top() == m_delegate->loginViewController(), 10000);

        // The login with the new PIN: the stand-in now holds the agreement, so the main screen.
        auto* login = qobject_cast<QVTLoginViewController*>(top());
        QVERIFY(login);
        login->tfID()->setText(phone);
        login->btnInputPW()->click();
        type(login->numPad(), pin);
        login->btnLogin()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->mainViewController() &&
                                     m_delegate->window()->rootViewController() ==
                                         m_delegate->mainNavigationController(),
                                 10000);
        QCOMPARE(m_app->service->service->requestLog().last().workCode, QStringLiteral("06"));

        // No log line of the app holds a secret (the stand-in prints the code it "sends" on a
        // category of its own, as a development aid).
        restore.dismiss();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(g_messages.size() > 20);
        for (const QString& secret : {pin, code, wrong, birthDay, phone, loginId}) {
            // Not inside a longer run of digits (a time stamp may hold any six digits).
            const QRegularExpression pattern(
                QStringLiteral("(?<![0-9])%1(?![0-9])").arg(QRegularExpression::escape(secret)));
            for (const QString& line : std::as_const(g_messages))
                QVERIFY2(!line.contains(pattern), qPrintable(QStringLiteral("logged: ") + line));
        }
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_first_start.moc"
