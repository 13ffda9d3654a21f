// The screen base class: the common reply step's table, its log, the activity indicator, choice
// lists, the date sheet, what happens when a screen appears, keyboard insets and PIN entry on the
// secure keypad. Offscreen, time scale 0, fake services and a fake application delegate.
#include "ui/support/ShellTestKit.h"
#include "ui/support/UiLogCapture.h"

#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "ui/DimmedView.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTInputAccView.h"
#include "ui/QVTMultiPickerView.h"
#include "ui/ScrollView.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMutex>
#include <QScrollArea>
#include <QTextBrowser>
#include <QtTest>

using namespace hc;
using hc::test::press;
using hc::test::settle;
using hc::test::UiLogCapture;

namespace testscreens {

// A PIN screen as the login and password screens build it.
class PinScreen : public QVTBaseViewController
{
    Q_OBJECT
public:
    // The PIN field. It lies at y 800 inside 1000-high content, far down the scroll view.
    QPointer<QLineEdit> pin;
    QPointer<ScrollView> scroll;
    // Records, in order, every toolbar type the base class forwarded.
    QList<int> toolbarTypes;

protected:
    void viewDidLoad() override
    {
        QVTBaseViewController::viewDidLoad();
        scroll = new ScrollView(view());
        scroll->setGeometry(view()->rect());
        auto* content = new QWidget;
        content->resize(view()->width(), 1000);
        pin = new QLineEdit(content);
        pin->setObjectName(QStringLiteral("pinField"));
        pin->setGeometry(20, 800, 200, 40);
        scroll->setWidget(content);
        // Registering the field and the scroll view lets the base class apply keyboard insets
        // while this screen is showing.
        observeEditing(pin.data());
        setScrollViewForVisible(scroll);
    }
    void onPressKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                        const QString& tagName) override
    {
        // The base class runs first, then the keypad output is written into the PIN field.
        QVTBaseViewController::onPressKeyveil(encData, encText, dummyText, tagName);
        writeKeypadDigits(pin, encData, dummyText);
    }
    void KeyveilToolbarButtonClick(int type, QPushButton* button) override
    {
        QVTBaseViewController::KeyveilToolbarButtonClick(type, button);
        toolbarTypes.append(type);
    }
};

// Screens the base class knows by name.
class QVTIntroViewController : public QVTBaseViewController
{
    Q_OBJECT
};
// Empty subclasses: the base class treats screens by these class names differently when they
// appear, as appearingScreen shows.
class QVTMainViewController : public QVTBaseViewController
{
    Q_OBJECT
};
class QVTLeftMenuViewController : public QVTBaseViewController
{
    Q_OBJECT
};

// Keeps every date the picker reports on dismissal, in order.
class DateRecorder : public QObject, public QVTDatePickerDelegate
{
    Q_OBJECT
public:
    void dismissedDatePicker(QCalendarWidget*, const QDate& date) override { dates.append(date); }
    QList<QDate> dates;
};

} // namespace testscreens

namespace {
// A data-row marker meaning "leave H out". It is never sent as a header.
const QString kAbsent = QStringLiteral("<absent>");
} // namespace

class TestBaseScreen : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::ShellFixture> m_fx;
    QPointer<ui::NavigationController> m_stack;
    // Kept as a QPointer so a screen deleted with its stack reads as null.
    QPointer<QVTBaseViewController> m_screen;

    // Makes a new screen the root of a new stack, shows the window and settles so that viewDidLoad
    // and the appear steps have run before the test uses the screen.
    template <class T> T* showScreen()
    {
        auto* screen = new T;
        m_screen = screen;
        m_stack = new ui::NavigationController(screen);
        m_fx->window->setRootViewController(m_stack);
        m_fx->window->makeKeyAndVisible();
        settle();
        return screen;
    }

    // Entries keep their order: "H" first, then "D". "D" is always present, even when empty; only
    // kAbsent leaves out "H".
    static QVTOrderedDictionary reply(const QString& header, const QString& data = QString())
    {
        QVTOrderedDictionary dictionary;
        if (header != kAbsent)
            dictionary.append({QStringLiteral("H"), header});
        dictionary.append({QStringLiteral("D"), data});
        return dictionary;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::ShellFixture>();
        // noticePageURL is built from this server address, as replyStep checks.
        m_fx->appInfo->setServerIP(QStringLiteral("127.0.0.1:6002"));
    }
    void cleanup()
    {
        delete m_stack;
        m_fx.reset();
        // The reply-text logging flag is static, so it is switched off again here; otherwise one
        // test's true value would leak into the next.
        QVTBaseViewController::setLogsReplyText(false);
    }

    // --- common reply step -------------------------------------------------------------------

    void replyStep_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<bool>("hasReply");
        QTest::addColumn<QString>("header"); // kAbsent: no "H"
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("message"); // empty: no alert
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("pressIndex");
        QTest::addColumn<QString>("noticeCode"); // opened after the press, empty: none
        QTest::addColumn<bool>("ends");          // session id cleared and exit 0

        const std::optional<QString> none;
        const QString connection = QVTBaseViewController::kConnectionFailureText;
        const QString encryption = QVTBaseViewController::kEncryptionErrorText;
        const QStringList closeGuide{QStringLiteral("닫기"), QStringLiteral("안내")};
        const QStringList closeOk{QStringLiteral("닫기"), QStringLiteral("확인")};
        const QStringList ok{QStringLiteral("확인")};

        // With work code "00", a missing, empty or short header raises no alert.
        QTest::newRow("H absent, W 00")
            << "00" << true << kAbsent << none << "" << QStringList{} << -1 << "" << false;
        QTest::newRow("H empty, W 00")
            << "00" << true << "" << none << "" << QStringList{} << -1 << "" << false;
        // With work code "06" and no usable header, an encryption error with a single button ends
        // the session: the session id is cleared and the app exits with 0.
        QTest::newRow("H empty, W 06") << "06" << true << "" << none << encryption << ok << 0 << "" << true;
        QTest::newRow("H absent, W 06")
            << "06" << true << kAbsent << none << encryption << ok << 0 << "" << true;
        // Any other work code without a usable header shows the connection failure text. Its
        // second button opens the notice with code A001.
        QTest::newRow("H empty, other W, 안내")
            << "11" << true << "" << none << connection << closeGuide << 1 << "A001" << false;
        QTest::newRow("H empty, other W, 닫기")
            << "11" << true << "" << none << connection << closeGuide << 0 << "" << false;
        // Headers with fewer than the five ^-separated fields of a full header count as missing.
        // "11^E9" has two, "^" two and "x" one.
        QTest::newRow("short H, other W")
            << "11" << true << "11^E9" << none << connection << closeGuide << 1 << "A001" << false;
        QTest::newRow("short H, W 06") << "06" << true << "^" << none << encryption << ok << 0 << "" << true;
        QTest::newRow("short H, W 00")
            << "00" << true << "x" << none << "" << QStringList{} << -1 << "" << false;
        // Reply code 00 in the second field means success, so no alert is shown.
        QTest::newRow("H 00") << "11" << true << "11^00^20240101093000^0^정상" << none << "" << QStringList{}
                              << -1 << "" << false;
        // Under work code 06, the reply codes P3, P4 and P5 are also left without an alert.
        for (const char* code : {"P3", "P4", "P5"})
            QTest::addRow("H %s", code)
                << "06" << true << QStringLiteral("06^%1^20240101093000^0^비밀번호").arg(code) << none << ""
                << QStringList{} << -1 << "" << false;
        // Any other reply code shows the fifth field, a newline and the code in brackets. The
        // second button opens the notice with that same code.
        QTest::newRow("H E9, 확인") << "11" << true << "11^E9^20240101093000^2^잘못된 요청입니다." << none
                                    << "잘못된 요청입니다.\n[E9]" << closeOk << 1 << "E9" << false;
        QTest::newRow("H E9, 닫기") << "11" << true << "11^E9^20240101093000^2^잘못된 요청입니다." << none
                                    << "잘못된 요청입니다.\n[E9]" << closeOk << 0 << "" << false;
        // Worked: "11^01^^^" has an empty message, so the text is just "\n[01]".
        QTest::newRow("H 01 with an empty message")
            << "11" << true << "11^01^^^" << none << "\n[01]" << closeOk << 1 << "01" << false;
        // Without a reply, work code "00" stays silent whatever the error is.
        QTest::newRow("no reply, W 00")
            << "00" << false << kAbsent << std::optional<QString>(QStringLiteral("x")) << "" << QStringList{}
            << -1 << "" << false;
        // Only an error equal to kNoWiFiText gets its own single-button alert and no notice. The
        // same text with a trailing blank falls back to the connection failure.
        QTest::newRow("no reply, Wi-Fi") << "11" << false << kAbsent << std::optional<QString>(kNoWiFiText)
                                         << kNoWiFiText << ok << 0 << "" << false;
        QTest::newRow("no reply, Wi-Fi text plus a blank")
            << "11" << false << kAbsent << std::optional<QString>(kNoWiFiText + QLatin1Char(' '))
            << connection << closeGuide << 1 << "A001" << false;
        QTest::newRow("no reply, other error")
            << "11" << false << kAbsent << std::optional<QString>(QStringLiteral("timeout")) << connection
            << closeGuide << 0 << "" << false;
        QTest::newRow("no reply, no error")
            << "11" << false << kAbsent << none << connection << closeGuide << 1 << "A001" << false;
    }
    void replyStep()
    {
        QFETCH(QString, workCode);
        QFETCH(bool, hasReply);
        QFETCH(QString, header);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(int, pressIndex);
        QFETCH(QString, noticeCode);
        QFETCH(bool, ends);

        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        // A known session id lets the test see whether the step ended the session.
        Settings::setE2ESessionID(QStringLiteral("SESSION-1"));
        // The indicator is shown first so that the step can be seen hiding it.
        screen->setShowActivityIndicator(true);
        m_fx->delegate.calls.clear();

        // A row without a reply passes no dictionary at all, not an empty one.
        const std::optional<QVTOrderedDictionary> dictionary =
            hasReply ? std::optional<QVTOrderedDictionary>(reply(header)) : std::nullopt;
        screen->responseAPI(workCode, dictionary, error);
        settle();
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kTag)); // always hidden first

        // Silent rows must also leave the delegate untouched, so no notice and no other call.
        if (message.isEmpty()) {
            QVERIFY(m_fx->popups().isEmpty());
            QVERIFY(m_fx->delegate.calls.isEmpty());
            return;
        }
        QCOMPARE(m_fx->popups().size(), 1);
        QVTPopupView* popup = m_fx->lastPopup();
        QCOMPARE(popup->title(), QStringLiteral("알림"));
        QCOMPARE(test::popupMessage(popup), message);
        QCOMPARE(popup->buttonTitles(), buttons);
        press(popup, pressIndex);
        QVERIFY(m_fx->popups().isEmpty());

        const QStringList notices =
            m_fx->delegate.callsStartingWith(QStringLiteral("showEmergencyNoticeView"));
        if (noticeCode.isEmpty()) {
            QVERIFY(notices.isEmpty());
        } else {
            // The notice call carries the code, the page URL, and NO for the exit flag.
            QCOMPARE(notices, QStringList{QStringLiteral("showEmergencyNoticeView %1 %2 NO")
                                              .arg(noticeCode, QVTBaseViewController::noticePageURL())});
            QVERIFY(QVTBaseViewController::noticePageURL().startsWith(
                QStringLiteral("http://127.0.0.1:6002/vemona/")));
        }
        // Ending clears the session id to an empty string, not to no value.
        QCOMPARE(Settings::E2ESessionID(), ends ? std::optional<QString>(QString())
                                                : std::optional<QString>(QStringLiteral("SESSION-1")));
        QCOMPARE(m_fx->control->calls, ends ? QStringList{QStringLiteral("exit 0")} : QStringList{});
    }

    // By default the reply log shows the header's fields by name but only the length of D and
    // never the message text.
    void replyLogShowsLengthsUnlessAsked()
    {
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        const QString header = QStringLiteral("86^00^20240101093000^1^조회되었습니다");
        const QString data = QStringLiteral("UkVDSVAwMQ==^R0001^1^19400101^홍길동");
        {
            UiLogCapture log;
            screen->responseAPI(QStringLiteral("86"), reply(header, data), std::nullopt);
            const QString text = log.text();
            // A line of 40 '@' characters frames the logged block.
            QVERIFY(text.contains(QString(40, QLatin1Char('@'))));
            QVERIFY(text.contains(QStringLiteral("workCode = 86")));
            QVERIFY(text.contains(QStringLiteral("응답코드 = 00")));
            QVERIFY(text.contains(QStringLiteral("전송일자 = 20240101093000")));
            QVERIFY(text.contains(QStringLiteral("업데이트 = 필수업데이트")));
            QVERIFY(text.contains(QStringLiteral("D = (%1 characters)").arg(data.size())));
            QVERIFY(!text.contains(QStringLiteral("홍길동")));
            QVERIFY(!text.contains(QStringLiteral("19400101")));
            QVERIFY(!text.contains(QStringLiteral("조회되었습니다")));
        }
        // Once asked, the log includes D in full.
        QVTBaseViewController::setLogsReplyText(true);
        UiLogCapture log;
        screen->responseAPI(QStringLiteral("86"), reply(header, data), std::nullopt);
        QVERIFY(log.text().contains(data));
        // A work code that carries a PIN or a birth date never shows its texts.
        UiLogCapture secretLog;
        // Work code 06 keeps its texts out of the log even while full logging is on.
        screen->responseAPI(QStringLiteral("06"),
                            reply(QStringLiteral("06^00^20240101093000^0^로그인"), data), std::nullopt);
        QVERIFY(secretLog.text().contains(QStringLiteral("응답코드 = 00")));
        QVERIFY(!secretLog.text().contains(QStringLiteral("홍길동")));
    }

    // --- overlays ----------------------------------------------------------------------------

    void indicatorIsNotCounted()
    {
        // Two shows leave one indicator, and a single hide removes both the indicator and its
        // backdrop. Shows are not counted.
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        screen->setShowActivityIndicator(true);
        screen->setShowActivityIndicator(true);
        settle();
        QCOMPARE(m_fx->window->findChildren<QVTActivityIndicator*>().size(), 1);
        auto* indicator =
            qobject_cast<QVTActivityIndicator*>(m_fx->window->viewWithTag(QVTActivityIndicator::kTag));
        QVERIFY(indicator && indicator->isAnimating());
        QCOMPARE(indicator->geometry().size(), QSize(42, 42));
        screen->setShowActivityIndicator(false);
        settle();
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kTag));
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kBackdropTag));
    }

    // Any screen that appears cuts off speech. It restarts the idle timer unless it is the intro
    // screen, and it removes the shared dimmed view and its content unless it is the main or side
    // menu screen.
    void appearingScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("keepsDimmed");
        QTest::newRow("any screen") << "base" << true << false;
        QTest::newRow("intro") << "intro" << false << false;
        QTest::newRow("main") << "main" << true << true;
        QTest::newRow("side menu") << "menu" << true << true;
    }
    void appearingScreen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, restarts);
        QFETCH(bool, keepsDimmed);
        QVTBaseViewController* first = showScreen<QVTBaseViewController>();
        auto* chooser = new ui::View;
        chooser->resize(285, 200);
        // The chooser is reparented into the shared dimmed view, which is tagged in the window.
        first->showInDimmedView(chooser);
        settle();
        // A QPointer shows whether the chooser was deleted when the next screen appeared.
        QPointer<ui::View> chooserGuard = chooser;
        QCOMPARE(m_fx->window->viewWithTag(DimmedView::kTag), DimmedView::shared());
        QCOMPARE(chooser->parentWidget(), DimmedView::shared());
        m_fx->delegate.calls.clear();

        QVTBaseViewController* next = nullptr;
        if (kind == QStringLiteral("intro"))
            next = new testscreens::QVTIntroViewController;
        else if (kind == QStringLiteral("main"))
            next = new testscreens::QVTMainViewController;
        else if (kind == QStringLiteral("menu"))
            next = new testscreens::QVTLeftMenuViewController;
        else
            next = new QVTBaseViewController;
        // The push is not animated, so a single settle is enough for the next screen to appear.
        m_stack->pushViewController(next, false);
        settle();

        QVERIFY(!m_fx->delegate.calls.isEmpty());
        QCOMPARE(m_fx->delegate.calls.first(), QStringLiteral("textToSpeech ")); // speech cut off first
        QCOMPARE(m_fx->delegate.calls.contains(QStringLiteral("reStartCheckAppEnableTimer")), restarts);
        QCOMPARE(bool(chooserGuard), keepsDimmed);
        QCOMPARE(DimmedView::shared()->isVisible(), keepsDimmed);
    }

    void titleImageFollowsLogin_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }
    // The title image is handed over before the screen appears. On appearance it is shown only
    // when logged in, with the image named "ios_top_02".
    void titleImageFollowsLogin()
    {
        QFETCH(bool, loggedIn);
        m_fx->appInfo->setLogin(loggedIn);
        auto* screen = new QVTBaseViewController;
        auto* image = new QLabel(screen->view());
        screen->setIvTitle(image);
        m_screen = screen;
        m_stack = new ui::NavigationController(screen);
        m_fx->window->setRootViewController(m_stack);
        m_fx->window->makeKeyAndVisible();
        settle();
        QCOMPARE(image->isVisible(), loggedIn);
        if (loggedIn)
            QCOMPARE(image->pixmap().toImage(), ui::Images::named(QStringLiteral("ios_top_02")).toImage());
    }

    // --- choice list and date sheet ------------------------------------------------------------

    void choiceListDefaultsToRowZeroAndLooksUpTheCode()
    {
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        const QList<QVariantMap> rows = {
            {{"code", "500000"}, {"title", "요양보호사(방문요양)"}},
            {{"code", "500001"}, {"title", "사회복지사"}},
            {{"code", "500003"}, {"title", "기관장"}},
        };
        // The scroll area is 285 by 100, while its content is 90 high for these three rows.
        QScrollArea* list = screen->makeSelectContentView(rows);
        QCOMPARE(list->size(), QSize(285, 100));
        QCOMPARE(list->widget()->height(), 90);
        // Row 0 is chosen before any tap, so confirming at once returns the first code.
        QCOMPARE(screen->popupContentSelectDic(), rows.first());
        const QList<QPushButton*> buttons = screen->selectRowButtons();
        QCOMPARE(buttons.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ui::tag(buttons.at(i)), i);
            // Each row's mark is the label tagged 100 beside its button, and only the chosen row's
            // mark is highlighted.
            QLabel* mark = qobject_cast<QLabel*>(ui::viewWithTag(buttons.at(i)->parentWidget(), 100));
            QVERIFY(mark);
            QCOMPARE(mark->property("hcHighlighted").toBool(), i == 0);
        }
        // The accessible name drops the parentheses from the title before appending the spoken
        // hint.
        QCOMPARE(buttons.first()->accessibleName(),
                 QStringLiteral("요양보호사방문요양 을 선택하려면 두번클릭하세요"));

        QVTPopupView* popup =
            screen->showAlertWithTitle(QStringLiteral("알림"), QStringLiteral("역할을 선택하세요."),
                                       {QStringLiteral("취소"), QStringLiteral("확인")}, list);
        QString chosen;
        // The code is read when the button is pressed, so it reflects the last tapped row, here
        // row 2 with code "500003".
        popup->open([&](int index) {
            if (index == 1)
                chosen = screen->popupContentSelectDic().value(QStringLiteral("code")).toString();
        });
        settle();
        buttons.at(2)->click();
        QVERIFY(qobject_cast<QLabel*>(ui::viewWithTag(buttons.at(2)->parentWidget(), 100))
                    ->property("hcHighlighted")
                    .toBool());
        QVERIFY(!qobject_cast<QLabel*>(ui::viewWithTag(buttons.at(0)->parentWidget(), 100))
                     ->property("hcHighlighted")
                     .toBool());
        press(popup, 1);
        QCOMPARE(chosen, QStringLiteral("500003"));

        screen->makeSelectContentView({}); // no rows: nothing chosen, no crash
        QVERIFY(screen->popupContentSelectDic().isEmpty());
    }

    void datePickerBounds_data()
    {
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<std::optional<QDate>>("latest");
        QTest::addColumn<QDate>("expectedLatest");
        // With no latest date, the picker's upper bound is today.
        QTest::newRow("latest none means today")
            << QDate(2020, 1, 1) << std::optional<QDate>() << QDate::currentDate();
        QTest::newRow("latest given")
            << QDate(2020, 1, 1) << std::optional<QDate>(QDate(2021, 6, 30)) << QDate(2021, 6, 30);
    }
    void datePickerBounds()
    {
        QFETCH(QDate, earliest);
        QFETCH(std::optional<QDate>, latest);
        QFETCH(QDate, expectedLatest);
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        testscreens::DateRecorder recorder;
        QVTMultiPickerView* sheet =
            screen->openDatePickerWithDate(QDate(2021, 3, 15), earliest, latest, &recorder);
        QVERIFY(sheet);
        QCOMPARE(screen->picker(), sheet);
        QVERIFY(m_fx->window->viewWithTag(QVTMultiPickerView::kBackdropTag));
        settle();
        QCOMPARE(sheet->datePicker()->minimumDate(), earliest);
        QCOMPARE(sheet->datePicker()->maximumDate(), expectedLatest);
        // The calendar clamps a date past the maximum, so Done reports expectedLatest itself.
        sheet->datePicker()->setSelectedDate(expectedLatest.addDays(10)); // clamped
        sheet->accView()->doneButton()->click();
        settle();
        QCOMPARE(recorder.dates, QList<QDate>{expectedLatest});
        QVERIFY(!m_fx->window->viewWithTag(QVTMultiPickerView::kBackdropTag));
        // Done removes the backdrop and clears the screen's picker reference.
        QVERIFY(!screen->picker());
    }

    void exitWithoutAskingLogsOut()
    {
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        m_fx->delegate.calls.clear();
        // Without asking, exitApp only logs out. With asking, it waits for the answer, and "no"
        // adds nothing.
        screen->exitApp(false);
        QCOMPARE(m_fx->delegate.calls, QStringList{QStringLiteral("logout")});
        screen->exitApp(true);
        settle();
        QVTPopupView* popup = m_fx->lastPopup();
        QCOMPARE(test::popupMessage(popup), QStringLiteral("종료할까요?"));
        QCOMPARE(popup->buttonTitles(), (QStringList{QStringLiteral("아니요"), QStringLiteral("예")}));
        press(popup, 0); // 아니요: nothing
        QCOMPARE(m_fx->delegate.calls, QStringList{QStringLiteral("logout")});
        // terminateApp goes straight to the control calls: suspend, block 1.0, then exit 0.
        screen->terminateApp();
        QCOMPARE(m_fx->control->calls, (QStringList{"suspend", "block 1.0", "exit 0"}));
    }

    void traineeViews()
    {
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        std::unique_ptr<QWidget> grid(
            screen->makeStudentContentView(QStringLiteral("09:01"), QStringLiteral("미출석")));
        // The grid is 285 by 100. Its two columns start at x 10 and 141, each 132 wide, with
        // headings 40 high above values starting at y 39.
        QCOMPARE(grid->size(), QSize(285, 100));
        auto label = [&](const char* name) { return grid->findChild<QLabel*>(QLatin1String(name)); };
        QCOMPARE(label("studentHeading1")->text(), QStringLiteral("1차출석"));
        QCOMPARE(label("studentHeading1")->geometry(), QRect(10, 0, 132, 40));
        QCOMPARE(label("studentHeading2")->text(), QStringLiteral("2차출석"));
        QCOMPARE(label("studentHeading2")->geometry(), QRect(141, 0, 132, 40));
        QCOMPARE(label("studentValue1")->text(), QStringLiteral("09:01"));
        QCOMPARE(label("studentValue1")->geometry(), QRect(10, 39, 132, 50));
        QCOMPARE(label("studentValue2")->geometry(), QRect(141, 39, 132, 50));
        QCOMPARE(label("studentValue2")->font().pixelSize(), 22);

        // The licence text is shown as plain text: markup stays literal, while the link gets an
        // href.
        std::unique_ptr<QWidget> licence(screen->makeStudentLicenseView(
            QStringLiteral("<b>Qt</b> 라이선스: https://www.qt.io/licensing")));
        auto* text = licence->findChild<QTextBrowser*>(QStringLiteral("licenseText"));
        QVERIFY(text);
        QCOMPARE(text->geometry(), QRect(0, 0, 285, 100));
        QVERIFY(text->isReadOnly());
        // Mouse selection is switched off on top of read-only.
        QVERIFY(!(text->textInteractionFlags() & Qt::TextSelectableByMouse));
        QVERIFY(text->toHtml().contains(QStringLiteral("href=\"https://www.qt.io/licensing\"")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("<b>Qt</b>"))); // shown as text, not markup
    }

    void pushToMainFollowsLogin_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in: main stack") << true;
        QTest::newRow("logged out: login stack") << false;
    }
    void pushToMainFollowsLogin()
    {
        QFETCH(bool, loggedIn);
        QVTBaseViewController* screen = showScreen<QVTBaseViewController>();
        // Both stacks have m_stack as parent, so deleting it in cleanup also removes them.
        auto* mainStack = new ui::NavigationController(new QVTBaseViewController, m_stack);
        auto* loginStack = new ui::NavigationController(new QVTBaseViewController, m_stack);
        // Each stack starts with two screens. The target is popped to its root and then gets the
        // new screen, so it is back to two, while the other stack stays untouched.
        mainStack->pushViewController(new QVTBaseViewController, false);
        loginStack->pushViewController(new QVTBaseViewController, false);
        m_fx->delegate.mainNavigation = mainStack;
        m_fx->delegate.loginNavigation = loginStack;
        m_fx->appInfo->setLogin(loggedIn);
        auto* pushed = new QVTBaseViewController;
        screen->pushViewControllerToMain(pushed, false);
        settle();
        ui::NavigationController* target = loggedIn ? mainStack : loginStack;
        ui::NavigationController* other = loggedIn ? loginStack : mainStack;
        QCOMPARE(target->viewControllers().size(), 2); // popped to the root, then pushed
        QCOMPARE(target->topViewController(), pushed);
        QCOMPARE(other->viewControllers().size(), 2);
    }

    // --- keyboard and keypad -----------------------------------------------------------------

    void keyboardInsetsWhileOnScreen()
    {
        auto* screen = showScreen<testscreens::PinScreen>();
        // Focus makes the field the one the base class keeps visible.
        screen->pin->setFocus();
        QCOMPARE(screen->textFieldForVisible(), screen->pin.data());
        // A 250-high keyboard sets a bottom inset of 250 on both the content and the indicators,
        // and the mode is set to dismiss on drag; hiding the keyboard clears the inset.
        m_fx->keyboard->show(250);
        QCOMPARE(screen->scroll->contentInset(), QMargins(0, 0, 0, 250));
        QCOMPARE(screen->scroll->scrollIndicatorInsets(), QMargins(0, 0, 0, 250));
        QCOMPARE(screen->scroll->keyboardDismissMode(), ScrollView::KeyboardDismissMode::OnDrag);
        m_fx->keyboard->hide();
        QCOMPARE(screen->scroll->contentInset(), QMargins());

        m_stack->pushViewController(new QVTBaseViewController, false); // no longer observing
        settle();
        m_fx->keyboard->show(250);
        QCOMPARE(screen->scroll->contentInset(), QMargins());
    }

    void keypadDigitsReachThePinField()
    {
        auto* screen = showScreen<testscreens::PinScreen>();
        // Opens the secure keypad for the PIN field, named "encdata1" and limited to 6 digits. Its
        // output reaches the field through onPressKeyveil.
        screen->showNumKeyForViewMode(screen->pin, screen->scroll);
        ui::SecureKeypad* keypad = screen->numPad();
        QVERIFY(keypad && keypad->isOpen());
        QCOMPARE(screen->getFilter(), keypad);
        QCOMPARE(keypad->fieldName(), QStringLiteral("encdata1"));
        QCOMPARE(keypad->maxLength(), 6);
        auto digit = [&](int d) { keypad->digitKey(d)->click(); };
        for (int d : {3, 1, 4, 1, 5, 9})
            digit(d);
        QCOMPARE(screen->pin->text(), QStringLiteral("314159"));
        QCOMPARE(screen->pin->echoMode(), QLineEdit::Password); // dots, never digits
        digit(2);                                               // a seventh digit is refused
        QCOMPARE(screen->pin->text(), QStringLiteral("314159"));
        keypad->findChild<QPushButton*>(QStringLiteral("keypadDelete"))->click();
        QCOMPARE(screen->pin->text(), QStringLiteral("31415"));
        keypad->findChild<QPushButton*>(QStringLiteral("keypadClear"))->click();
        QCOMPARE(screen->pin->text(), QString()); // empty dummy text: no digits

        // Opening again leaves one keypad, with a key of its own.
        const QByteArray oldKey = keypad->key();
        // Opening again replaces the keypad with one that has a new key, and the new one still
        // writes into the same field.
        screen->showNumKeyForViewMode(screen->pin, screen->scroll);
        settle();
        QCOMPARE(screen->view()->findChildren<ui::SecureKeypad*>().size(), 1);
        QVERIFY(screen->numPad() != nullptr);
        QVERIFY(screen->numPad()->key() != oldKey);
        screen->numPad()->digitKey(7)->click();
        QCOMPARE(screen->pin->text(), QStringLiteral("7"));
    }

    // Output is only written once this screen has opened a keypad. Bytes not made by that keypad's
    // key leave the field empty instead.
    void keypadOutputOfAnotherKeyLeavesTheFieldEmpty()
    {
        auto* screen = showScreen<testscreens::PinScreen>();
        screen->pin->setText(QStringLiteral("123"));
        screen->writeKeypadDigits(screen->pin, QByteArray("whatever"), QStringLiteral("*"));
        QCOMPARE(screen->pin->text(), QStringLiteral("123")); // no keypad opened here: unchanged
        screen->showNumKeyForViewMode(screen->pin, nullptr);
        screen->writeKeypadDigits(screen->pin, QByteArray(32, 'x'), QStringLiteral("***"));
        QCOMPARE(screen->pin->text(), QString());
    }

    void keypadToolbar()
    {
        auto* screen = showScreen<testscreens::PinScreen>();
        screen->showNumKeyForViewMode(screen->pin, screen->scroll);
        QWidget* toolbar = screen->numPad()->toolbar();
        QVERIFY(toolbar);
        // The toolbar is 44 high, with 80 by 36 buttons inset by 4. Types 5 and 4 sit on the left
        // at x 4 and 88, and type 0 on the right at width - 84.
        QCOMPARE(toolbar->height(), 44);
        auto button = [&](int type) {
            return toolbar->findChild<QPushButton*>(QStringLiteral("keypadToolbarButton_%1").arg(type));
        };
        QCOMPARE(button(5)->text(), QStringLiteral("이전"));
        QCOMPARE(button(4)->text(), QStringLiteral("다음"));
        QCOMPARE(button(0)->text(), QStringLiteral("확인"));
        QCOMPARE(button(5)->geometry(), QRect(4, 4, 80, 36));
        QCOMPARE(button(4)->geometry(), QRect(88, 4, 80, 36));
        QCOMPARE(button(0)->geometry(), QRect(toolbar->width() - 84, 4, 80, 36));
        // Each click is forwarded to the toolbar override, which records types in click order.
        button(0)->click();
        button(5)->click();
        button(4)->click();
        QCOMPARE(screen->toolbarTypes, (QList<int>{0, 5, 4}));
    }

    void alertClosesTheKeypadFirst()
    {
        auto* screen = showScreen<testscreens::PinScreen>();
        screen->showNumKeyForViewMode(screen->pin, screen->scroll);
        // A hand-set inset stands in for the keypad's; the alert must clear it.
        screen->scroll->setContentInset(QMargins(0, 0, 0, 216));
        screen
            ->showAlertWithTitle(QStringLiteral("알림"), QStringLiteral("비밀번호를 입력하세요."),
                                 {QStringLiteral("확인")})
            ->open();
        // Showing an alert closes the keypad before the popup opens, but keeps the keypad object
        // as the screen's filter.
        QVERIFY(!screen->numPad()->isOpen());
        QCOMPARE(screen->getFilter(), screen->numPad()); // closing keeps it
        QCOMPARE(screen->scroll->contentInset(), QMargins());
    }
};

QTEST_MAIN(TestBaseScreen)
#include "tst_base_screen.moc"
