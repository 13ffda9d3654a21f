// The PIN setting, reset and change screens: the check orders and messages (with the PIN rule
// table: six digits, one digit four times in a row, the twenty runs of four wrapping between 9
// and 0), keypad routing with the real keypad's keys and toolbar, what is sent (read back as the
// server reads it), the replies (the reset clears the login count before the login screen
// reappears, the first set-up pushes the terms page on the login stack, the change returns to
// the root) and the two roles of the setting screen. Against the in-process stand-in.
#include "account/support/AccountTestKit.h"

#include "account/AccountInputChecks.h"
#include "account/QVTPWChangeViewController.h"
#include "account/QVTPWSettingViewController.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/HiddenConfig.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"

#include <QtTest>

using namespace hc;
using hc::test::AccountFixture;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
namespace checks = hc::AccountInputChecks;

namespace {
// Used as a row's message to mean that no alert is expected; expectOutcome then checks for exactly
// one request in place of a popup.
const QString kSent; // the table's "no message": the request goes out
// The single button list that every alert checked by expectOutcome and the reply tests must show.
const QStringList kOk = {QStringLiteral("확인")};
// The PIN rule texts, as the user reads them.
const QString kSixDigits = QStringLiteral("새 비밀번호는 숫자로만 6자리 입력하여야 합니다.");
// Message for four or more equal digits in a row.
const QString kSameDigits = QStringLiteral("새 비밀번호는 동일 숫자 연속 4자리 이상 사용할 수 없습니다.");
// Message for four or more consecutive digits, rising or falling.
const QString kRun =
    QStringLiteral("새 비밀번호는 숫자 내림차순, 오름차순 연속 4자리 이상 사용할 수 없습니다.");
// Ten rising runs, one starting at each digit, then their ten reversals; the runs wrap between 9
// and 0, as in "7890", "8901" and "9012", and descending "0987", "2109" and "1098".
const QStringList kRuns = {"1234", "2345", "3456", "4567", "5678", "6789", "7890", "8901", "9012", "0123",
                           "0987", "9876", "8765", "7654", "6543", "5432", "4321", "3210", "2109", "1098"};

// Rows of the PIN rules shared by both screens: new PIN, confirmation, message.
void addPinRuleRows(
    const std::function<void(const char*, const QString&, const QString&, const QString&)>& row)
{
    // Row order in the table is the check order: an empty confirmation yields the mismatch message
    // even when the new PIN is empty too.
    row("both empty", "", "", checks::kNewPinMismatchText);
    row("confirmation empty", "135792", "", checks::kNewPinMismatchText);
    row("different", "135792", "135793", checks::kNewPinMismatchText);
    // Both PINs break the repeat rule, yet the mismatch message wins, so the match is checked
    // before any digit rule.
    row("different, both breaking a later rule", "111111", "222222", checks::kNewPinMismatchText);
    // The length rule comes after the match check and before the repeat and run rules.
    row("five digits", "12345", "12345", kSixDigits);
    row("seven digits", "1357924", "1357924", kSixDigits);
    row("a letter", "13579a", "13579a", kSixDigits);
    // These are digits in another script, and they fail the six-digit rule, so only the digits 0
    // to 9 count.
    row("digits of another script", "١٣٥٧٩٢", "١٣٥٧٩٢", kSixDigits);
    // Four equal digits in the middle of the PIN trip the repeat rule.
    row("same digit four times", "211112", "211112", kSameDigits);
    row("same digit six times", "000000", "000000", kSameDigits);
    // Three equal digits in a row are allowed, so the request goes out.
    row("same digit three times", "111822", "111822", kSent);
    // Even indices put "00" first and odd ones put it last: i=0 gives "001234", and i=1 gives
    // "234500". Runs that begin or end with 0 ("0123", "0987", "3210") land as "012300", "000987"
    // and "321000", with at most three zeros, so each row breaks only the run rule.
    for (int i = 0; i < kRuns.size(); ++i) {
        // The run at the start or at the end: the rules search the whole text.
        const QString pin = i % 2 ? kRuns.at(i) + QStringLiteral("00") : QStringLiteral("00") + kRuns.at(i);
        // The byte array lives until the end of the loop body, so the pointer passed to row stays
        // valid during the call.
        const QByteArray name = QStringLiteral("run %1 in %2").arg(kRuns.at(i), pin).toUtf8();
        row(name.constData(), pin, pin, kRun);
    }
    // "135792" has no four equal digits and no run of four.
    row("no run, no repeat", "135792", "135792", kSent);
    // "124578" holds only runs of two, such as "12" and "45", which the rule allows.
    row("near runs", "124578", "124578", kSent);
}
} // namespace

// Qt Test class driving the PIN screens through AccountFixture; each test function and each data
// row gets a fresh fixture from init and loses it in cleanup.
class TestPinScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> m_fx;

    // Shows a setting screen in one of its two roles: true is the first set-up, which sends work
    // code "03", and false is the reset, which sends "33". The role is set before the fixture
    // shows the screen.
    QVTPWSettingViewController* showSetting(bool isStartFirst)
    {
        // The fixture takes the new screen and returns it typed, so callers reach screen-specific
        // members.
        auto* screen = new QVTPWSettingViewController;
        screen->setIsStartFirst(isStartFirst);
        return m_fx->show(screen);
    }
    // The change screen has a single role and sends work code "04".
    QVTPWChangeViewController* showChange() { return m_fx->show(new QVTPWChangeViewController); }
    // Finds a widget by object name anywhere under the screen's view, a button by default. qFatal
    // stops the run on a missing name, so callers can dereference the result directly.
    template <class T = QPushButton> static T* widget(ui::ViewController* screen, const char* name)
    {
        T* found = screen->view()->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    static QLineEdit* field(ui::ViewController* screen, const char* name)
    {
        return widget<QLineEdit>(screen, name);
    }
    // The most recent popup the fixture's shell has recorded.
    QVTPopupView* lastPopup() const { return m_fx->shell.lastPopup(); }

    // Checks a confirmation's outcome: the message alone, or the one request with its data.
    void expectOutcome(const QString& message, const QString& workCode, const QString& data)
    {
        // A blocked confirmation must show exactly one alert, titled "알림", with the expected
        // message and one "확인" button, and must send nothing.
        if (message != kSent) {
            QCOMPARE(m_fx->shell.popups().size(), 1);
            QCOMPARE(lastPopup()->title(), QStringLiteral("알림"));
            QCOMPARE(popupMessage(lastPopup()), message);
            QCOMPARE(lastPopup()->buttonTitles(), kOk);
            QCOMPARE(m_fx->sentCount(), 0);
            return;
        }
        // On success exactly one request must have gone out, with the given work code and
        // '^'-joined data.
        const QList<test::SentRequest> sent = m_fx->sent();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().workCode, workCode);
        QCOMPARE(sent.first().data, data);
    }

private Q_SLOTS:
    // A fresh fixture for every test, so popups, sent requests and the stack do not carry over
    // between rows.
    void init() { m_fx = std::make_unique<AccountFixture>(); }
    void cleanup() { m_fx.reset(); }

    // --- checks ----------------------------------------------------------------------------------

    void settingChecksInOrder_data()
    {
        // The birth date is the setting screen's first field and is checked before any PIN rule.
        QTest::addColumn<QString>("birthDay");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        // Seven, eight with a letter and nine characters all fail, so the birth date must be
        // exactly eight digits, as "19450101" is.
        QTest::newRow("birth date of seven digits") << "1945010"
                                                    << "135792"
                                                    << "135792" << checks::kBirthDayText;
        // The letter O stands where a zero would, so the rule rejects non-digit characters as well
        // as the wrong length.
        QTest::newRow("birth date with a letter") << "1945O101"
                                                  << "135792"
                                                  << "135792" << checks::kBirthDayText;
        QTest::newRow("birth date of nine digits") << "194501011"
                                                   << "135792"
                                                   << "135792" << checks::kBirthDayText;
        // With all three fields empty the birth date message wins, confirming that the birth date
        // is checked first.
        QTest::newRow("everything empty") << ""
                                          << ""
                                          << "" << checks::kBirthDayText;
        addPinRuleRows(
            [](const char* name, const QString& pin, const QString& confirmation, const QString& message) {
                // Every shared row carries a valid birth date, so the PIN rules alone decide the
                // outcome.
                QTest::newRow(name) << "19450101" << pin << confirmation << message;
            });
    }
    void settingChecksInOrder()
    {
        QFETCH(QString, birthDay);
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        // The reset role, so a success is expected under work code "33".
        auto* screen = showSetting(false);
        field(screen, "tfBirthDay")->setText(birthDay);
        field(screen, "tfPW")->setText(pin);
        field(screen, "tfPWRe")->setText(confirmation);
        widget(screen, "btnConfirm")->click();
        // The request data is the birth date and the new PIN, each followed by '^', for example
        // "19450101^135792^"; the confirmation is not sent.
        expectOutcome(message, QStringLiteral("33"), birthDay + QLatin1Char('^') + pin + QLatin1Char('^'));
    }

    void changeChecksInOrder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        // The current PIN is checked first: an empty one is reported even though the new PINs also
        // differ.
        QTest::newRow("current empty, new ones different") << ""
                                                           << "135792"
                                                           << "246801" << checks::kCurrentPinEmptyText;
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << checks::kCurrentPinEmptyText;
        addPinRuleRows(
            [](const char* name, const QString& pin, const QString& confirmation, const QString& message) {
                // "000000" breaks the repeat rule but is accepted as the current PIN, so the digit
                // rules apply only to the new PIN.
                QTest::newRow(name) << "000000" << pin << confirmation << message;
            });
    }
    void changeChecksInOrder()
    {
        QFETCH(QString, current);
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        auto* screen = showChange();
        field(screen, "tfPrePW")->setText(current);
        field(screen, "tfPW")->setText(pin);
        field(screen, "tfPWRe")->setText(confirmation);
        widget(screen, "btnConfirm")->click();
        // The change request carries the current PIN and the new PIN, each followed by '^'.
        expectOutcome(message, QStringLiteral("04"), current + QLatin1Char('^') + pin + QLatin1Char('^'));
    }

    // The screens always hold both texts; an absent one (no text at all) fails before the others.
    void absentPinTextFailsFirst()
    {
        using Message = std::optional<QString>;
        // The checks take optionals, with nullopt for an absent text; a missing new PIN is
        // reported before any match check.
        QCOMPARE(checks::newPin(std::nullopt, QStringLiteral("135792")), Message(checks::kNewPinMissingText));
        // An empty new PIN with an absent confirmation is still reported as missing, not as a
        // mismatch.
        QCOMPARE(checks::newPin(QString(), std::nullopt), Message(checks::kNewPinMissingText));
        // Given a valid birth date, pinSetting reaches the PIN checks and reports the missing PIN.
        QCOMPARE(checks::pinSetting(QStringLiteral("19450101"), std::nullopt, std::nullopt),
                 Message(checks::kNewPinMissingText));
        // With an empty current PIN, pinChange reports that first, even though both new PINs are
        // absent.
        QCOMPARE(checks::pinChange(QString(), std::nullopt, std::nullopt),
                 Message(checks::kCurrentPinEmptyText));
    }

    // --- keypad ----------------------------------------------------------------------------------

    void settingKeypadRouting()
    {
        // The first set-up role, with the birth date and PIN fields on one screen.
        auto* screen = showSetting(true);
        QLineEdit* pw = field(screen, "tfPW");
        QLineEdit* pwRe = field(screen, "tfPWRe");
        QLineEdit* birthDay = field(screen, "tfBirthDay");

        // The PIN button opens the secure keypad, which getFilter returns, and sets index 0, the
        // PIN field.
        widget(screen, "btnPWInput")->click();
        ui::SecureKeypad* keypad = screen->getFilter();
        QVERIFY(keypad && keypad->isOpen());
        QCOMPARE(screen->keypadIndex(), 0);
        AccountFixture::type(keypad, QStringLiteral("1357"));
        QCOMPARE(pw->text(), QStringLiteral("1357"));
        // Keypad input lands masked in the PIN field.
        QCOMPARE(pw->echoMode(), QLineEdit::Password);

        // Next moves to index 1 and replaces the keypad, so the old pointer must not be reused.
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarNext); // to the confirmation
        QCOMPARE(screen->keypadIndex(), 1);
        QVERIFY(screen->getFilter() != keypad); // a fresh keypad
        keypad = screen->getFilter();
        AccountFixture::type(keypad, QStringLiteral("2468"));
        QCOMPARE(pwRe->text(), QStringLiteral("2468"));
        // Typing in the confirmation leaves the earlier field's text alone.
        QCOMPARE(pw->text(), QStringLiteral("1357"));

        // Next on the last index changes nothing: same index, same open keypad, same text.
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarNext); // nothing after the last
        QCOMPARE(screen->keypadIndex(), 1);
        QCOMPARE(screen->getFilter(), keypad);
        QVERIFY(keypad->isOpen());
        QCOMPARE(pwRe->text(), QStringLiteral("2468"));

        // Prev moves back and empties the field it lands on, while the field it leaves keeps its
        // text.
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarPrev); // back to the PIN, emptied
        QCOMPARE(screen->keypadIndex(), 0);
        QCOMPARE(pw->text(), QString());
        QCOMPARE(pwRe->text(), QStringLiteral("2468"));
        // Refetched because moving between indices replaces the keypad.
        keypad = screen->getFilter();

        // Prev from the first PIN field closes the keypad and hands over to the birth date field,
        // unlike the change screen, where prev on index 0 does nothing.
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarPrev); // to the birth date
        QVERIFY(!keypad->isOpen());
        QCOMPARE(screen->textFieldForVisible(), birthDay);

        // Return in the birth date moves on to the PIN; starting to edit it closes the keypad.
        QTest::keyClick(birthDay, Qt::Key_Return);
        // Return in the birth date field opens the keypad on the PIN field, index 0.
        QVERIFY(screen->getFilter()->isOpen());
        QCOMPARE(screen->keypadIndex(), 0);
        // Focus is cleared first so that setFocus triggers a new focus-in; entering the birth date
        // field closes the keypad.
        birthDay->clearFocus();
        birthDay->setFocus();
        QVERIFY(!screen->getFilter()->isOpen());

        // Opening the confirmation field empties it, even though it held "2468".
        widget(screen, "btnPWReInput")->click();
        QCOMPARE(pwRe->text(), QString()); // each opening empties its field
        // The keypad's confirm key closes the keypad.
        AccountFixture::toolbar(screen->getFilter(), QVTBaseViewController::kToolbarConfirm);
        QVERIFY(!screen->getFilter()->isOpen());
    }

    void changeKeypadRouting()
    {
        auto* screen = showChange();
        QLineEdit* pre = field(screen, "tfPrePW");
        QLineEdit* pw = field(screen, "tfPW");
        QLineEdit* pwRe = field(screen, "tfPWRe");

        // The change screen routes three fields, with indices 0 (current), 1 (new) and 2
        // (confirmation).
        widget(screen, "btnPrePWInput")->click();
        ui::SecureKeypad* keypad = screen->getFilter();
        AccountFixture::type(keypad, QStringLiteral("0000"));
        QCOMPARE(pre->text(), QStringLiteral("0000"));
        // Prev on index 0 keeps the same keypad and index and leaves the text alone.
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarPrev); // nothing before the first
        QCOMPARE(screen->keypadIndex(), 0);
        QCOMPARE(screen->getFilter(), keypad);
        QCOMPARE(pre->text(), QStringLiteral("0000"));

        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarNext);
        QCOMPARE(screen->keypadIndex(), 1);
        AccountFixture::type(screen->getFilter(), QStringLiteral("12"));
        AccountFixture::toolbar(screen->getFilter(), QVTBaseViewController::kToolbarNext);
        QCOMPARE(screen->keypadIndex(), 2);
        AccountFixture::type(screen->getFilter(), QStringLiteral("34"));
        QCOMPARE(pw->text(), QStringLiteral("12"));
        QCOMPARE(pwRe->text(), QStringLiteral("34"));
        // Held to show that next on the last index keeps this very keypad.
        keypad = screen->getFilter();
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarNext); // nothing after the last
        QCOMPARE(screen->keypadIndex(), 2);
        QCOMPARE(screen->getFilter(), keypad);

        // Prev empties the new PIN field it lands on; the confirmation keeps "34".
        AccountFixture::toolbar(keypad, QVTBaseViewController::kToolbarPrev);
        QCOMPARE(screen->keypadIndex(), 1);
        QCOMPARE(pw->text(), QString());
        AccountFixture::toolbar(screen->getFilter(), QVTBaseViewController::kToolbarPrev);
        QCOMPARE(screen->keypadIndex(), 0);
        QCOMPARE(pre->text(), QString());
        QCOMPARE(pwRe->text(), QStringLiteral("34"));

        // Another index routes the digits nowhere.
        AccountFixture::type(screen->getFilter(), QStringLiteral("5"));
        // After prev emptied the current PIN field, typed digits land there again.
        QCOMPARE(pre->text(), QStringLiteral("5"));
        // An index outside 0 to 2 sends typed digits to no field, so all three texts stay as they
        // were.
        screen->setKeypadIndex(7);
        AccountFixture::type(screen->getFilter(), QStringLiteral("6"));
        QCOMPARE(pre->text(), QStringLiteral("5"));
        QCOMPARE(pw->text(), QString());
        QCOMPARE(pwRe->text(), QStringLiteral("34"));
    }

    // --- replies ---------------------------------------------------------------------------------

    // The count becomes "0" when the alert closes, and before the pop: the login screen appears
    // with the count already cleared (it shows its five-failures alert while the count is "5").
    void resetSuccessClearsTheCountBeforeTheLoginScreen()
    {
        // The login count is stored as text; "5" is the value at which the login screen shows its
        // five-failures alert.
        Settings::setLoginCnt(QStringLiteral("5"));
        auto* screen = showSetting(false);
        field(screen, "tfBirthDay")->setText(QStringLiteral("19450101"));
        // Entered through the keypad here, so the request must carry digits typed by the keypad.
        widget(screen, "btnPWInput")->click();
        AccountFixture::type(screen->getFilter(), QStringLiteral("135792"));
        widget(screen, "btnPWReInput")->click();
        AccountFixture::type(screen->getFilter(), QStringLiteral("135792"));
        widget(screen, "btnConfirm")->click();
        expectOutcome(kSent, QStringLiteral("33"), QStringLiteral("19450101^135792^"));

        // The reply arrives asynchronously, so the test waits for its alert.
        QVERIFY(m_fx->waitForPopups(1));
        QCOMPARE(popupMessage(lastPopup()), QVTPWSettingViewController::kResetDoneText);
        QCOMPARE(lastPopup()->buttonTitles(), kOk);
        // The count stays "5" while the alert is open.
        QCOMPARE(Settings::loginCnt(), std::optional<QString>(QStringLiteral("5"))); // not before closing
        // Button 0 closes the alert; the count is cleared and only then is the screen popped.
        press(lastPopup(), 0);
        QCOMPARE(m_fx->stack->viewControllers().size(), 1);
        // The root records the count each time it appears; a lone "0" shows it never saw "5".
        QCOMPARE(m_fx->root->countsSeen, QStringList{QStringLiteral("0")});
        QCOMPARE(Settings::loginCnt(), std::optional<QString>(QStringLiteral("0")));
    }

    void firstSetUpPushesTheTermsPageOnTheLoginStack()
    {
        // A nonzero count that the first set-up must leave alone.
        Settings::setLoginCnt(QStringLiteral("3"));
        auto* screen = showSetting(true);
        field(screen, "tfBirthDay")->setText(QStringLiteral("19380505"));
        field(screen, "tfPW")->setText(QStringLiteral("280419"));
        field(screen, "tfPWRe")->setText(QStringLiteral("280419"));
        widget(screen, "btnConfirm")->click();
        // The first set-up sends work code "03" with the same data layout as the reset.
        expectOutcome(kSent, QStringLiteral("03"), QStringLiteral("19380505^280419^"));

        // Waits up to ten seconds for the terms page to reach the top of the stack.
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<QVTTermsAgreeWebViewController*>(m_fx->stack->topViewController()), 10000);
        auto* terms = qobject_cast<QVTTermsAgreeWebViewController*>(m_fx->stack->topViewController());
        // The delegate's login navigation controller is the fixture's stack, so the page went onto
        // the login stack.
        QCOMPARE(m_fx->delegate.loginNavigationController(), m_fx->stack.data());
        // Lets pending events run so that the page's title and request are in place.
        settle();
        QCOMPARE(terms->lbTitle()->text(), QStringLiteral("이용약관 동의"));
        // The page is requested with a POST to the terms page path that the service builds.
        const ui::WebRequest request = *terms->request();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url.toString(), m_fx->service.pageURL(HiddenKey::TermsPagePath));
        // The body is form-encoded; its H field is decrypted the way the server would read it and
        // must start with "Z1^".
        const QUrlQuery body(QString::fromLatin1(request.body));
        const std::optional<QString> header =
            m_fx->server.decryptRequestField(body.queryItemValue(QStringLiteral("H"), QUrl::FullyEncoded));
        QVERIFY(header && header->startsWith(QStringLiteral("Z1^")));
        QCOMPARE(body.queryItemValue(QStringLiteral("D")), QString());
        // Success in this role shows no alert and leaves the count at "3".
        QCOMPARE(m_fx->shell.popups().size(), 0);
        QCOMPARE(Settings::loginCnt(), std::optional<QString>(QStringLiteral("3"))); // untouched
    }

    // With `homecare --native-terms` the same step pushes the native terms screen instead.
    void firstSetUpCanUseTheNativeTermsScreen()
    {
        // The screen factory is shared, so the switch and the native factory function are undone
        // by reset at the end for later tests.
        QVTScreenFactory::shared().useNativeTermsAgreement = true;
        // The placeholder carries a screen name, which the test reads to identify the pushed
        // screen.
        QVTScreenFactory::shared().termsAgreeNative = [] {
            return new QVTPlaceholderViewController(QStringLiteral("QVTTermsAgree"), QStringLiteral("약관"));
        };
        auto* screen = showSetting(true);
        field(screen, "tfBirthDay")->setText(QStringLiteral("19380505"));
        field(screen, "tfPW")->setText(QStringLiteral("280419"));
        field(screen, "tfPWRe")->setText(QStringLiteral("280419"));
        widget(screen, "btnConfirm")->click();
        expectOutcome(kSent, QStringLiteral("03"), QStringLiteral("19380505^280419^"));
        // The placeholder, not the web terms page, must reach the top.
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<QVTPlaceholderViewController*>(m_fx->stack->topViewController()), 10000);
        QCOMPARE(qobject_cast<QVTPlaceholderViewController*>(m_fx->stack->topViewController())->screenName(),
                 QStringLiteral("QVTTermsAgree"));
        QVTScreenFactory::reset();
    }

    // On success the change screen returns to the root once its alert is closed.
    void changeSuccessReturnsToTheRoot()
    {
        auto* screen = showChange();
        field(screen, "tfPrePW")->setText(QStringLiteral("000000"));
        field(screen, "tfPW")->setText(QStringLiteral("135792"));
        field(screen, "tfPWRe")->setText(QStringLiteral("135792"));
        widget(screen, "btnConfirm")->click();
        expectOutcome(kSent, QStringLiteral("04"), QStringLiteral("000000^135792^"));
        QVERIFY(m_fx->waitForPopups(1));
        QCOMPARE(popupMessage(lastPopup()), QVTPWChangeViewController::kChangeDoneText);
        // The change screen stays on the stack, two deep, until the alert is closed.
        QCOMPARE(m_fx->stack->viewControllers().size(), 2); // not before closing
        press(lastPopup(), 0);
        // Closing the alert leaves only the root.
        QCOMPARE(m_fx->stack->viewControllers().size(), 1);
    }

    // A refusal shows the server's message and code; the screen, its fields and the count stay.
    void refusalKeepsTheScreen_data()
    {
        // One row per request: "03" first set-up, "33" reset, "04" change.
        QTest::addColumn<QString>("workCode");
        QTest::newRow("first PIN") << "03";
        QTest::newRow("reset") << "33";
        QTest::newRow("change") << "04";
    }
    void refusalKeepsTheScreen()
    {
        QFETCH(QString, workCode);
        // A nonzero count, which a refusal must leave untouched.
        Settings::setLoginCnt(QStringLiteral("5"));
        // The refusal is registered for the work code before the screen sends, so the reply
        // carries code "E7" and its message.
        localservice::WorkCodeReply refusal;
        refusal.responseCode = QStringLiteral("E7");
        refusal.message = QStringLiteral("생년월일이 일치하지 않습니다.");
        m_fx->service.service->setWorkCodeReply(workCode, refusal);
        QVTBaseViewController* screen = nullptr;
        // "04" needs the change screen with a current PIN; "03" and "33" use the setting screen in
        // the matching role.
        if (workCode == QLatin1String("04")) {
            screen = showChange();
            field(screen, "tfPrePW")->setText(QStringLiteral("000000"));
        } else {
            screen = showSetting(workCode == QLatin1String("03"));
            field(screen, "tfBirthDay")->setText(QStringLiteral("19450101"));
        }
        field(screen, "tfPW")->setText(QStringLiteral("135792"));
        field(screen, "tfPWRe")->setText(QStringLiteral("135792"));
        widget(screen, "btnConfirm")->click();
        QVERIFY(m_fx->waitForPopups(1));
        settle();
        QCOMPARE(m_fx->shell.popups().size(), 1);
        // The alert shows the server's message, a line break, and the response code in brackets.
        QCOMPARE(popupMessage(lastPopup()), QStringLiteral("생년월일이 일치하지 않습니다.\n[E7]"));
        // The screen stays on top and keeps both PIN texts, so the user can retry.
        QCOMPARE(m_fx->stack->topViewController(), screen);
        QCOMPARE(field(screen, "tfPW")->text(), QStringLiteral("135792"));
        QCOMPARE(field(screen, "tfPWRe")->text(), QStringLiteral("135792"));
        QCOMPARE(Settings::loginCnt(), std::optional<QString>(QStringLiteral("5")));
    }

    // --- roles and appearance --------------------------------------------------------------------

    void settingRoles_data()
    {
        // Columns for each role: title text, title x position, exit button label and exit
        // question.
        QTest::addColumn<bool>("isStartFirst");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("titleX");
        QTest::addColumn<QString>("exitTitle");
        QTest::addColumn<QString>("question");
        // First set-up: title x of 60 and an exit labelled "종료"; the reset row uses 52 and "취소".
        QTest::newRow("first set-up") << true << "비밀번호 설정" << 60 << "종료"
                                      << "종료할까요?";
        QTest::newRow("reset") << false << "비밀번호 재설정" << 52 << "취소"
                               << "취소할까요?";
    }
    void settingRoles()
    {
        QFETCH(bool, isStartFirst);
        QFETCH(QString, title);
        QFETCH(int, titleX);
        QFETCH(QString, exitTitle);
        QFETCH(QString, question);
        auto* screen = showSetting(isStartFirst);
        QCOMPARE(screen->lbTitle()->text(), title);
        QCOMPARE(screen->topTitleView()->x(), titleX);
        // The back button is hidden only in the first set-up.
        QCOMPARE(widget(screen, "btnBack")->isHidden(), isStartFirst);
        QCOMPARE(widget(screen, "btnExit")->text(), exitTitle);
        // Showing the screen asks the delegate to speak the PIN hint.
        QVERIFY(m_fx->delegate.calls.contains(
            QStringLiteral("textToSpeech 비밀번호는 숫자로만 6자리로 입력하세요.")));
        QCOMPARE(screen->scrollViewForVisible(), screen->scrollView());

        // The keypad is opened first to show that exit closes it before asking.
        widget(screen, "btnPWInput")->click();
        widget(screen, "btnExit")->click();
        QVERIFY(!screen->getFilter()->isOpen()); // exit closes the keypad first
        QCOMPARE(popupMessage(lastPopup()), question);
        // Button 0 declines, and the screen stays on top.
        press(lastPopup(), 0);
        QCOMPARE(m_fx->stack->topViewController(), screen);
        // The first set-up has no visible back button, so the back path is checked only for the
        // reset.
        if (isStartFirst)
            return;
        widget(screen, "btnBack")->click();
        QCOMPARE(popupMessage(lastPopup()), QStringLiteral("취소할까요?"));
        // Button 1 agrees, and the reset screen is popped back to the root.
        press(lastPopup(), 1);
        QCOMPARE(m_fx->stack->viewControllers().size(), 1);
    }

    void changeScreenAppearsAndGoesBack()
    {
        auto* screen = showChange();
        QCOMPARE(screen->lbTitle()->text(), QStringLiteral("비밀번호 변경"));
        QVERIFY(m_fx->delegate.calls.contains(
            QStringLiteral("textToSpeech 비밀번호는 숫자로만 여섯자리로 입력하세요.")));
        // The change screen's back button pops at once, with no question.
        widget(screen, "btnBack")->click(); // the plain pop, no question
        settle();
        QCOMPARE(m_fx->stack->viewControllers().size(), 1);
        QCOMPARE(m_fx->shell.popups().size(), 0);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestPinScreens)
#include "tst_pin_screens.moc"
