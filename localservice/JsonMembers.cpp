/*
 * Reads the members of one JSON object into the caller's variables, checking each member's type
 * and range. A member that is absent leaves its variable unchanged, unless text() is told it is
 * required. Every failure goes through fail(), which writes to the error string shared by this
 * reader and all the readers child(), object() and objects() derive from it. The message names the
 * member by its dotted path from the root.
 */
#include "localservice/JsonMembers.h"

#include <QJsonArray>
#include <QJsonValue>

namespace hc::localservice {

JsonMembers::JsonMembers(QJsonObject object, QString path, QString* error)
    : m_object(std::move(object)), m_path(std::move(path)), m_error(error)
{
}

QString JsonMembers::path(const QString& name) const
{
    // For example, m_path "users[0]" and name "name" give "users[0].name"; at the root, the bare
    // name.
    return m_path.isEmpty() ? name : m_path + u'.' + name;
}

void JsonMembers::fail(const QString& name, const QString& what)
{
    // Written only while ok() holds, so the first failure's message is the one kept.
    if (ok())
        *m_error = QStringLiteral("fixture: \"%1\" %2").arg(path(name), what);
}

void JsonMembers::onlyMembers(std::initializer_list<const char*> names)
{
    // Each key not in `names` is reported, but only the first report survives fail().
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        bool known = false;
        for (const char* name : names)
            known = known || it.key() == QLatin1String(name);
        if (!known)
            fail(it.key(), QStringLiteral("is not a known member"));
    }
}

void JsonMembers::text(const char* name, QString& out, bool required)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined()) {
        if (required)
            fail(QLatin1String(name), QStringLiteral("is missing"));
        return;
    }
    if (!v.isString())
        return fail(QLatin1String(name), QStringLiteral("is not a text"));
    // With m_noSeparators set, "^" and "|" are refused because the fields and records of replies
    // are joined with them.
    if (m_noSeparators && (v.toString().contains(u'^') || v.toString().contains(u'|')))
        return fail(QLatin1String(name), QStringLiteral("holds \"^\" or \"|\""));
    out = v.toString();
}

void JsonMembers::integer(const char* name, int& out, int min, int max)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined())
        return;
    // The default of -1e300 only matters for non-numbers, which the isDouble() check refuses
    // anyway.
    const double d = v.toDouble(-1e300);
    // The round trip through qint64 refuses fractions: 2.5 becomes 2, and 2.0 != 2.5.
    if (!v.isDouble() || d != double(qint64(d)) || d < min || d > max)
        return fail(QLatin1String(name),
                    QStringLiteral("is not a whole number from %1 to %2").arg(min).arg(max));
    out = int(d);
}

void JsonMembers::boolean(const char* name, bool& out)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined())
        return;
    if (!v.isBool())
        return fail(QLatin1String(name), QStringLiteral("is not true or false"));
    out = v.toBool();
}

void JsonMembers::texts(const char* name, QStringList& out)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined())
        return;
    if (!v.isArray())
        return fail(QLatin1String(name), QStringLiteral("is not a list of texts"));
    // The list is built aside, so `out` stays untouched on failure; on success it is replaced, not
    // appended to.
    QStringList list;
    for (const QJsonValue item : v.toArray()) {
        if (!item.isString())
            return fail(QLatin1String(name), QStringLiteral("is not a list of texts"));
        list << item.toString();
    }
    out = list;
}

void JsonMembers::ports(const char* name, QList<quint16>& out)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined())
        return;
    if (!v.isArray())
        return fail(QLatin1String(name), QStringLiteral("is not a list of port numbers"));
    QList<quint16> list;
    for (const QJsonValue item : v.toArray()) {
        const double d = item.toDouble(-1);
        // The int round trip refuses fractions, and the range check keeps each value within
        // quint16.
        if (!item.isDouble() || d != double(int(d)) || d < 0 || d > 65535)
            return fail(QLatin1String(name), QStringLiteral("is not a list of port numbers"));
        list << quint16(d);
    }
    out = list;
}

JsonMembers JsonMembers::child(const QJsonObject& object, const QString& name) const
{
    // The child shares the error string and inherits the separator rule, so nested failures reach
    // the same caller.
    JsonMembers members(object, path(name), m_error);
    members.m_noSeparators = m_noSeparators;
    return members;
}

QList<JsonMembers> JsonMembers::objects(const char* name)
{
    QList<JsonMembers> list;
    const QJsonValue v = m_object.value(QLatin1String(name));
    if (v.isUndefined())
        return list;
    if (!v.isArray()) {
        fail(QLatin1String(name), QStringLiteral("is not a list of objects"));
        return list;
    }
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Items are named like "users[2]", so a nested failure reads "users[2].name".
        const QString itemName = QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
        if (!array.at(i).isObject()) {
            fail(itemName, QStringLiteral("is not an object"));
            // A single bad item empties the whole result, discarding the items already read.
            return {};
        }
        list << child(array.at(i).toObject(), itemName);
    }
    return list;
}

std::optional<JsonMembers> JsonMembers::object(const char* name)
{
    const QJsonValue v = m_object.value(QLatin1String(name));
    // Returns nullopt both when the member is missing and when it has the wrong type; only the
    // error string tells these apart.
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject()) {
        fail(QLatin1String(name), QStringLiteral("is not an object"));
        return std::nullopt;
    }
    return child(v.toObject(), QLatin1String(name));
}

} // namespace hc::localservice
