/*
 * Checks the "pushServer" JSON member and reads it into a PushServerFixture, reporting the first
 * problem as a member path plus a message. The small readers (knownMembers, integer, text, ports)
 * each take the path prefix at and fill a Problem when they fail; an absent member leaves the
 * output at its default. readPushServerFixture reads the top level, then reads each device's list
 * through readMessage, which ends with the same size checks that pushMessageProblem gives to
 * callers building messages in code. Everything goes into a local fixture first, so out changes
 * only when the whole member passes.
 */
#include "localservice/PushFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <initializer_list>

namespace hc::localservice {
namespace {

// The first failure found: the member's full path (prefix plus name) and what is wrong with it.
// Each reader fills it and stops.
struct Problem
{
    QString member;
    QString what;
};

// True when every key of object is among names; otherwise the first unexpected key, prefixed by
// at, goes into p. An empty object passes.
bool knownMembers(const QJsonObject& object, std::initializer_list<const char*> names, const QString& at,
                  Problem& p)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool known = false;
        for (const char* name : names)
            known = known || it.key() == QLatin1String(name);
        if (!known) {
            p = {at + it.key(), QStringLiteral("is not a known member")};
            return false;
        }
    }
    return true;
}

// Reads name as a whole number within min..max into out. An absent member returns true and leaves
// out untouched, so callers preset out to its default.
bool integer(const QJsonObject& o, const char* name, qint64 min, qint64 max, qint64& out, const QString& at,
             Problem& p)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    // The -1e300 fallback only matters for non-numbers, which isDouble already rejects. A fraction
    // such as 3.5 fails because qint64(3.5) is 3, and 70000 fails against a 65535 limit.
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != double(qint64(d)) || d < double(min) || d > double(max)) {
        p = {at + QLatin1String(name),
             QStringLiteral("is not a whole number from %1 to %2").arg(min).arg(max)};
        return false;
    }
    out = qint64(d);
    return true;
}

// Works like integer, for text: an absent member keeps out, and any non-string, null included,
// fails.
bool text(const QJsonObject& o, const char* name, QString& out, const QString& at, Problem& p)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    if (!v.isString()) {
        p = {at + QLatin1String(name), QStringLiteral("is not a text")};
        return false;
    }
    out = v.toString();
    return true;
}

// Reads a list of ports 0..65535. The result replaces out only when every item passes, so a failed
// read leaves the preset list.
bool ports(const QJsonObject& o, const char* name, QList<quint16>& out, const QString& at, Problem& p)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    QList<quint16> list;
    // A non-array converts to an empty array, so the loop is skipped and the isArray check after
    // it reports the problem.
    const QJsonArray array = v.toArray();
    for (const QJsonValue item : array) {
        const double d = item.toDouble(-1);
        // Refuses items such as 8600.5, -1 or 70000, and any non-number.
        if (!item.isDouble() || d != double(int(d)) || d < 0 || d > 65535) {
            p = {at + QLatin1String(name), QStringLiteral("is not a list of port numbers")};
            return false;
        }
        list << quint16(d);
    }
    if (!v.isArray()) {
        p = {at + QLatin1String(name), QStringLiteral("is not a list of port numbers")};
        return false;
    }
    out = list;
    return true;
}

// Reads one message object at a path prefix such as "devices.TOKEN.0.", starting from m's
// defaults; id is the only required member.
bool readMessage(const QJsonValue& value, PushMessage& m, const QString& at, Problem& p)
{
    if (!value.isObject()) {
        // chopped(1) drops the trailing dot so the path names the item itself, e.g.
        // "devices.TOKEN.0".
        p = {at.chopped(1), QStringLiteral("is not an object")};
        return false;
    }
    const QJsonObject o = value.toObject();
    if (!knownMembers(o,
                      {"id", "time", "replyType", "pushId", "outputAddress", "outputPort", "message", "data"},
                      at, p))
        return false;
    if (!o.contains(QStringLiteral("id"))) {
        p = {at + QStringLiteral("id"), QStringLiteral("is missing")};
        return false;
    }
    // Optional integers start from m's current values so absent members keep PushMessage's
    // defaults (replyType 2, outputPort 9600).
    qint64 id = 0, replyType = m.replyType, outputPort = m.outputPort;
    if (!integer(o, "id", 0, 4294967295LL, id, at, p) ||
        !integer(o, "replyType", 0, 65535, replyType, at, p) ||
        !integer(o, "outputPort", 0, 65535, outputPort, at, p) || !text(o, "time", m.time, at, p) ||
        !text(o, "pushId", m.pushId, at, p) || !text(o, "outputAddress", m.outputAddress, at, p) ||
        !text(o, "message", m.message, at, p) || !text(o, "data", m.data, at, p))
        return false;
    // The ranges checked above make these narrowing casts lossless.
    m.id = quint32(id);
    m.replyType = int(replyType);
    m.outputPort = int(outputPort);
    QString field;
    // Size and content limits come last, through the same checks PushServer::addMessage applies.
    const QString what = pushMessageProblem(m, &field);
    if (!what.isEmpty()) {
        p = {at + field, what};
        return false;
    }
    return true;
}

} // namespace

// Checks the fields in table order and reports only the first one over its limit, so a message
// whose time and data are both too long names time. Lengths count UTF-8 bytes: a 14-character time
// passes, but 14 characters with one "é" make 15 bytes and fail. member is written only when a
// problem is found.
QString pushMessageProblem(const PushMessage& m, QString* member)
{
    const std::pair<const char*, std::pair<const QString*, int>> limits[] = {
        {"time", {&m.time, 14}},
        {"pushId", {&m.pushId, 32}},
        {"outputAddress", {&m.outputAddress, 32767}},
        {"message", {&m.message, 32767}},
        {"data", {&m.data, 32767}},
    };
    for (const auto& [name, limit] : limits) {
        if (limit.first->toUtf8().size() > limit.second) {
            *member = QLatin1String(name);
            return QStringLiteral("is longer than %1 bytes").arg(limit.second);
        }
    }
    // A NUL is refused only in outputAddress; the other texts are checked for length alone.
    if (m.outputAddress.contains(QChar(0))) {
        *member = QStringLiteral("outputAddress");
        return QStringLiteral("holds a NUL character");
    }
    return QString();
}

// The lambda copies p out and returns false, so each failure point is a single return. member and
// problem are dereferenced on any failure and must not be null.
bool readPushServerFixture(const QJsonValue& json, PushServerFixture& out, QString* member, QString* problem)
{
    Problem p;
    const auto failed = [&] {
        *member = p.member;
        *problem = p.what;
        return false;
    };
    if (!json.isObject()) {
        p = {QString(), QStringLiteral("is not an object")};
        return failed();
    }
    const QJsonObject o = json.toObject();
    PushServerFixture f;
    qint64 version = f.version, ackTimeout = f.ackTimeoutMs;
    if (!knownMembers(
            o,
            {"comment", "listPorts", "readCheckPorts", "serverAddress", "version", "ackTimeoutMs", "devices"},
            QString(), p) ||
        !ports(o, "listPorts", f.listPorts, QString(), p) ||
        !ports(o, "readCheckPorts", f.readCheckPorts, QString(), p) ||
        !text(o, "serverAddress", f.serverAddress, QString(), p) ||
        !integer(o, "version", 0, 255, version, QString(), p) ||
        !integer(o, "ackTimeoutMs", 1, 600000, ackTimeout, QString(), p))
        return failed();
    f.version = int(version);
    f.ackTimeoutMs = int(ackTimeout);
    // serverAddress has the same 32767-byte UTF-8 limit as the message texts.
    if (f.serverAddress.toUtf8().size() > 32767) {
        p = {QStringLiteral("serverAddress"), QStringLiteral("is longer than 32767 bytes")};
        return failed();
    }
    const QJsonValue devices = o.value(QStringLiteral("devices"));
    // An absent devices member reads as an empty object, leaving the fixture with no devices.
    if (!devices.isUndefined() && !devices.isObject()) {
        p = {QStringLiteral("devices"), QStringLiteral("is not an object")};
        return failed();
    }
    const QJsonObject byToken = devices.toObject();
    for (auto it = byToken.constBegin(); it != byToken.constEnd(); ++it) {
        // Every path below a device starts with its token, e.g. "devices.abc." for the token abc.
        const QString at = QStringLiteral("devices.%1.").arg(it.key());
        if (it.key().isEmpty() || !it.value().isArray()) {
            p = {at.chopped(1), it.key().isEmpty() ? QStringLiteral("is an empty device token")
                                                   : QStringLiteral("is not a list of messages")};
            return failed();
        }
        QList<PushMessage> messages;
        QSet<quint32> ids;
        const QJsonArray array = it.value().toArray();
        // Ids must be unique within one device only; the same id under two tokens is accepted.
        // Array order is kept.
        for (qsizetype i = 0; i < array.size(); ++i) {
            PushMessage m;
            const QString item = at + QString::number(i) + u'.';
            if (!readMessage(array.at(i), m, item, p))
                return failed();
            if (ids.contains(m.id)) {
                p = {item + QStringLiteral("id"), QStringLiteral("repeats an id of this device")};
                return failed();
            }
            ids.insert(m.id);
            messages << m;
        }
        f.devices.insert(it.key(), messages);
    }
    // The only write to out, reached after every check passed.
    out = f;
    return true;
}

} // namespace hc::localservice
