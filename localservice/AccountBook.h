#pragma once
// The users of the stand-in, as the fixture's "accounts" section gives them: login IDs (mobile
// numbers), PIN records, roles, agencies and recipients, and the rules the stand-in applies to
// them (PIN hashing cost, SMS limits, master login). Format in localservice/README.md.
//
// AccountBook::fromJson checks everything once (types, formats, references, unique IDs) and
// reports the first problem by its member path ("accounts.users[2].pinHash"); a book that loaded
// is valid. The book is plain data; the state that changes while the stand-in runs (failure
// counts, PINs set, SMS codes, logins) lives in Accounts.

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::localservice {

struct Agency
{
    QString codeEnc; // the code in the server's encrypted form, passed back unchanged by the app
    QString code;
    QString name;
};

struct Recipient
{
    QString allowNumEnc;
    QString allowNum;
    QString num;      // the recipient's sequence number
    QString birthday; // yyyyMMdd
    QString name;
    QString agency; // code of the agency the recipient has the care contract with ("": none)
    // The long-term-care recognition number ("L" and ten digits): the receiver number of the
    // recipient's plans and provided services, and of a visit's start record.
    QString recognitionNumber;
};

struct UserAccount
{
    QString loginId; // mobile number, digits only
    QString name;
    QString birthday;   // yyyyMMdd; checked by the first PIN and the PIN reset
    QString pinRecord;  // pinhash record; empty: no PIN yet (first set-up not done)
    QString permission; // 10 characters, five pairs (real, test) for the five roles
    bool suspended = false;
    bool agreed = true; // the mandatory terms were agreed
    QDate agreedOn;     // the day of that agreement, when made while the stand-in runs
    bool pwForceChange = false;
    int loginFailCnt = 0;
    QStringList agencies;   // codes of the agencies this login manages ("81")
    QStringList recipients; // allowNums of the recipients this login sees ("86")
};

struct SmsPolicy
{
    int minIntervalSeconds = 60; // between two codes sent to one login ID
    int perHour = 5;             // codes sent to one login ID within any 60 minutes
};

struct AccountBook
{
    bool present = false; // the fixture has an "accounts" section: the stand-in answers for them
    QList<UserAccount> users;
    QList<Agency> agencies;
    QList<Recipient> recipients;
    int pinIterations = 100000; // PBKDF2 iterations of PINs set while running
    SmsPolicy sms;
    bool masterLogin = false;
    QString masterMarker; // five upper-case ASCII letters when masterLogin is on

    const UserAccount* user(const QString& loginId) const;
    const Agency* agency(const QString& code) const;
    const Recipient* recipient(const QString& allowNum) const;

    static std::optional<AccountBook> fromJson(const QJsonObject& accounts, QString* error);
};

// Login IDs are mobile numbers: "01" + one of 0 1 6 7 8 9 + 7 or 8 digits.
bool isMobileNumber(const QString& digits);
// A master marker: exactly five upper-case ASCII letters.
bool isMasterMarker(const QString& marker);

} // namespace hc::localservice
