#include "localservice/Accounts.h"

#include "localservice/PageCatalog.h"
#include "localservice/PinHash.h"
#include "platform/HiddenConfig.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

#include <openssl/crypto.h>

// The codes "34" "sends": printed so a developer can certify a phone against the stand-in.
Q_LOGGING_CATEGORY(lcLocalServiceSms, "hc.localservice.sms")

namespace hc::localservice {
namespace {

// After five wrong PINs, login and changePin refuse without running the hash. Only setPin
// ("03"/"33") clears the count.
constexpr int kMaxLoginFailures = 5;
// bind drops the oldest bindings beyond this count.
constexpr int kSessionBindingLimit = 10000;

const QString kAccountOk = QStringLiteral("00");

AccountReply refusedAccount(const QString& code, const QString& message, const QString& note)
{
    return {code, message, QString(), note};
}

AccountReply unknownUser()
{
    return refusedAccount(QStringLiteral("L1"), QStringLiteral("등록되지 않은 사용자입니다."),
                          QStringLiteral("unknown login ID"));
}

AccountReply notLoggedIn()
{
    return refusedAccount(QStringLiteral("L9"), QStringLiteral("로그인 후 이용하세요."),
                          QStringLiteral("the session has no login of this ID"));
}

AccountReply badAccountData()
{
    return refusedAccount(QStringLiteral("E2"), QStringLiteral("요청 데이터가 올바르지 않습니다."),
                          QStringLiteral("data fields missing"));
}

AccountReply badNewPin()
{
    return refusedAccount(QStringLiteral("W1"), QStringLiteral("비밀번호는 숫자 6자리로 입력하세요."),
                          QStringLiteral("new PIN is not six digits"));
}

AccountReply failure()
{
    return refusedAccount(QStringLiteral("S9"),
                          QStringLiteral("일시적인 오류입니다. 잠시 후 다시 시도하세요."),
                          QStringLiteral("the PIN record could not be made"));
}

// Equal texts, compared in constant time for equal lengths.
bool sameText(const QString& a, const QString& b)
{
    // Comparing UTF-8 bytes: texts of unequal length return at once, so only the length can be
    // told from timing.
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

bool isSixDigits(const QString& pin)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6}$"));
    return digits.match(pin).hasMatch();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

// "010****5678": enough for a developer to tell numbers apart.
QString maskedLoginId(const QString& id)
{
    // IDs of seven or fewer characters are all stars. "01012345678" (11 characters) gives "010",
    // four stars and "5678".
    if (id.size() <= 7)
        return QString(id.size(), u'*');
    return id.left(3) + QString(id.size() - 7, u'*') + id.right(4);
}

// Login reply data: pwForceChangeFlag^loginFailCnt^permissionStatus^permissionCode^agreeYn.
QString loginData(const UserAccount& user, int failures)
{
    // For a user with pwForceChange off, 0 failures, not suspended, permission "1100000000" and
    // agreed, the result is "N^0^N^1100000000^Y". Note that suspended fills the permissionStatus
    // field.
    return QStringList{yesNo(user.pwForceChange), QString::number(failures), yesNo(user.suspended),
                       user.permission, yesNo(user.agreed)}
        .join(u'^');
}

// A refused login carries the count only: nothing about the user to someone without the PIN.
QString failureData(int failures)
{
    // failureData(3) gives "^3^^^": the same five fields as loginData, with only the count filled.
    return QStringLiteral("^%1^^^").arg(failures);
}

// Slot 1 recipient, 2 agency manager: a pair of the permission string other than "00".
bool roleAllowed(const QString& permission, int slot)
{
    // Slot 1 reads characters 2 and 3, slot 2 reads characters 4 and 5. For "0010000000", slot 1's
    // pair is "10", so that role is allowed. The size test keeps at() in range.
    return permission.size() == 10 &&
           (permission.at(2 * slot) != u'0' || permission.at(2 * slot + 1) != u'0');
}

QString pageKey(HiddenKey key)
{
    // Page requests name their page by the hidden configuration's key name, so the keys are
    // compared by that name.
    return HiddenConfig::keyName(key);
}

// The request header's user type of the recipient role (500001).
const QString kRecipientUserType = QStringLiteral("02");

} // namespace

// Users are keyed by login ID. fromJson has made the IDs unique, so no insert replaces another.
Accounts::Accounts(AccountBook book)
    : m_active(book.present), m_agencies(book.agencies), m_recipients(book.recipients),
      m_pinIterations(book.pinIterations), m_sms(book.sms), m_masterLogin(book.masterLogin),
      m_masterMarker(book.masterMarker)
{
    for (const UserAccount& user : std::as_const(book.users))
        m_users.insert(user.loginId, user);
}

bool Accounts::isAccountWorkCode(const QString& workCode)
{
    // Any other code makes answer() return nullopt, leaving the request to other handlers.
    static const QStringList codes = {QStringLiteral("06"), QStringLiteral("98"), QStringLiteral("81"),
                                      QStringLiteral("86"), QStringLiteral("34"), QStringLiteral("01"),
                                      QStringLiteral("03"), QStringLiteral("33"), QStringLiteral("04"),
                                      QStringLiteral("05")};
    return codes.contains(workCode);
}

QString Accounts::normalizedLoginId(const QString& typed)
{
    // "010-1234 5678" becomes "01012345678"; any other character is kept.
    QString id = typed;
    id.remove(u'-');
    id.remove(u' ');
    return id;
}

std::optional<AccountReply> Accounts::answer(const QString& workCode, const QString& header,
                                             const QString& data, const QString& sessionId,
                                             const QDateTime& now, const QByteArray& sessionKey)
{
    // nullopt, not a refusal, so the caller can answer the request some other way.
    if (!m_active || !isAccountWorkCode(workCode))
        return std::nullopt;
    const QString id = normalizedLoginId(header.section(u'^', 4, 4));
    // split() always yields at least one element, so fields.at(0) is valid below. "123456^" gives
    // "123456" and "".
    const QStringList fields = data.split(u'^');
    // Request data strings end with "^": at least one field before it.
    const bool hasData = data.contains(u'^');

    // Held through every helper below; login, setPin and the other helpers rely on it.
    QMutexLocker lock(&m_mutex);
    // Logout is handled before the user lookup: it ends the session's binding whatever ID the
    // header names, and only that session's.
    if (workCode == QLatin1String("05")) {
        const bool was = m_sessionLogins.remove(sessionId) > 0;
        m_sessionOrder.removeOne(sessionId);
        return AccountReply{kAccountOk, QStringLiteral("로그아웃되었습니다."), QString(),
                            was ? QStringLiteral("logged out") : QStringLiteral("no login to end")};
    }
    // The pointer into m_users stays valid while the lock is held, because nothing here inserts
    // into or removes from the hash.
    const auto userIt = m_users.find(id);
    UserAccount* user = userIt == m_users.end() ? nullptr : &*userIt;

    // Handled before the unknown-user test, and masterLogin checks the marker first. A wrong
    // marker therefore answers M1 whether or not the ID exists.
    if (workCode == QLatin1String("98"))
        return masterLogin(user, hasData ? fields : QStringList(), sessionId, sessionKey);
    if (!user)
        return unknownUser();

    if (workCode == QLatin1String("06")) {
        if (!hasData)
            return badAccountData();
        return login(*user, fields, sessionId, sessionKey);
    }
    if (workCode == QLatin1String("81") || workCode == QLatin1String("86")) {
        // A session that is not bound yields a default binding with an empty loginId, which never
        // equals a known user's ID.
        if (sessionId.isEmpty() || m_sessionLogins.value(sessionId).loginId != id)
            return notLoggedIn();
        // Records follow the book's order, not the login's list. Fields are joined with '^' and
        // records with '|', so two agencies give "encA^A^nameA|encB^B^nameB".
        QStringList records;
        if (workCode == QLatin1String("81")) {
            for (const Agency& a : m_agencies) {
                if (user->agencies.contains(a.code))
                    records << QStringList{a.codeEnc, a.code, a.name}.join(u'^');
            }
        } else {
            for (const Recipient& r : m_recipients) {
                if (user->recipients.contains(r.allowNum))
                    records << QStringList{r.allowNumEnc, r.allowNum, r.num, r.birthday, r.name}.join(u'^');
            }
        }
        return AccountReply{kAccountOk, QString(), records.join(u'|'),
                            QStringLiteral("%1 record(s) of the login").arg(records.size())};
    }
    if (workCode == QLatin1String("34")) {
        QString code;
        // The code is only written to the log; nothing is sent to a phone.
        switch (m_sms.send(id, now, &code)) {
        case SmsCertification::Send::Sent:
            qCInfo(lcLocalServiceSms).noquote()
                << QStringLiteral("SMS to %1: certification code %2 (shown by the stand-in only; the "
                                  "service sends it to the phone)")
                       .arg(maskedLoginId(id), code);
            return AccountReply{kAccountOk, QStringLiteral("인증번호가 발송되었습니다."), QString(),
                                QStringLiteral("certification code sent")};
        case SmsCertification::Send::TooSoon:
            return refusedAccount(QStringLiteral("C1"),
                                  QStringLiteral("인증번호를 이미 발송했습니다. 잠시 후 다시 요청하세요."),
                                  QStringLiteral("code sent less than the minimum interval ago"));
        case SmsCertification::Send::HourlyLimit:
            return refusedAccount(
                QStringLiteral("C2"),
                QStringLiteral("인증번호 요청 횟수를 초과했습니다. 1시간 후 다시 요청하세요."),
                QStringLiteral("hourly limit of codes reached"));
        // Falls out of the switch to the S9 answer below.
        case SmsCertification::Send::NoRandom:
            break;
        }
        return refusedAccount(QStringLiteral("S9"),
                              QStringLiteral("일시적인 오류입니다. 잠시 후 다시 시도하세요."),
                              QStringLiteral("no random code"));
    }
    if (workCode == QLatin1String("01")) {
        // At least three fields, with the second "Y" or "N"; otherwise E2 comes before any code
        // check.
        if (fields.size() < 3 || (fields.at(1) != QLatin1String("Y") && fields.at(1) != QLatin1String("N")))
            return badAccountData();
        switch (m_sms.check(id, fields.at(0), now)) {
        case SmsCertification::Check::Certified:
            return AccountReply{
                kAccountOk, QStringLiteral("인증되었습니다."), QString(),
                QStringLiteral("phone certified for %1 s").arg(SmsCertification::kCertificationSeconds)};
        case SmsCertification::Check::NoCode:
            return refusedAccount(QStringLiteral("C3"), QStringLiteral("인증번호를 먼저 요청하세요."),
                                  QStringLiteral("no code pending"));
        case SmsCertification::Check::Expired:
            return refusedAccount(
                QStringLiteral("C4"),
                QStringLiteral("인증번호 유효시간이 지났습니다. 인증번호를 다시 요청하세요."),
                QStringLiteral("code expired"));
        case SmsCertification::Check::Wrong:
            return refusedAccount(QStringLiteral("C5"), QStringLiteral("인증번호가 일치하지 않습니다."),
                                  QStringLiteral("wrong code"));
        case SmsCertification::Check::TooManyWrong:
            return refusedAccount(
                QStringLiteral("C6"),
                QStringLiteral("인증번호를 %1회 잘못 입력했습니다. 인증번호를 다시 요청하세요.")
                    .arg(SmsCertification::kMaxCheckAttempts),
                QStringLiteral("wrong code, code dropped"));
        }
    }
    if (workCode == QLatin1String("03") || workCode == QLatin1String("33")) {
        if (fields.size() < 3)
            return badAccountData();
        // "03" (first PIN) and "33" (reset) share one path; only the success message differs.
        AccountReply reply = setPin(*user, workCode, fields, now);
        // The first set-up's agreement form follows its first PIN, on the same session.
        if (workCode == QLatin1String("03") && reply.responseCode == kAccountOk && !sessionId.isEmpty())
            m_firstSetUps.insert(user->loginId, sessionId);
        return reply;
    }
    if (workCode == QLatin1String("04")) {
        // Like the lists, a PIN change needs the session bound to the header's ID.
        if (sessionId.isEmpty() || m_sessionLogins.value(sessionId).loginId != id)
            return notLoggedIn();
        if (fields.size() < 3)
            return badAccountData();
        return changePin(*user, fields);
    }
    return std::nullopt;
}

AccountReply Accounts::login(UserAccount& user, const QStringList& fields, const QString& sessionId,
                             const QByteArray& sessionKey)
{
    // Order: no PIN, then lock, then the PIN itself. So a user without a PIN never gains failures.
    if (user.pinRecord.isEmpty())
        return refusedAccount(
            QStringLiteral("L2"),
            QStringLiteral("비밀번호가 설정되지 않았습니다. 휴대폰 인증 후 비밀번호를 설정하세요."),
            QStringLiteral("no PIN set yet"));
    // A locked login answers P5 without verifying, so more guesses neither count nor cost a hash.
    if (user.loginFailCnt >= kMaxLoginFailures)
        return {
            QStringLiteral("P5"),
            QStringLiteral("비밀번호를 %1회 틀렸습니다. 비밀번호를 재설정해주세요.").arg(user.loginFailCnt),
            failureData(user.loginFailCnt), QStringLiteral("locked: PIN not checked")};
    if (!pinhash::verify(fields.at(0), user.pinRecord)) {
        ++user.loginFailCnt;
        // The wrong PIN that makes the count reach five answers P4 instead of P3. From 4 to 5
        // gives P4, and every later call gives P5.
        const bool locked = user.loginFailCnt >= kMaxLoginFailures;
        return {locked ? QStringLiteral("P4") : QStringLiteral("P3"),
                QStringLiteral("비밀번호가 일치하지 않습니다."), failureData(user.loginFailCnt),
                QStringLiteral("wrong PIN, failure %1%2")
                    .arg(user.loginFailCnt)
                    .arg(locked ? QStringLiteral(", now locked") : QString())};
    }
    // A correct PIN clears the count, so loginData reports 0.
    user.loginFailCnt = 0;
    return loggedIn(user, sessionId, sessionKey, QStringLiteral("login"));
}

AccountReply Accounts::masterLogin(UserAccount* user, const QStringList& fields, const QString& sessionId,
                                   const QByteArray& sessionKey)
{
    // The same answer whether the switch is off or the marker wrong.
    if (!m_masterLogin || m_masterMarker.isEmpty() || fields.isEmpty() ||
        !sameText(fields.at(0), m_masterMarker))
        return refusedAccount(QStringLiteral("M1"), QStringLiteral("허용되지 않은 요청입니다."),
                              m_masterLogin ? QStringLiteral("wrong master marker")
                                            : QStringLiteral("master login is off"));
    // An unknown ID is reported only once the marker has passed.
    if (!user)
        return unknownUser();
    // Neither the PIN record nor the failure count is looked at, and a locked login is let in too.
    return loggedIn(*user, sessionId, sessionKey, QStringLiteral("master login"));
}

AccountReply Accounts::loggedIn(UserAccount& user, const QString& sessionId, const QByteArray& sessionKey,
                                const QString& how)
{
    QString note = how;
    // A suspended user still gets code 00 and login data with permissionStatus "Y". But the
    // session stays unbound, so the lists, PIN change and guarded pages answer as not logged in.
    if (user.suspended)
        note += QStringLiteral(", suspended: session not bound");
    else if (sessionId.isEmpty())
        note += QStringLiteral(", no session id: not bound");
    else
        bind(sessionId, user.loginId, sessionKey);
    return {kAccountOk, QStringLiteral("로그인되었습니다."), loginData(user, user.loginFailCnt), note};
}

AccountReply Accounts::setPin(UserAccount& user, const QString& workCode, const QStringList& fields,
                              const QDateTime& now)
{
    // Order: certification, birthday, new PIN format, hashing. The certification is used up only
    // on success, so a wrong birthday can be retried while it lasts.
    if (!m_sms.isCertified(user.loginId, now))
        return refusedAccount(QStringLiteral("C7"), QStringLiteral("휴대폰 인증 후 다시 시도하세요."),
                              QStringLiteral("no phone certification within the last %1 s")
                                  .arg(SmsCertification::kCertificationSeconds));
    if (!sameText(fields.at(0), user.birthday))
        return refusedAccount(QStringLiteral("B1"), QStringLiteral("생년월일이 일치하지 않습니다."),
                              QStringLiteral("birth date does not match"));
    if (!isSixDigits(fields.at(1)))
        return badNewPin();
    // An empty record means hashing failed; nothing is changed, and S9 follows.
    const QString record = pinhash::make(fields.at(1), m_pinIterations);
    if (record.isEmpty())
        return failure();
    user.pinRecord = record;
    // Setting a PIN this way also lifts a lock.
    user.loginFailCnt = 0;
    m_sms.useCertification(user.loginId);
    const bool first = workCode == QLatin1String("03");
    return {kAccountOk,
            first ? QStringLiteral("비밀번호가 설정되었습니다.")
                  : QStringLiteral("비밀번호가 재설정되었습니다."),
            QString(), first ? QStringLiteral("first PIN set") : QStringLiteral("PIN reset")};
}

AccountReply Accounts::changePin(UserAccount& user, const QStringList& fields)
{
    if (user.pinRecord.isEmpty())
        return refusedAccount(
            QStringLiteral("L2"),
            QStringLiteral("비밀번호가 설정되지 않았습니다. 휴대폰 인증 후 비밀번호를 설정하세요."),
            QStringLiteral("no PIN set yet"));
    // A locked login answers W3 without verifying; unlike login, the answer does not carry the
    // count.
    if (user.loginFailCnt >= kMaxLoginFailures)
        return refusedAccount(
            QStringLiteral("W3"),
            QStringLiteral("비밀번호를 %1회 틀렸습니다. 비밀번호를 재설정해주세요.").arg(user.loginFailCnt),
            QStringLiteral("locked: PIN not checked"));
    if (!pinhash::verify(fields.at(0), user.pinRecord)) {
        // The count is shared with login, so wrong current PINs here also bring a login closer to
        // the lock.
        ++user.loginFailCnt;
        return refusedAccount(QStringLiteral("W2"), QStringLiteral("현재 비밀번호가 일치하지 않습니다."),
                              QStringLiteral("wrong current PIN, failure %1").arg(user.loginFailCnt));
    }
    if (!isSixDigits(fields.at(1)))
        return badNewPin();
    const QString record = pinhash::make(fields.at(1), m_pinIterations);
    if (record.isEmpty())
        return failure();
    user.pinRecord = record;
    user.loginFailCnt = 0;
    return {kAccountOk, QStringLiteral("비밀번호가 변경되었습니다."), QString(),
            QStringLiteral("PIN changed")};
}

// A new session id joins the end of the order. Rebinding an existing one replaces its login and
// key but keeps its place, so age is counted from the first binding.
void Accounts::bind(const QString& sessionId, const QString& loginId, const QByteArray& sessionKey)
{
    if (!m_sessionLogins.contains(sessionId))
        m_sessionOrder << sessionId;
    m_sessionLogins.insert(sessionId, SessionBinding{loginId, sessionKey});
    // At 10001 bound sessions, the oldest one is dropped.
    while (m_sessionOrder.size() > kSessionBindingLimit)
        m_sessionLogins.remove(m_sessionOrder.takeFirst());
}

PageAccess Accounts::pageAccess(const QString& key, const QString& data, const QString& sessionId,
                                const QString& header, const QString& linkAgency) const
{
    enum class Kind { Agency, Recipient, Bridge };
    Kind kind;
    // Pages are sorted into agency, recipient and bridge kinds. The terms page has its own rules,
    // and any other key gets a default PageAccess.
    if (key == pageKey(HiddenKey::AgencyManagerPagePath))
        kind = Kind::Agency;
    else if (key == pageKey(HiddenKey::RecipientPagePath))
        kind = Kind::Recipient;
    else if (key == pageKey(HiddenKey::ContractStatusLinkText) ||
             key == pageKey(HiddenKey::TagApplicationLinkText) ||
             key == pageKey(HiddenKey::EvaluationDateLinkText) || key == PageCatalog::kInfoPageKey)
        kind = Kind::Bridge;
    else if (key == pageKey(HiddenKey::TermsPagePath))
        return termsAccess(sessionId, header);
    else
        return {};
    PageAccess access;
    // guarded tells the caller whether accounts decide this page at all.
    access.guarded = m_active;
    if (!m_active)
        return access;
    // Clears values already gathered, such as userName, so a refused page carries nothing about
    // the user.
    const auto refuse = [&access](const QString& why) {
        access.allowed = false;
        access.note = why;
        access.values.clear();
        return access;
    };

    QMutexLocker lock(&m_mutex);
    const QString id = sessionId.isEmpty() ? QString() : m_sessionLogins.value(sessionId).loginId;
    if (id.isEmpty())
        return refuse(QStringLiteral("the session has no login"));
    const QString headerId = normalizedLoginId(header.section(u'^', 4, 4));
    // The header's ID may be absent; when present, it must be the session's own login.
    if (!headerId.isEmpty() && headerId != id)
        return refuse(QStringLiteral("the header names another login than the session's"));
    // The binding only ever holds IDs taken from m_users, and users are never removed, so the
    // lookup finds an entry.
    const UserAccount& user = *m_users.constFind(id);
    access.values.insert(QStringLiteral("userName"), user.name);

    // The agency page needs slot 2, the recipient page slot 1. Bridge pages check roles further
    // down.
    if (kind == Kind::Agency && !roleAllowed(user.permission, 2))
        return refuse(QStringLiteral("the login has no agency manager role"));
    if (kind == Kind::Recipient && !roleAllowed(user.permission, 1))
        return refuse(QStringLiteral("the login has no recipient role"));

    const QStringList f = data.split(u'^');
    if (kind == Kind::Recipient) {
        for (const Recipient& r : m_recipients) {
            // The data's first three fields (allowNumEnc, allowNum, num) must all match one
            // recipient in the login's list.
            if (user.recipients.contains(r.allowNum) && f.value(0) == r.allowNumEnc &&
                f.value(1) == r.allowNum && f.value(2) == r.num) {
                access.values.insert(QStringLiteral("recipientName"), r.name);
                access.values.insert(QStringLiteral("recipientBirthYear"), r.birthday.left(4));
                access.values.insert(QStringLiteral("recipientNumber"), r.allowNum);
                // A recipient without an agency code, or with one not in the book, gets the agency
                // name "기관 미선택" and an empty agency code.
                const auto agency =
                    std::find_if(m_agencies.cbegin(), m_agencies.cend(),
                                 [&r](const Agency& a) { return !r.agency.isEmpty() && a.code == r.agency; });
                access.values.insert(QStringLiteral("agencyName"), agency != m_agencies.cend()
                                                                       ? agency->name
                                                                       : QStringLiteral("기관 미선택"));
                access.values.insert(QStringLiteral("agencyCode"),
                                     agency != m_agencies.cend() ? agency->code : QString());
                return access;
            }
        }
        return refuse(QStringLiteral("the recipient is not one of the login's"));
    }
    const bool recipientRole = roleAllowed(user.permission, 1);
    // The agency's own view only for a login that manages the agency (agency manager role, the
    // agency in its "81" list; with no agency chosen, any of them). The header's user type can
    // narrow that to the recipient view ("02"), never widen it.
    const bool askedAsRecipient = header.section(u'^', 3, 3) == kRecipientUserType;
    // The agency's own view needs the agency manager role, no recipient user type in the header,
    // and the agency in the login's list. With no agency chosen, any non-empty list will do.
    const auto manages = [&](const QString& agencyCode) {
        return !askedAsRecipient && roleAllowed(user.permission, 2) &&
               (agencyCode.isEmpty() ? !user.agencies.isEmpty() : user.agencies.contains(agencyCode));
    };
    // A bridge page in the recipient role: the login's own recipients of the agency ("": any).
    const auto recipientView = [&](const QString& agencyCode) {
        // The recipient view lists the login's recipients contracted with the agency, or all of
        // them when the code is empty.
        access.view = PageCatalog::kRecipientView;
        for (const Recipient& r : m_recipients) {
            if (user.recipients.contains(r.allowNum) && (agencyCode.isEmpty() || r.agency == agencyCode))
                access.recipients << r.allowNum;
        }
        return access;
    };
    if (kind == Kind::Bridge && !linkAgency.isEmpty()) {
        // A link of the recipient's page: the agency it names, when the login sees it.
        const auto throughRecipients = [&](const Agency& a) {
            // An agency is reachable through recipients only in the recipient role, and only when
            // one of the login's recipients has its contract with it.
            return recipientRole &&
                   std::any_of(m_recipients.cbegin(), m_recipients.cend(), [&](const Recipient& r) {
                       return r.agency == a.code && user.recipients.contains(r.allowNum);
                   });
        };
        const auto agency = std::find_if(m_agencies.cbegin(), m_agencies.cend(), [&](const Agency& a) {
            return a.code == linkAgency && (user.agencies.contains(a.code) || throughRecipients(a));
        });
        // The link's agency must be one the login manages or reaches through its recipients.
        if (agency == m_agencies.cend())
            return refuse(QStringLiteral("the link's agency is not one of the login's"));
        access.values.insert(QStringLiteral("agencyName"), agency->name);
        access.values.insert(QStringLiteral("agencyCode"), agency->code);
        // A manager gets the access with the view left unchanged; anyone else gets the recipient
        // view of that agency.
        return manages(agency->code) ? access : recipientView(agency->code);
    }
    // A bridge page whose data names no agency shows all of the login's agencies or recipients.
    if (kind == Kind::Bridge && f.value(0).isEmpty() && f.value(1).isEmpty()) {
        access.values.insert(QStringLiteral("agencyName"), QStringLiteral("기관 미선택"));
        access.values.insert(QStringLiteral("agencyCode"), QString());
        return manages(QString()) ? access : recipientView(QString());
    }
    for (const Agency& a : m_agencies) {
        // The first two data fields must be the codeEnc and code of an agency in the login's own
        // list; a recipient-only link is not accepted here.
        if (user.agencies.contains(a.code) && f.value(0) == a.codeEnc && f.value(1) == a.code) {
            access.values.insert(QStringLiteral("agencyName"), a.name);
            access.values.insert(QStringLiteral("agencyCode"), a.code);
            if (kind == Kind::Agency)
                access.values.insert(QStringLiteral("selector"),
                                     f.value(3).isEmpty() ? QStringLiteral("0") : f.value(3));
            // The agency page's role was checked above; a bridge page falls back to the recipient
            // view unless the login manages this agency.
            return kind == Kind::Bridge && !manages(a.code) ? recipientView(a.code) : access;
        }
    }
    return refuse(QStringLiteral("the agency is not one of the login's"));
}

// Returns one of three results. An access with no view set asks the user to agree. The agreed view
// with the generic notice shows the terms. The agreed view with a day or a plain confirmation is
// for a login that has agreed.
PageAccess Accounts::termsAccess(const QString& sessionId, const QString& header) const
{
    PageAccess access;
    if (!m_active)
        return access;
    QMutexLocker lock(&m_mutex);
    const QString sessionLogin = sessionId.isEmpty() ? QString() : m_sessionLogins.value(sessionId).loginId;
    if (sessionLogin.isEmpty()) {
        // Without a login only the first set-up is asked to agree: the header's login ID set its
        // first PIN on this session. Anyone else is shown the terms, and nothing of any user.
        const QString id = normalizedLoginId(header.section(u'^', 4, 4));
        const auto user = m_users.constFind(id);
        // Only an ID in the book, not yet agreed, whose first PIN was set on this very session,
        // gets the agreement; recordAgreement clears that entry.
        if (!id.isEmpty() && user != m_users.constEnd() && !user->agreed && !sessionId.isEmpty() &&
            m_firstSetUps.value(id) == sessionId)
            return access;
        access.view = PageCatalog::kAgreedView;
        access.values.insert(QStringLiteral("agreement"), QStringLiteral("아래 약관의 내용을 안내합니다."));
        return access;
    }
    const auto user = m_users.constFind(sessionLogin);
    // A logged-in user who has not agreed is asked to agree as well.
    if (user == m_users.constEnd() || !user->agreed)
        return access;
    access.view = PageCatalog::kAgreedView;
    // agreedOn is valid only after recordAgreement while running. A user marked agreed in the
    // fixture gets the text without a day.
    access.values.insert(QStringLiteral("agreement"),
                         user->agreedOn.isValid()
                             ? QStringLiteral("%1년 %2월 %3일에 이용약관에 동의하셨습니다.")
                                   .arg(user->agreedOn.year())
                                   .arg(user->agreedOn.month())
                                   .arg(user->agreedOn.day())
                             : QStringLiteral("이용약관에 동의하셨습니다."));
    return access;
}

bool Accounts::setMasterLogin(bool on, const QString& marker)
{
    // The marker is checked before the lock is taken. Turning the switch off clears the marker, so
    // masterLogin refuses even a correct one.
    if (on && !isMasterMarker(marker))
        return false;
    QMutexLocker lock(&m_mutex);
    m_masterLogin = on;
    m_masterMarker = on ? marker : QString();
    return true;
}

QString Accounts::lastSentCode(const QString& loginId) const
{
    QMutexLocker lock(&m_mutex);
    // The ID is normalized as in answer(), so a hyphenated ID finds the same entry.
    return m_sms.lastSentCode(normalizedLoginId(loginId));
}

int Accounts::loginFailCount(const QString& loginId) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_users.constFind(normalizedLoginId(loginId));
    // -1 tells an unknown ID apart from a known one with no failures.
    return it == m_users.constEnd() ? -1 : it->loginFailCnt;
}

// Records the agreement for the header's login ID, not the session's. It also ends the first
// set-up's special access in termsAccess.
bool Accounts::recordAgreement(const QString& header, const QDate& day)
{
    if (!m_active)
        return false;
    const QString id = normalizedLoginId(header.section(u'^', 4, 4));
    QMutexLocker lock(&m_mutex);
    const auto it = m_users.find(id);
    if (it == m_users.end())
        return false;
    it->agreed = true;
    it->agreedOn = day;
    m_firstSetUps.remove(id);
    return true;
}

QString Accounts::sessionLogin(const QString& sessionId) const
{
    QMutexLocker lock(&m_mutex);
    // Empty for a session that has no binding.
    return m_sessionLogins.value(sessionId).loginId;
}

bool Accounts::sessionKeyFits(const QString& sessionId, const QByteArray& sessionKey) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessionLogins.constFind(sessionId);
    // A session with no binding accepts any key; a bound one must present the key it logged in
    // with.
    return it == m_sessionLogins.constEnd() || it->sessionKey == sessionKey;
}

QString Accounts::pinRecord(const QString& loginId) const
{
    QMutexLocker lock(&m_mutex);
    // Empty both for an unknown ID and for a user without a PIN.
    return m_users.value(normalizedLoginId(loginId)).pinRecord;
}

QString Accounts::stateText() const
{
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    // One tab-separated line per user, with lists comma-joined, in the hash's order, which is not
    // the book's order.
    for (const UserAccount& u : m_users) {
        lines << QStringList{u.loginId,
                             u.name,
                             u.birthday,
                             u.pinRecord,
                             u.permission,
                             yesNo(u.suspended),
                             yesNo(u.agreed),
                             yesNo(u.pwForceChange),
                             QString::number(u.loginFailCnt),
                             u.agencies.join(u','),
                             u.recipients.join(u',')}
                     .join(u'\t');
    }
    return lines.join(u'\n');
}

} // namespace hc::localservice
