/*
 * Keeps per-login state. send trims the hour's send times, applies the policy and makes a pending
 * code. check compares a code with that pending code and opens a certifiedUntil window.
 * isCertified reads the window and useCertification closes it. lastCode outlives the pending code,
 * so lastSentCode still answers after a code is used or dropped.
 */
#include "localservice/SmsCertification.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace hc::localservice {
namespace {

constexpr int kHourSeconds = 3600;

bool sameCode(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Different lengths fail at once; equal lengths are compared with CRYPTO_memcmp, whose time
    // does not depend on where the bytes differ.
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

} // namespace

SmsCertification::Send SmsCertification::send(const QString& loginId, const QDateTime& now, QString* code)
{
    // operator[] inserts a State for a new login even when the send is then refused.
    State& s = m_states[loginId];
    // sentTimes is in send order, so sends an hour old or more are removed from the front.
    while (!s.sentTimes.isEmpty() && s.sentTimes.first().secsTo(now) >= kHourSeconds)
        s.sentTimes.removeFirst();
    if (!s.sentTimes.isEmpty() && s.sentTimes.last().secsTo(now) < m_policy.minIntervalSeconds)
        return Send::TooSoon;
    if (s.sentTimes.size() >= m_policy.perHour)
        return Send::HourlyLimit;

    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return Send::NoRandom;
    const quint32 value =
        (quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3]);
    s.code = QStringLiteral("%1").arg(value % 1000000, 6, 10, QLatin1Char('0'));
    s.lastCode = s.code;
    s.codeSent = now;
    s.wrongTries = 0;
    s.sentTimes << now;
    *code = s.code;
    return Send::Sent;
}

SmsCertification::Check SmsCertification::check(const QString& loginId, const QString& code,
                                                const QDateTime& now)
{
    const auto it = m_states.find(loginId);
    if (it == m_states.end() || it->code.isEmpty())
        return Check::NoCode;
    State& s = *it;
    // A clock earlier than codeSent also counts as expired.
    if (s.codeSent.secsTo(now) >= kCodeValiditySeconds || s.codeSent.secsTo(now) < 0) {
        s.code.clear();
        return Check::Expired;
    }
    if (!sameCode(code, s.code)) {
        // With kMaxCheckAttempts 5, the fifth wrong try drops the code; wrongTries resets only on
        // a new send.
        if (++s.wrongTries >= kMaxCheckAttempts) {
            s.code.clear();
            return Check::TooManyWrong;
        }
        return Check::Wrong;
    }
    s.code.clear();
    s.certifiedUntil = now.addSecs(kCertificationSeconds);
    return Check::Certified;
}

bool SmsCertification::isCertified(const QString& loginId, const QDateTime& now) const
{
    const auto it = m_states.constFind(loginId);
    if (it == m_states.constEnd() || !it->certifiedUntil.isValid())
        return false;
    // The lower bound rejects a now earlier than the moment of certification.
    return now < it->certifiedUntil && it->certifiedUntil.addSecs(-kCertificationSeconds) <= now;
}

void SmsCertification::useCertification(const QString& loginId)
{
    const auto it = m_states.find(loginId);
    if (it != m_states.end())
        it->certifiedUntil = QDateTime();
}

QString SmsCertification::lastSentCode(const QString& loginId) const
{
    return m_states.value(loginId).lastCode;
}

} // namespace hc::localservice
