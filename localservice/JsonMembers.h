#pragma once
// Reads the members of one JSON object of the stand-in's fixture, member by member, into typed
// values. The first problem is kept in *error as `fixture: "<path>" <what is wrong>`, where the
// path names the member from the fixture's root ("accounts.users[2].loginId"). A member that is
// wrong leaves its output as it was; so does an absent one (which, for a required text, is the
// problem "is missing").
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace hc::localservice {

class JsonMembers
{
public:
    // path: the object's own path ("" for the root). error: where the first problem goes; must
    // outlive this object and every object made from it.
    JsonMembers(QJsonObject object, QString path, QString* error);

    bool ok() const { return m_error->isEmpty(); }
    QString path(const QString& name) const;
    void fail(const QString& name, const QString& what);

    // From here on (and in every object made from this one), a text holding "^" or "|" (the
    // separators of the records the texts go into) is a problem.
    void refuseSeparatorsInTexts() { m_noSeparators = true; }

    // Members other than the given names are a problem (a misspelt name would pass silently).
    void onlyMembers(std::initializer_list<const char*> names);
    bool has(const char* name) const { return m_object.contains(QLatin1String(name)); }

    void text(const char* name, QString& out, bool required = false);
    void integer(const char* name, int& out, int min, int max);
    void boolean(const char* name, bool& out);
    void texts(const char* name, QStringList& out);
    void ports(const char* name, QList<quint16>& out);
    // The objects of a list member, each with its path ("users[2]").
    QList<JsonMembers> objects(const char* name);
    std::optional<JsonMembers> object(const char* name);

    const QJsonObject& json() const { return m_object; }

private:
    JsonMembers child(const QJsonObject& object, const QString& name) const;

    QJsonObject m_object;
    QString m_path;
    QString* m_error;
    bool m_noSeparators = false;
};

} // namespace hc::localservice
