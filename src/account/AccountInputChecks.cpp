/*
 * Thin validators that return the first failing check's message, each reusing the QVTExtensions
 * format checks and the shared newPin steps.
 */
#include "account/AccountInputChecks.h"

#include "model/QVTExtensions.h"

namespace hc::AccountInputChecks {

std::optional<QString> smsRequest(const QString& phone, bool timerRunning, int secondsLeft)
{
    if (phone.isEmpty())
        return kPhoneEmptyText;
    if (!QVTExtensions::validateCheck_PhoneNumber(phone))
        return kPhoneFormatText;
    // Both conditions must hold to refuse. With secondsLeft 2 the request is refused; with 1, or
    // with no timer running, it passes.
    if (timerRunning && secondsLeft > 1)
        return kSmsPendingText;
    return std::nullopt;
}

std::optional<QString> certification(const QString& certificationNumber, const QString& phone)
{
    if (certificationNumber.isEmpty())
        return kCertificationEmptyText;
    if (phone.isEmpty())
        return kPhoneEmptyText;
    return std::nullopt;
}

std::optional<QString> newPin(const std::optional<QString>& pin, const std::optional<QString>& confirmation)
{
    if (!pin || !confirmation)
        return kNewPinMissingText;
    // pin->isEmpty() catches two empty fields, which would otherwise pass the equality test.
    if (pin->isEmpty() || *pin != *confirmation)
        return kNewPinMismatchText;
    // The extension check's answer is returned as it is, so its message or its absence decides the
    // result.
    return QVTExtensions::validateAllCheck_PassWord_New(*pin, *confirmation);
}

std::optional<QString> pinSetting(const QString& birthDay, const std::optional<QString>& pin,
                                  const std::optional<QString>& confirmation)
{
    // The birth date is checked first, so a bad date is reported even when the PIN fields also
    // fail.
    if (!QVTExtensions::validateCheck_BirthDay(birthDay))
        return kBirthDayText;
    return newPin(pin, confirmation);
}

std::optional<QString> pinChange(const QString& currentPin, const std::optional<QString>& pin,
                                 const std::optional<QString>& confirmation)
{
    if (currentPin.isEmpty())
        return kCurrentPinEmptyText;
    return newPin(pin, confirmation);
}

} // namespace hc::AccountInputChecks
