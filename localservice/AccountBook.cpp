/*
 * Parses the fixture's "accounts" JSON into an AccountBook and answers lookups by login ID, agency
 * code and allowNum. fromJson reads the sections in a fixed order: root settings, then sms,
 * masterLogin, agencies, recipients and users. Because of that order, each later section's
 * references can be checked against entries already loaded. Each entry is read through a
 * JsonMembers view, and every further test of an entry is guarded by that view's ok(), so an entry
 * records at most one failure of its own. The result is nullopt whenever the root view no longer
 * reports ok().
 */
#include "localservice/AccountBook.h"

#include "localservice/JsonMembers.h"
#include "localservice/PinHash.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <initializer_list>

namespace hc::localservice {
namespace {

using Members = JsonMembers;

// Only the shape is tested: any eight digits pass, and the month and day ranges are not checked.
bool isDate(const QString& text)
{
    // The anchors make the whole text count, so nine digits or a digit string with a trailing
    // space fail.
    static const QRegularExpression date(QStringLiteral("^[0-9]{8}$"));
    return date.match(text).hasMatch();
}

// A long-term-care recognition number: "L" and ten digits.
bool isRecognitionNumber(const QString& text)
{
    // "L" must be upper case and followed by exactly ten digits; "l0123456789" or "L" with nine
    // digits fail.
    static const QRegularExpression number(QStringLiteral("^L[0-9]{10}$"));
    return number.match(text).hasMatch();
}

} // namespace

// "010" with eight more digits (11 characters) and "011" with seven (10 characters) both pass.
// Hyphens and spaces fail, so request values must go through Accounts::normalizedLoginId first.
bool isMobileNumber(const QString& digits)
{
    static const QRegularExpression mobile(QStringLiteral("^01[016789][0-9]{7,8}$"));
    return mobile.match(digits).hasMatch();
}

bool isMasterMarker(const QString& marker)
{
    // ASCII range only: "abcde", six letters or accented letters fail.
    static const QRegularExpression upper(QStringLiteral("^[A-Z]{5}$"));
    return upper.match(marker).hasMatch();
}

// A linear scan returning a pointer into users, which is usable only until the list is next
// changed. fromJson uses it just as a yes/no test before appending.
const UserAccount* AccountBook::user(const QString& loginId) const
{
    for (const UserAccount& u : users) {
        if (u.loginId == loginId)
            return &u;
    }
    return nullptr;
}

// Same scan over agencies, used by fromJson to check uniqueness and the references from recipients
// and users.
const Agency* AccountBook::agency(const QString& code) const
{
    for (const Agency& a : agencies) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

// Same scan over recipients, keyed by allowNum, which is what a user's "recipients" list holds.
const Recipient* AccountBook::recipient(const QString& allowNum) const
{
    for (const Recipient& r : recipients) {
        if (r.allowNum == allowNum)
            return &r;
    }
    return nullptr;
}

// error must point to a QString: it is dereferenced at once.
std::optional<AccountBook> AccountBook::fromJson(const QJsonObject& json, QString* error)
{
    // Cleared first, so a message from an earlier call does not survive a load that succeeds.
    error->clear();
    AccountBook book;
    book.present = true;
    Members root(json, QStringLiteral("accounts"), error);
    root.refuseSeparatorsInTexts();
    // "comment" is accepted so that fixtures can annotate, but nothing reads it.
    root.onlyMembers({"comment", "pinIterations", "sms", "masterLogin", "agencies", "recipients", "users"});
    root.integer("pinIterations", book.pinIterations, pinhash::kMinIterations, pinhash::kMaxIterations);
    if (auto sms = root.object("sms")) {
        sms->onlyMembers({"minIntervalSeconds", "perHour"});
        // The interval may be 0 to one day (86400 s); perHour must be at least 1.
        sms->integer("minIntervalSeconds", book.sms.minIntervalSeconds, 0, 24 * 3600);
        sms->integer("perHour", book.sms.perHour, 1, 1000);
    }
    if (auto master = root.object("masterLogin")) {
        master->onlyMembers({"on", "marker"});
        master->boolean("on", book.masterLogin);
        master->text("marker", book.masterMarker);
        // The marker is tested when the switch is on or when any marker is given. So a malformed
        // marker is refused even with "on" false, and only off-with-no-marker skips the test.
        if (master->ok() && (book.masterLogin || !book.masterMarker.isEmpty()) &&
            !isMasterMarker(book.masterMarker))
            master->fail(QStringLiteral("marker"), QStringLiteral("is not five upper-case letters A-Z"));
    }

    // Agencies load before recipients and users because both of those name agency codes.
    for (Members& m : root.objects("agencies")) {
        Agency a;
        m.onlyMembers({"codeEnc", "code", "name"});
        m.text("codeEnc", a.codeEnc, true);
        m.text("code", a.code, true);
        m.text("name", a.name, true);
        if (m.ok() && (a.code.isEmpty() || a.codeEnc.isEmpty()))
            m.fail(QStringLiteral("code"), QStringLiteral("or codeEnc is empty"));
        // The search covers only the agencies appended so far. If agencies[3] repeats the code of
        // agencies[1], the failure is reported at agencies[3].
        if (m.ok() && book.agency(a.code))
            m.fail(QStringLiteral("code"), QStringLiteral("is not unique"));
        // Appended whatever its checks gave.
        book.agencies << a;
    }
    for (Members& m : root.objects("recipients")) {
        Recipient r;
        m.onlyMembers({"allowNumEnc", "allowNum", "num", "recognitionNumber", "birthday", "name", "agency"});
        m.text("allowNumEnc", r.allowNumEnc, true);
        m.text("allowNum", r.allowNum, true);
        m.text("num", r.num, true);
        m.text("recognitionNumber", r.recognitionNumber);
        m.text("birthday", r.birthday, true);
        m.text("name", r.name, true);
        m.text("agency", r.agency);
        // An empty agency means no care contract and is allowed. A non-empty one must name an
        // agency loaded above.
        if (m.ok() && !r.agency.isEmpty() && !book.agency(r.agency))
            m.fail(QStringLiteral("agency"), QStringLiteral("names an unknown agency \"%1\"").arg(r.agency));
        if (m.ok() && (r.allowNum.isEmpty() || r.allowNumEnc.isEmpty()))
            m.fail(QStringLiteral("allowNum"), QStringLiteral("or allowNumEnc is empty"));
        if (m.ok() && !isDate(r.birthday))
            m.fail(QStringLiteral("birthday"), QStringLiteral("is not eight digits yyyyMMdd"));
        if (m.ok() && book.recipient(r.allowNum))
            m.fail(QStringLiteral("allowNum"), QStringLiteral("is not unique"));
        // Checked after the earlier tests so they report first. An empty number fails here as
        // well.
        if (m.ok() && !isRecognitionNumber(r.recognitionNumber))
            m.fail(QStringLiteral("recognitionNumber"), QStringLiteral("is not \"L\" and ten digits"));
        // Compares against every earlier recipient; the ok() guard inside the loop keeps only the
        // first duplicate's message.
        for (const Recipient& other : std::as_const(book.recipients)) {
            if (m.ok() && other.recognitionNumber == r.recognitionNumber)
                m.fail(QStringLiteral("recognitionNumber"), QStringLiteral("is not unique"));
        }
        book.recipients << r;
    }
    for (Members& m : root.objects("users")) {
        UserAccount u;
        m.onlyMembers({"comment", "loginId", "name", "birthday", "pinHash", "permission", "suspended",
                       "agreed", "pwForceChange", "loginFailCnt", "agencies", "recipients"});
        m.text("loginId", u.loginId, true);
        m.text("name", u.name, true);
        m.text("birthday", u.birthday, true);
        // An empty pinHash means no PIN has been set yet, so the record is format-checked only
        // when present.
        m.text("pinHash", u.pinRecord);
        m.text("permission", u.permission, true);
        m.boolean("suspended", u.suspended);
        m.boolean("agreed", u.agreed);
        m.boolean("pwForceChange", u.pwForceChange);
        // Up to 99 is accepted, and Accounts locks a login at five failures, so a fixture can
        // start a user locked.
        m.integer("loginFailCnt", u.loginFailCnt, 0, 99);
        m.texts("agencies", u.agencies);
        m.texts("recipients", u.recipients);
        // Stored IDs must already be bare digits, because Accounts looks users up by the
        // normalized header ID.
        if (m.ok() && !isMobileNumber(u.loginId))
            m.fail(QStringLiteral("loginId"), QStringLiteral("is not a mobile number (digits only)"));
        if (m.ok() && book.user(u.loginId))
            m.fail(QStringLiteral("loginId"), QStringLiteral("is not unique"));
        if (m.ok() && !isDate(u.birthday))
            m.fail(QStringLiteral("birthday"), QStringLiteral("is not eight digits yyyyMMdd"));
        if (m.ok() && !u.pinRecord.isEmpty() && !pinhash::isWellFormed(u.pinRecord))
            m.fail(QStringLiteral("pinHash"), QStringLiteral("is not a pbkdf2-sha256 record"));
        // Ten characters: Accounts reads them as five two-character role pairs.
        if (m.ok() && u.permission.size() != 10)
            m.fail(QStringLiteral("permission"), QStringLiteral("is not 10 characters"));
        // Each listed agency code and, below, each recipient allowNum must exist. The first
        // unknown one ends the checks.
        for (const QString& code : std::as_const(u.agencies)) {
            if (m.ok() && !book.agency(code))
                m.fail(QStringLiteral("agencies"),
                       QStringLiteral("names an unknown agency \"%1\"").arg(code));
        }
        for (const QString& allowNum : std::as_const(u.recipients)) {
            if (m.ok() && !book.recipient(allowNum))
                m.fail(QStringLiteral("recipients"),
                       QStringLiteral("names an unknown recipient \"%1\"").arg(allowNum));
        }
        book.users << u;
    }
    // Reached after every section has been read.
    if (!root.ok())
        return std::nullopt;
    return book;
}

} // namespace hc::localservice
