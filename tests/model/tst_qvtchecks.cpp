/*
 * Tests the QVTExtensions input checks: mobile numbers, fixed-length digit strings, the six-digit
 * PIN rules with one message per failure, the long-password rules, and the stricter password
 * pattern. Messages are compared as literal Korean text, so the wording and the order in which
 * rules are tried must match exactly. The locale and the time zone are pinned once for the whole
 * test case.
 */
#include "model/QVTExtensions.h"
#include "support/KoreanLocaleAndZone.h"
#include "support/OptionalMetaTypes.h"

#include <QtTest>

namespace {
// The messages as the user sees them, written out here (not taken from the code under test).
const QString kSixDigits = QStringLiteral("새 비밀번호는 숫자로만 6자리 입력하여야 합니다.");
const QString kMismatch = QStringLiteral("새 비밀번호와 새 비밀번호 확인이 맞지 않습니다.");
const QString kSameDigits = QStringLiteral("새 비밀번호는 동일 숫자 연속 4자리 이상 사용할 수 없습니다.");
const QString kRun =
    QStringLiteral("새 비밀번호는 숫자 내림차순, 오름차순 연속 4자리 이상 사용할 수 없습니다.");
const QString kLongPassword = QStringLiteral("새 비밀번호는는 10자리 이상 입력하여야 합니다.");
const QString kNeedsDigit = QStringLiteral("새 비밀번호는 숫자를 반드시 포함하여야 합니다.");
const QString kNeedsSpecial =
    QStringLiteral("새 비밀번호는 특수문자(!, @, #, $, %, &, *, .)를 반드시 포함하여야 합니다.");
} // namespace

class TestChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pinned before any row runs, so the checks never depend on the machine's locale or zone.
    void initTestCase() { testsupport::pinKoreanLocaleAndZone(); }

    // The rows show that every non-digit is dropped first. What remains must be 10 or 11 ASCII
    // digits starting with 010, 011 or 016 to 019. Landline prefixes and 012 are refused.
    void phoneNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("hyphens") << "010-1234-5678" << true;
        QTest::newRow("blanks") << "010 1234 5678" << true;
        QTest::newRow("brackets and letters dropped") << "(010) 1234-5678 mobile" << true;
        QTest::newRow("ten digits") << "0101234567" << true;
        QTest::newRow("prefix 011") << "011-123-4567" << true;
        QTest::newRow("prefix 016") << "01612345678" << true;
        QTest::newRow("prefix 017") << "01712345678" << true;
        QTest::newRow("prefix 018") << "01812345678" << true;
        QTest::newRow("prefix 019") << "019 1234 5678" << true;
        QTest::newRow("prefix 012") << "01212345678" << false;
        QTest::newRow("landline") << "02-1234-5678" << false;
        QTest::newRow("nine digits") << "010123456" << false;
        QTest::newRow("twelve digits") << "010123456789" << false;
        // Full-width digits count as digits in Unicode, but the check accepts only ASCII, so this
        // row fails.
        QTest::newRow("full-width digits are digits but not ASCII") << "０１０12345678" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phoneNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(QVTExtensions::validateCheck_PhoneNumber(text), valid);
    }

    // Each check needs the whole string to be ASCII digits of one exact length: six for a PIN,
    // eight for a birthday, four for a car number. The rows vary only the length and the
    // characters.
    void digitPatterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("birthDay");
        QTest::addColumn<bool>("carNumber");
        QTest::newRow("six digits") << "123456" << true << false << false;
        QTest::newRow("five digits") << "12345" << false << false << false;
        QTest::newRow("seven digits") << "1234567" << false << false << false;
        QTest::newRow("letter among six") << "12a456" << false << false << false;
        // A trailing line feed fails, so the whole string is matched, not just a prefix.
        QTest::newRow("trailing line feed") << "123456\n" << false << false << false;
        QTest::newRow("full-width six") << "１２３４５６" << false << false << false;
        QTest::newRow("eight digits") << "19500101" << false << true << false;
        QTest::newRow("four digits") << "1234" << false << false << true;
        QTest::newRow("four with blank") << "12 4" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void digitPatterns()
    {
        QFETCH(QString, text);
        QFETCH(bool, pin);
        QFETCH(bool, birthDay);
        QFETCH(bool, carNumber);
        QCOMPARE(QVTExtensions::validateCheck_PassWord_New(text), pin);
        QCOMPARE(QVTExtensions::validateCheck_BirthDay(text), birthDay);
        QCOMPARE(QVTExtensions::validateCheck_CarNumber(text), carNumber);
    }

    // The rules are tried in order, and the first failure's message is returned. First comes the
    // six-digit shape, then a mismatch with the confirmation, then four equal digits in a row,
    // then four consecutive digits ascending or descending. An empty optional means the PIN is
    // accepted.
    void newPinRules_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<OptionalText>("message");
        QTest::newRow("empty") << ""
                               << "" << OptionalText(kSixDigits);
        QTest::newRow("five digits") << "13579"
                                     << "13579" << OptionalText(kSixDigits);
        QTest::newRow("seven digits") << "1357913"
                                      << "1357913" << OptionalText(kSixDigits);
        QTest::newRow("letter") << "13a791"
                                << "13a791" << OptionalText(kSixDigits);
        QTest::newRow("mismatch") << "135792"
                                  << "135793" << OptionalText(kMismatch);
        // "111123" would also fail the four-equal-digits rule, but the mismatch is tested first
        // and wins.
        QTest::newRow("mismatch beats same digits") << "111123"
                                                    << "111124" << OptionalText(kMismatch);
        // An empty confirmation is a mismatch, checked before the run in "123456".
        QTest::newRow("mismatch beats run") << "123456"
                                            << "" << OptionalText(kMismatch);
        QTest::newRow("same digit x4 at start") << "111123"
                                                << "111123" << OptionalText(kSameDigits);
        QTest::newRow("same digit x4 inside") << "511112"
                                              << "511112" << OptionalText(kSameDigits);
        QTest::newRow("six zeros") << "000000"
                                   << "000000" << OptionalText(kSameDigits);
        QTest::newRow("same digit x3 only") << "111357"
                                            << "111357" << OptionalText();
        QTest::newRow("ascending") << "123456"
                                   << "123456" << OptionalText(kRun);
        QTest::newRow("descending") << "987654"
                                    << "987654" << OptionalText(kRun);
        // Only three 1s, so the equal-digit rule passes. "1234" is an ascending run of four, so
        // the run message is returned.
        QTest::newRow("run after three same") << "111234"
                                              << "111234" << OptionalText(kRun);
        // Runs wrap from 9 to 0: "9012" counts as ascending, and later rows show "0987" counting
        // as descending.
        QTest::newRow("wrap 9012") << "590127"
                                   << "590127" << OptionalText(kRun);
        QTest::newRow("wrap 8901") << "889015"
                                   << "889015" << OptionalText(kRun);
        QTest::newRow("wrap 0987") << "309872"
                                   << "309872" << OptionalText(kRun);
        QTest::newRow("wrap 2109") << "721093"
                                   << "721093" << OptionalText(kRun);
        QTest::newRow("wrap 1098") << "310985"
                                   << "310985" << OptionalText(kRun);
        QTest::newRow("wrap 7890") << "578905"
                                   << "578905" << OptionalText(kRun);
        // Runs of three, steps of two and pairs are all accepted.
        QTest::newRow("run of three only") << "123123"
                                           << "123123" << OptionalText();
        QTest::newRow("steps of two") << "135790"
                                      << "135790" << OptionalText();
        QTest::newRow("pairs") << "112233"
                               << "112233" << OptionalText();
    }
    void newPinRules()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(OptionalText, message);
        QCOMPARE(QVTExtensions::validateAllCheck_PassWord_New(pin, confirmation), message);
    }

    // Rules in order: at least ten characters, then the confirmation must match, then at least one
    // digit, then at least one of the listed signs. The message text has its own wording and is
    // compared exactly as written.
    void longPasswordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<OptionalText>("message");
        QTest::newRow("empty") << ""
                               << "" << OptionalText(kLongPassword);
        // Nine characters fail on length even though they include a digit and a sign.
        QTest::newRow("nine characters") << "abcdefg1!"
                                         << "abcdefg1!" << OptionalText(kLongPassword);
        QTest::newRow("mismatch") << "abcdefghij"
                                  << "abcdefghik" << OptionalText(kMismatch);
        QTest::newRow("no digit") << "abcdefghi!"
                                  << "abcdefghi!" << OptionalText(kNeedsDigit);
        QTest::newRow("no special sign") << "abcdefghi1"
                                         << "abcdefghi1" << OptionalText(kNeedsSpecial);
        QTest::newRow("passes") << "abcdefgh1."
                                << "abcdefgh1." << OptionalText();
        // Korean letters pass these rules, while validateCheck_PassWord below refuses them. The
        // two checks are separate.
        QTest::newRow("Korean letters pass these rules") << "가나다라마바사1&아"
                                                         << "가나다라마바사1&아" << OptionalText();
    }
    void longPasswordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(OptionalText, message);
        QCOMPARE(QVTExtensions::validateAllCheck_PassWord(password, confirmation), message);
    }

    // The rows show 10 to 15 ASCII characters needing a letter, a digit and one listed sign. '^'
    // is not among the listed signs. A trailing line feed fails, so the whole string must match.
    void passwordPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten mixed") << "abcde1234!" << true;
        QTest::newRow("fifteen") << "abcdefghij1234." << true;
        QTest::newRow("sixteen") << "abcdefghij12345." << false;
        QTest::newRow("no letter") << "123456789!" << false;
        QTest::newRow("no digit") << "abcdefghi!" << false;
        QTest::newRow("no sign") << "abcdefghi1" << false;
        QTest::newRow("other sign") << "abcdefgh1^" << false;
        QTest::newRow("Korean letter") << "abcdefgh1!가" << false;
        QTest::newRow("trailing line feed") << "abcde1234!\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void passwordPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(QVTExtensions::validateCheck_PassWord(text), valid);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestChecks)
#include "tst_qvtchecks.moc"
