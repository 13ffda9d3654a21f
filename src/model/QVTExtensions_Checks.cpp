// Input checks: phone numbers, PINs, passwords, birth dates and car numbers, with their messages.
#include "model/QVTExtensions.h"

#include <QRegularExpression>

const QString QVTExtensions::kMessagePinSixDigits =
    QStringLiteral("새 비밀번호는 숫자로만 6자리 입력하여야 합니다.");
const QString QVTExtensions::kMessagePinMismatch =
    QStringLiteral("새 비밀번호와 새 비밀번호 확인이 맞지 않습니다.");
const QString QVTExtensions::kMessagePinSameDigits =
    QStringLiteral("새 비밀번호는 동일 숫자 연속 4자리 이상 사용할 수 없습니다.");
const QString QVTExtensions::kMessagePinRun =
    QStringLiteral("새 비밀번호는 숫자 내림차순, 오름차순 연속 4자리 이상 사용할 수 없습니다.");
// The doubled "는" is the system's own text.
const QString QVTExtensions::kMessagePasswordLength =
    QStringLiteral("새 비밀번호는는 10자리 이상 입력하여야 합니다.");
const QString QVTExtensions::kMessagePasswordDigit =
    QStringLiteral("새 비밀번호는 숫자를 반드시 포함하여야 합니다.");
const QString QVTExtensions::kMessagePasswordSpecial =
    QStringLiteral("새 비밀번호는 특수문자(!, @, #, $, %, &, *, .)를 반드시 포함하여야 합니다.");

namespace {

// The whole text must match (an empty text matches none of the patterns used here).
bool matchesWhole(const QString& text, const QString& pattern)
{
    // anchoredPattern wraps the pattern so that it must cover the whole text, which makes the "^"
    // and "$" already in some patterns change nothing.
    const QRegularExpression regex(QRegularExpression::anchoredPattern(pattern));
    return regex.match(text).hasMatch();
}

// The pattern may match anywhere in the text.
bool containsMatch(const QString& text, const QString& pattern)
{
    const QRegularExpression regex(pattern);
    return regex.match(text).hasMatch();
}

bool hasDecimalDigit(const QString& text)
{
    // QChar::isDigit accepts every Unicode decimal digit, not only ASCII ones, so this test also
    // passes for digits from other scripts.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c))
            return true;
    }
    return false;
}

} // namespace

bool QVTExtensions::validateCheck_PhoneNumber(const QString& text)
{
    QString digits;
    // Every Unicode decimal digit is kept, so a non-ASCII digit stays in the result and makes the
    // ASCII-only pattern fail; "010-1234-5678" becomes "01012345678", which is the prefix 010 plus
    // eight digits, and passes.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c))
            digits.append(QString::fromUcs4(&c, 1));
    }
    return matchesWhole(digits, QStringLiteral("(010|011|016|017|018|019)([0-9]{7,8})"));
}

bool QVTExtensions::validateCheck_PassWord_New(const QString& text)
{
    return matchesWhole(text, QStringLiteral("^[0-9]{6}"));
}

bool QVTExtensions::validateCheck_BirthDay(const QString& text)
{
    return matchesWhole(text, QStringLiteral("^[0-9]{8}$"));
}

bool QVTExtensions::validateCheck_CarNumber(const QString& text)
{
    return matchesWhole(text, QStringLiteral("^[0-9]{4}$"));
}

bool QVTExtensions::validateCheck_PassWord(const QString& text)
{
    return matchesWhole(
        text, QStringLiteral("^(?=.*[A-Za-z])(?=.*\\d)(?=.*[$@$!%*#?&.])[A-Za-z\\d$@$!%*#?&.]{10,15}$"));
}

std::optional<QString> QVTExtensions::validateAllCheck_PassWord_New(const QString& password,
                                                                    const QString& confirmPassword)
{
    // The order of the checks decides which message is shown. "123" fails the six-digit rule
    // before the mismatch is looked at, and "111123" confirmed as itself fails on four equal
    // digits before the run test is reached.
    if (!validateCheck_PassWord_New(password))
        return kMessagePinSixDigits;
    if (password != confirmPassword)
        return kMessagePinMismatch;
    if (containsMatch(password, QStringLiteral("(\\d)\\1\\1\\1")))
        return kMessagePinSameDigits;
    // The list holds every run of four digits in both directions, including those that wrap past 9
    // to 0 such as "7890" and "9012"; "512345" fails here on "1234".
    if (containsMatch(password, QStringLiteral("(1234)|(2345)|(3456)|(4567)|(5678)|(6789)|(7890)|(8901)|"
                                               "(9012)|(0123)|(0987)|(9876)|(8765)|(7654)|(6543)|(5432)|"
                                               "(4321)|(3210)|(2109)|(1098)")))
        return kMessagePinRun;
    return std::nullopt;
}

std::optional<QString> QVTExtensions::validateAllCheck_PassWord(const QString& password,
                                                                const QString& confirmPassword)
{
    // size() counts UTF-16 units, so ten units are needed; unlike validateCheck_PassWord there is
    // no upper limit and no letter rule.
    if (password.size() <= 9)
        return kMessagePasswordLength;
    if (password != confirmPassword)
        return kMessagePinMismatch;
    if (!hasDecimalDigit(password))
        return kMessagePasswordDigit;
    // Only these eight characters count as special, matching the list quoted in the message.
    if (!password.contains(QRegularExpression(QStringLiteral("[!@#$%&*.]"))))
        return kMessagePasswordSpecial;
    return std::nullopt;
}
