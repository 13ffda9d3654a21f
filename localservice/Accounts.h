#pragma once
// The stand-in's users while it runs: it answers the account work codes as a careful server
// does and decides which logins may see the agency and recipient pages.
//
// Work codes (request header field 4 names the login ID; "-" and blanks in it are ignored):
//   "06" login          PIN checked against its salted hash; wrong PINs counted per login ID
//                       ("P3" for failures 1-4, "P4" for the 5th, "P5" without a check once 5
//                       are reached); a right PIN resets the count and binds the login to the
//                       request's session id (S) and to the session key it came under, unless
//                       the user is suspended.
//   "98" master login   only while the master login is switched on, with its marker word.
//   "81", "86"          the agencies and recipients of the login bound to S ("L9" otherwise).
//   "34"                a new certification code "sent" by SMS (SmsCertification's limits).
//   "01"                the code checked; success certifies the login ID for ten minutes.
//   "03", "33"          first PIN and PIN reset: only while certified; birth date checked.
//   "04"                PIN change by the login bound to S; the current PIN checked and counted.
//   "05"                logout: S is no longer bound.
// Reply codes, messages and data are listed in localservice/README.md.
//
// Pages (pageAccess): the agency manager's and the recipient's main pages, the three bridge pages
// and the "title" link page are served only to a session with a login, and only for an agency
// or recipient of that login's own lists; the two main pages also need the login's agency
// manager or recipient role. A bridge page without an agency (empty codes) is served to any
// login. The links of the recipient's page name the recipient's agency in their address
// ("?agency=A0001", `linkAgency`): a bridge page for such a link shows that agency, served when it
// is one of the login's or, for a login with the recipient role, the agency of one of its
// recipients. The header's login ID, when it decrypts, must be the session's.
// A bridge page is the agency's own (with its figures) only for a login that manages the agency:
// the agency manager role and the agency in its "81" list (with no agency chosen, a non-empty
// list). To any other login, whatever user type its header names, and to a manager whose header
// names the recipient role ("02"), it is the recipient's view of it (PageAccess::view): the
// login's own recipients of that agency, never the agency's figures.
// The terms page is served to everyone. The agreement form goes to a session's login that has
// not agreed and, without a login, to the first set-up only: the header's login ID has set its
// first PIN ("03") on this session and not agreed yet. Everyone else gets the terms as agreed
// (PageCatalog::kAgreedView): to a login with the day of its agreement, without a login the terms
// alone (the login screen's side menu, where nobody could agree).
//
// PINs are held only as pinhash records (never the PIN itself). Times come from the caller (the
// stand-in's clock). Thread-safe.

#include "localservice/AccountBook.h"
#include "localservice/SmsCertification.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::localservice {

struct AccountReply
{
    QString responseCode;
    QString message;
    QString data;
    QString note; // what was decided, for the request log: no PIN, code, birth date or login ID
};

struct PageAccess
{
    bool guarded = false; // a page of the accounts' rule (the others are served to everyone)
    bool allowed = true;
    QString note;                   // why refused, for the request log
    QHash<QString, QString> values; // page placeholders: userName, agencyName, agencyCode, ...
    // The variant of the page for this request (PageCatalog's views): PageCatalog::kRecipientView
    // for a bridge page in the recipient role, PageCatalog::kAgreedView for the terms page
    // without the agreement form; "" for the page itself.
    QString view;
    QStringList recipients; // the recipient view: allowNums of the login's recipients it shows
};

class Accounts
{
public:
    explicit Accounts(AccountBook book);

    // False when the fixture has no "accounts" section: the work codes then get the fixture's
    // replies and no page is guarded.
    bool isActive() const { return m_active; }
    static bool isAccountWorkCode(const QString& workCode);

    // The reply to an account work code, or nullopt (not active, or not an account work code).
    // header and data are the decrypted texts of the request, sessionId its S, sessionKey what
    // identifies the key and IV it came under (a login binds S to it; see sessionKeyFits()).
    std::optional<AccountReply> answer(const QString& workCode, const QString& header, const QString& data,
                                       const QString& sessionId, const QDateTime& now,
                                       const QByteArray& sessionKey = QByteArray());

    // False when S has a login that was made under another session key: the caller answers such a
    // request as one on an unknown session, before anything else looks at S (S travels in clear,
    // the key does not). True for S without a login.
    bool sessionKeyFits(const QString& sessionId, const QByteArray& sessionKey) const;

    // Whether a page request (page key, its plain data, its S and decrypted header, which may be
    // empty, and the agency code its address names, "" for none) may be served.
    PageAccess pageAccess(const QString& pageKey, const QString& data, const QString& sessionId,
                          const QString& header, const QString& linkAgency = QString()) const;

    // The terms signature ("02") was accepted on `day` for the login ID of a request header: that
    // user has agreed from now on. False for an unknown login ID (or when not active).
    bool recordAgreement(const QString& header, const QDate& day = QDate());

    // Test switch of the master login; false (nothing changed) for a marker that is not five
    // upper-case letters while switching on.
    bool setMasterLogin(bool on, const QString& marker = QString());

    // For tests and the developer.
    QString lastSentCode(const QString& loginId) const; // "" when none was sent
    int loginFailCount(const QString& loginId) const;   // -1 for an unknown login ID
    QString sessionLogin(const QString& sessionId) const;
    QString pinRecord(const QString& loginId) const;
    // Every value held per user, one line each (what a dump of the state would show).
    QString stateText() const;

    // The login ID as typed ("010-1234-5678") in the form the accounts use ("01012345678").
    static QString normalizedLoginId(const QString& typed);

private:
    AccountReply login(UserAccount& user, const QStringList& fields, const QString& sessionId,
                       const QByteArray& sessionKey);
    AccountReply masterLogin(UserAccount* user, const QStringList& fields, const QString& sessionId,
                             const QByteArray& sessionKey);
    AccountReply loggedIn(UserAccount& user, const QString& sessionId, const QByteArray& sessionKey,
                          const QString& how);
    AccountReply setPin(UserAccount& user, const QString& workCode, const QStringList& fields,
                        const QDateTime& now);
    AccountReply changePin(UserAccount& user, const QStringList& fields);
    void bind(const QString& sessionId, const QString& loginId, const QByteArray& sessionKey);
    PageAccess termsAccess(const QString& sessionId, const QString& header) const;

    const bool m_active;
    const QList<Agency> m_agencies;
    const QList<Recipient> m_recipients;
    const int m_pinIterations;

    mutable QMutex m_mutex; // guards everything below
    QHash<QString, UserAccount> m_users;
    SmsCertification m_sms;
    bool m_masterLogin = false;
    QString m_masterMarker;
    struct SessionBinding
    {
        QString loginId;
        QByteArray sessionKey; // the digest of the key and IV the login came under
    };
    QHash<QString, SessionBinding> m_sessionLogins; // session id -> its login
    QStringList m_sessionOrder;                     // oldest first
    QHash<QString, QString> m_firstSetUps; // login ID -> the session of its first PIN, until it agrees
};

} // namespace hc::localservice
