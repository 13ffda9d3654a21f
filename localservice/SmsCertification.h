#pragma once
// The stand-in's phone certification: the codes that "34" "sends" by SMS, their checks ("01")
// and the certification that a first PIN or a PIN reset ("03", "33") needs.
//
// Rules, per login ID (times from the caller's clock, so tests never wait):
//   - send: refused within policy.minIntervalSeconds of the last code sent, and when
//     policy.perHour codes were sent within the last 60 minutes; a new code replaces the
//     previous one. Codes are six digits from OpenSSL's random source.
//   - check: a code is valid for kCodeValiditySeconds and for kMaxCheckAttempts wrong tries
//     (the last wrong try drops it); a right code is used up and certifies the login ID for
//     kCertificationSeconds.
//   - isCertified: true within kCertificationSeconds after a right code; useCertification ends it
//     (a PIN set with it), so one certification sets one PIN.
// Not thread-safe: Accounts guards it.

#include "localservice/AccountBook.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace hc::localservice {

class SmsCertification
{
public:
    static constexpr int kCodeValiditySeconds = 300;
    static constexpr int kMaxCheckAttempts = 5;
    static constexpr int kCertificationSeconds = 600;

    enum class Send { Sent, TooSoon, HourlyLimit, NoRandom };
    enum class Check { Certified, NoCode, Expired, Wrong, TooManyWrong };

    explicit SmsCertification(SmsPolicy policy) : m_policy(policy) {}

    Send send(const QString& loginId, const QDateTime& now, QString* code);
    Check check(const QString& loginId, const QString& code, const QDateTime& now);
    bool isCertified(const QString& loginId, const QDateTime& now) const;
    void useCertification(const QString& loginId);

    // The code last sent to loginId, used or not; "" when none was ever sent.
    QString lastSentCode(const QString& loginId) const;

private:
    struct State
    {
        QList<QDateTime> sentTimes; // within the last hour
        QString lastCode;
        QString code; // pending; empty when used up or dropped
        QDateTime codeSent;
        int wrongTries = 0;
        QDateTime certifiedUntil; // invalid: not certified
    };

    SmsPolicy m_policy;
    QHash<QString, State> m_states;
};

} // namespace hc::localservice
