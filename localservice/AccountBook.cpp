#include "localservice/AccountBook.h"

#include "localservice/PinHash.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <initializer_list>

namespace hc::localservice {
namespace {

// Reads the members of one JSON object; the first problem is kept with its member path.
class Members
{
public:
    Members(QJsonObject object, QString path, QString* error)
        : m_object(std::move(object)), m_path(std::move(path)), m_error(error)
    {
    }

    bool ok() const { return m_error->isEmpty(); }
    QString path(const QString& name) const { return m_path + u'.' + name; }

    void fail(const QString& name, const QString& what)
    {
        if (ok())
            *m_error = QStringLiteral("fixture: \"%1\" %2").arg(path(name), what);
    }

    void onlyMembers(std::initializer_list<const char*> names)
    {
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
            bool known = false;
            for (const char* name : names)
                known = known || it.key() == QLatin1String(name);
            if (!known)
                fail(it.key(), QStringLiteral("is not a known member"));
        }
    }

    // A text that may not hold the list separators "^" and "|".
    void text(const char* name, QString& out, bool required = false)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined()) {
            if (required)
                fail(QLatin1String(name), QStringLiteral("is missing"));
            return;
        }
        if (!v.isString())
            return fail(QLatin1String(name), QStringLiteral("is not a text"));
        if (v.toString().contains(u'^') || v.toString().contains(u'|'))
            return fail(QLatin1String(name), QStringLiteral("holds \"^\" or \"|\""));
        out = v.toString();
    }

    void integer(const char* name, int& out, int min, int max)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined())
            return;
        const double d = v.toDouble(-1e300);
        if (!v.isDouble() || d != double(qint64(d)) || d < min || d > max)
            return fail(QLatin1String(name),
                        QStringLiteral("is not a whole number from %1 to %2").arg(min).arg(max));
        out = int(d);
    }

    void boolean(const char* name, bool& out)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined())
            return;
        if (!v.isBool())
            return fail(QLatin1String(name), QStringLiteral("is not true or false"));
        out = v.toBool();
    }

    void texts(const char* name, QStringList& out)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined())
            return;
        QStringList list;
        for (const QJsonValue item : v.toArray()) {
            if (!item.isString())
                return fail(QLatin1String(name), QStringLiteral("is not a list of texts"));
            list << item.toString();
        }
        if (!v.isArray())
            return fail(QLatin1String(name), QStringLiteral("is not a list of texts"));
        out = list;
    }

    // The objects of a list member, each with its path ("accounts.users[2]").
    QList<Members> objects(const char* name)
    {
        QList<Members> list;
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined())
            return list;
        if (!v.isArray()) {
            fail(QLatin1String(name), QStringLiteral("is not a list of objects"));
            return list;
        }
        const QJsonArray array = v.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString itemName = QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
            if (!array.at(i).isObject()) {
                fail(itemName, QStringLiteral("is not an object"));
                return {};
            }
            list << Members(array.at(i).toObject(), path(itemName), m_error);
        }
        return list;
    }

    std::optional<Members> object(const char* name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isObject()) {
            fail(QLatin1String(name), QStringLiteral("is not an object"));
            return std::nullopt;
        }
        return Members(v.toObject(), path(QLatin1String(name)), m_error);
    }

private:
    QJsonObject m_object;
    QString m_path;
    QString* m_error;
};

bool isDate(const QString& text)
{
    static const QRegularExpression date(QStringLiteral("^[0-9]{8}$"));
    return date.match(text).hasMatch();
}

} // namespace

bool isMobileNumber(const QString& digits)
{
    static const QRegularExpression mobile(QStringLiteral("^01[016789][0-9]{7,8}$"));
    return mobile.match(digits).hasMatch();
}

bool isMasterMarker(const QString& marker)
{
    static const QRegularExpression upper(QStringLiteral("^[A-Z]{5}$"));
    return upper.match(marker).hasMatch();
}

const UserAccount* AccountBook::user(const QString& loginId) const
{
    for (const UserAccount& u : users) {
        if (u.loginId == loginId)
            return &u;
    }
    return nullptr;
}

const Agency* AccountBook::agency(const QString& code) const
{
    for (const Agency& a : agencies) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

const Recipient* AccountBook::recipient(const QString& allowNum) const
{
    for (const Recipient& r : recipients) {
        if (r.allowNum == allowNum)
            return &r;
    }
    return nullptr;
}

std::optional<AccountBook> AccountBook::fromJson(const QJsonObject& json, QString* error)
{
    error->clear();
    AccountBook book;
    book.present = true;
    Members root(json, QStringLiteral("accounts"), error);
    root.onlyMembers({"comment", "pinIterations", "sms", "masterLogin", "agencies", "recipients", "users"});
    root.integer("pinIterations", book.pinIterations, pinhash::kMinIterations, pinhash::kMaxIterations);
    if (auto sms = root.object("sms")) {
        sms->onlyMembers({"minIntervalSeconds", "perHour"});
        sms->integer("minIntervalSeconds", book.sms.minIntervalSeconds, 0, 24 * 3600);
        sms->integer("perHour", book.sms.perHour, 1, 1000);
    }
    if (auto master = root.object("masterLogin")) {
        master->onlyMembers({"on", "marker"});
        master->boolean("on", book.masterLogin);
        master->text("marker", book.masterMarker);
        if (master->ok() && (book.masterLogin || !book.masterMarker.isEmpty()) &&
            !isMasterMarker(book.masterMarker))
            master->fail(QStringLiteral("marker"), QStringLiteral("is not five upper-case letters A-Z"));
    }

    for (Members& m : root.objects("agencies")) {
        Agency a;
        m.onlyMembers({"codeEnc", "code", "name"});
        m.text("codeEnc", a.codeEnc, true);
        m.text("code", a.code, true);
        m.text("name", a.name, true);
        if (m.ok() && (a.code.isEmpty() || a.codeEnc.isEmpty()))
            m.fail(QStringLiteral("code"), QStringLiteral("or codeEnc is empty"));
        if (m.ok() && book.agency(a.code))
            m.fail(QStringLiteral("code"), QStringLiteral("is not unique"));
        book.agencies << a;
    }
    for (Members& m : root.objects("recipients")) {
        Recipient r;
        m.onlyMembers({"allowNumEnc", "allowNum", "num", "birthday", "name"});
        m.text("allowNumEnc", r.allowNumEnc, true);
        m.text("allowNum", r.allowNum, true);
        m.text("num", r.num, true);
        m.text("birthday", r.birthday, true);
        m.text("name", r.name, true);
        if (m.ok() && (r.allowNum.isEmpty() || r.allowNumEnc.isEmpty()))
            m.fail(QStringLiteral("allowNum"), QStringLiteral("or allowNumEnc is empty"));
        if (m.ok() && !isDate(r.birthday))
            m.fail(QStringLiteral("birthday"), QStringLiteral("is not eight digits yyyyMMdd"));
        if (m.ok() && book.recipient(r.allowNum))
            m.fail(QStringLiteral("allowNum"), QStringLiteral("is not unique"));
        book.recipients << r;
    }
    for (Members& m : root.objects("users")) {
        UserAccount u;
        m.onlyMembers({"comment", "loginId", "name", "birthday", "pinHash", "permission", "suspended",
                       "agreed", "pwForceChange", "loginFailCnt", "agencies", "recipients"});
        m.text("loginId", u.loginId, true);
        m.text("name", u.name, true);
        m.text("birthday", u.birthday, true);
        m.text("pinHash", u.pinRecord);
        m.text("permission", u.permission, true);
        m.boolean("suspended", u.suspended);
        m.boolean("agreed", u.agreed);
        m.boolean("pwForceChange", u.pwForceChange);
        m.integer("loginFailCnt", u.loginFailCnt, 0, 99);
        m.texts("agencies", u.agencies);
        m.texts("recipients", u.recipients);
        if (m.ok() && !isMobileNumber(u.loginId))
            m.fail(QStringLiteral("loginId"), QStringLiteral("is not a mobile number (digits only)"));
        if (m.ok() && book.user(u.loginId))
            m.fail(QStringLiteral("loginId"), QStringLiteral("is not unique"));
        if (m.ok() && !isDate(u.birthday))
            m.fail(QStringLiteral("birthday"), QStringLiteral("is not eight digits yyyyMMdd"));
        if (m.ok() && !u.pinRecord.isEmpty() && !pinhash::isWellFormed(u.pinRecord))
            m.fail(QStringLiteral("pinHash"), QStringLiteral("is not a pbkdf2-sha256 record"));
        if (m.ok() && u.permission.size() != 10)
            m.fail(QStringLiteral("permission"), QStringLiteral("is not 10 characters"));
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
    if (!root.ok())
        return std::nullopt;
    return book;
}

} // namespace hc::localservice
