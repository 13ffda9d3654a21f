#pragma once
// The input checks of the phone certification and PIN screens, in the order the screens make them.
// Each function answers the message of the first failing check, or none when the input may be
// sent. Pure functions; the screens show the message in an alert "알림" [확인] and send nothing.
#include <QString>

#include <optional>

namespace hc::AccountInputChecks {

inline const QString kPhoneEmptyText = QStringLiteral("전화번호를 입력하여 주십시오.");
inline const QString kPhoneFormatText = QStringLiteral("전화번호를 정확히 입력하여 주십시오.");
inline const QString kSmsPendingText = QStringLiteral("SMS 요청중입니다.\n잠시만 기다려 주세요.");
inline const QString kCertificationEmptyText = QStringLiteral("인증번호를 입력하여 주십시오.");
inline const QString kBirthDayText = QStringLiteral("생년월일 입력이 잘못되었습니다. 8자리 (예 : 19450101)");
inline const QString kNewPinMissingText = QStringLiteral("새 비밀번호를 입력하여 주십시오.");
inline const QString kNewPinMismatchText =
    QStringLiteral("새 비밀번호와 새 비밀번호 확인이 일치하지 않습니다. 다시 입력하여 주십시오.");
inline const QString kCurrentPinEmptyText = QStringLiteral("현재 비밀번호를 입력하여 주십시오.");

// The SMS request: the phone number is not empty, then a mobile number (non-digits removed), then
// no certification countdown is running with more than 1 second left (so a new request waits 299
// of the 300 seconds).
std::optional<QString> smsRequest(const QString& phone, bool timerRunning, int secondsLeft);

// The certification check: the certification number is not empty, then the phone number is not
// empty. Neither is checked for its form: any phone number text is sent.
std::optional<QString> certification(const QString& certificationNumber, const QString& phone);

// The new PIN and its confirmation, after what precedes them on the screen:
//   1. both texts present (an absent text fails; the empty text passes this step);
//   2. equal and not empty: else the mismatch text (so two empty fields give the mismatch text);
//   3. the six-digit PIN rules (QVTExtensions::validateAllCheck_PassWord_New): six digits, no
//      digit four times in a row, none of the twenty runs of four (wrapping between 9 and 0).
std::optional<QString> newPin(const std::optional<QString>& pin, const std::optional<QString>& confirmation);

// The PIN setting and reset screen: the birth date is exactly eight digits, then newPin().
std::optional<QString> pinSetting(const QString& birthDay, const std::optional<QString>& pin,
                                  const std::optional<QString>& confirmation);

// The PIN change screen: the current PIN is not empty, then newPin().
std::optional<QString> pinChange(const QString& currentPin, const std::optional<QString>& pin,
                                 const std::optional<QString>& confirmation);

} // namespace hc::AccountInputChecks
