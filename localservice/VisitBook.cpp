/*
 * Answers the beacon and NFC tag visit work codes from a fixture "visits" section that
 * VisitPlan::fromJson checks against the account book. VisitBook keeps the plan and the accounts
 * as constants, and its changing state sits behind m_mutex: m_open holds the visits in progress
 * and m_ended holds the visits a tag has ended whose record has not yet been taken, both keyed by
 * loginId + "/" + allowNum. answer() places the fixture's open visits once, checks the login,
 * splits the data and hands it to one handler per work code. A tag (tag()) reads the visit state
 * to decide the next step, a start opens a visit, and a close drops one.
 */
#include "localservice/VisitBook.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QRegularExpression>

namespace hc::localservice {
namespace {

// Response code of every accepted visit reply; refusals carry their own ("E2", "B1" to "B4",
// "L9").
const QString kVisitOk = QStringLiteral("00");
// A beacon with either mark shows the mark as its name in lookup rows, and allowNumOf() skips it.
const QString kNoSchedule = QStringLiteral("미계약");
const QString kUnassigned = QStringLiteral("미등록");
// Fourteen characters; start() compares the request's time text against this pattern's length.
const QString kTimeFormat = QStringLiteral("yyyyMMddHHmmss");

// The reply work code stays empty, so the reply carries the request's own; a refusal has no data.
VisitReply refusedVisit(const QString& code, const QString& message, const QString& note)
{
    return {QString(), code, message, QString(), note};
}

// Answers data that does not have the field count or shape its work code needs.
VisitReply badVisitData()
{
    return refusedVisit(QStringLiteral("E2"), QStringLiteral("요청 데이터가 올바르지 않습니다."),
                        QStringLiteral("data fields missing"));
}

// Only start() calls this, and only after isService(), so "001" is the only code that reaches the
// last line.
QString serviceName(const QString& service)
{
    if (service == QLatin1String("002"))
        return QStringLiteral("방문목욕");
    if (service == QLatin1String("003"))
        return QStringLiteral("방문간호");
    return QStringLiteral("방문요양");
}

// setMinimumMinutes() can replace both values for every service.
int minimumMinutes(const QString& service)
{
    return service == QLatin1String("002") ? 40 : 30;
}

// The codes pick the care, bath and nurse agency lists in the order "001", "002", "003".
bool isService(const QString& service)
{
    return service == QLatin1String("001") || service == QLatin1String("002") ||
           service == QLatin1String("003");
}

// Reads the members of one JSON object, remembering the first problem by its path.
class Reader
{
public:
    // error may be null; ok() then reports failure alone.
    explicit Reader(QString* error) : m_error(error) {}
    bool ok() const { return m_ok; }
    // Only the first failure is written, so the message names the earliest bad member; m_ok stays
    // false once it is cleared.
    void fail(const QString& path, const QString& what)
    {
        if (m_ok && m_error)
            *m_error = QStringLiteral("%1: %2").arg(path, what);
        m_ok = false;
    }
    // When required is false, a missing member gives "" without failing; a present member that is
    // not a string fails either way. "^" and "|" would split fields and rows of reply data, so
    // they fail, though the text is still returned.
    QString text(const QJsonObject& o, const QString& path, const QString& name, bool required = true)
    {
        const QJsonValue v = o.value(name);
        if (v.isUndefined() && !required)
            return QString();
        if (!v.isString()) {
            fail(path + QLatin1Char('.') + name, QStringLiteral("a text is needed"));
            return QString();
        }
        const QString t = v.toString();
        if (t.contains(u'^') || t.contains(u'|'))
            fail(path + QLatin1Char('.') + name, QStringLiteral("\"^\" and \"|\" are not allowed"));
        return t;
    }
    // A missing member is an empty list without failure. A non-string item fails but still adds an
    // entry, so the list keeps one entry per item.
    QStringList texts(const QJsonObject& o, const QString& path, const QString& name)
    {
        QStringList list;
        const QJsonValue v = o.value(name);
        if (v.isUndefined())
            return list;
        if (!v.isArray()) {
            fail(path + QLatin1Char('.') + name, QStringLiteral("a list of texts is needed"));
            return list;
        }
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                fail(path + QLatin1Char('.') + name, QStringLiteral("a list of texts is needed"));
            list << item.toString();
        }
        return list;
    }
    // Same rules as texts(): missing gives empty, and every item adds an entry, so the indexes in
    // the paths match the array.
    QList<QJsonObject> objects(const QJsonObject& o, const QString& path, const QString& name)
    {
        QList<QJsonObject> list;
        const QJsonValue v = o.value(name);
        if (v.isUndefined())
            return list;
        if (!v.isArray()) {
            fail(path + QLatin1Char('.') + name, QStringLiteral("a list of objects is needed"));
            return list;
        }
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isObject())
                fail(path + QLatin1Char('.') + name, QStringLiteral("a list of objects is needed"));
            list << item.toObject();
        }
        return list;
    }

private:
    QString* m_error;
    bool m_ok = true;
};

} // namespace

// Reading goes on after a failure, but most checks are gated on r.ok(), so only the first problem
// is reported; any failure returns nullopt.
std::optional<VisitPlan> VisitPlan::fromJson(const QJsonObject& visits, const AccountBook& book,
                                             QString* error)
{
    Reader r(error);
    VisitPlan plan;
    // Setting present is what makes VisitBook answer and makes agencyOf() use the section instead
    // of contract agencies.
    plan.present = true;
    const QString root = QStringLiteral("visits");
    // Upper-case hexadecimal in 8-4-4-4-12 groups; lookup() compares the request's UUID to this
    // text exactly, so a lower-case UUID would never match.
    static const QRegularExpression uuidRe(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    plan.beaconUuid = r.text(visits, root, QStringLiteral("beaconUuid"));
    if (r.ok() && !uuidRe.match(plan.beaconUuid).hasMatch())
        r.fail(root + QStringLiteral(".beaconUuid"), QStringLiteral("an upper-case UUID text is needed"));
    // The allowNum must name a recipient of the accounts; the check is skipped once anything has
    // failed.
    const auto knownRecipient = [&](const QString& path, const QString& allowNum) {
        if (r.ok() && !book.recipient(allowNum))
            r.fail(path + QStringLiteral(".allowNum"), QStringLiteral("not a recipient of the accounts"));
    };
    int i = 0;
    for (const QJsonObject& o : r.objects(visits, root, QStringLiteral("beacons"))) {
        const QString path = QStringLiteral("visits.beacons[%1]").arg(i++);
        // id is required; allowNum and mark are optional and become "" when missing.
        Beacon b{r.text(o, path, QStringLiteral("id")), r.text(o, path, QStringLiteral("allowNum"), false),
                 r.text(o, path, QStringLiteral("mark"), false)};
        if (r.ok() && b.id.isEmpty())
            r.fail(path + QStringLiteral(".id"), QStringLiteral("must not be empty"));
        if (r.ok() && !b.mark.isEmpty() && b.mark != kNoSchedule && b.mark != kUnassigned)
            r.fail(path + QStringLiteral(".mark"), QStringLiteral("\"미계약\" or \"미등록\" is needed"));
        // Only an unassigned ("미등록") beacon skips the recipient check; a "미계약" beacon still needs
        // a known allowNum.
        if (b.mark != kUnassigned)
            knownRecipient(path, b.allowNum);
        plan.beacons << b;
    }
    i = 0;
    for (const QJsonObject& o : r.objects(visits, root, QStringLiteral("tags"))) {
        const QString path = QStringLiteral("visits.tags[%1]").arg(i++);
        Tag t{r.text(o, path, QStringLiteral("uid")), r.text(o, path, QStringLiteral("allowNum"))};
        // One or more pairs of upper-case hexadecimal digits: "04A1" passes, while "4A1" (odd
        // length) and "04a1" fail.
        static const QRegularExpression hexRe(QStringLiteral("^([0-9A-F]{2})+$"));
        if (r.ok() && !hexRe.match(t.uid).hasMatch())
            r.fail(path + QStringLiteral(".uid"), QStringLiteral("upper-case hexadecimal bytes are needed"));
        knownRecipient(path, t.allowNum);
        plan.tags << t;
    }
    i = 0;
    for (const QJsonObject& o : r.objects(visits, root, QStringLiteral("recipients"))) {
        const QString path = QStringLiteral("visits.recipients[%1]").arg(i++);
        RecipientServices s;
        s.allowNum = r.text(o, path, QStringLiteral("allowNum"));
        knownRecipient(path, s.allowNum);
        s.care = r.texts(o, path, QStringLiteral("care"));
        s.bath = r.texts(o, path, QStringLiteral("bath"));
        s.nurse = r.texts(o, path, QStringLiteral("nurse"));
        // Every agency named for any service must be in the accounts; the failure path is the
        // recipient entry, with the code in the message.
        for (const QString& code : s.care + s.bath + s.nurse) {
            if (r.ok() && !book.agency(code))
                r.fail(path, QStringLiteral("agency %1 is not in the accounts").arg(code));
        }
        // False when missing or not a boolean.
        s.service24 = o.value(QStringLiteral("service24")).toBool();
        plan.services << s;
    }
    i = 0;
    for (const QJsonObject& o : r.objects(visits, root, QStringLiteral("openVisits"))) {
        const QString path = QStringLiteral("visits.openVisits[%1]").arg(i++);
        // daysAgo falls back to 1 when missing or not a number.
        OpenVisit v{r.text(o, path, QStringLiteral("loginId")), r.text(o, path, QStringLiteral("allowNum")),
                    r.text(o, path, QStringLiteral("service")), o.value(QStringLiteral("daysAgo")).toInt(1),
                    r.text(o, path, QStringLiteral("time"))};
        knownRecipient(path, v.allowNum);
        if (r.ok() && !book.user(v.loginId))
            r.fail(path + QStringLiteral(".loginId"), QStringLiteral("not a user of the accounts"));
        if (r.ok() && !isService(v.service))
            r.fail(path + QStringLiteral(".service"),
                   QStringLiteral("\"001\", \"002\" or \"003\" is needed"));
        // Keeps a placed visit on an earlier day, at most thirty days back.
        if (r.ok() && (v.daysAgo < 1 || v.daysAgo > 30))
            r.fail(path + QStringLiteral(".daysAgo"), QStringLiteral("1 to 30 is needed"));
        // "093000" passes; "250000" fails.
        if (r.ok() && !QTime::fromString(v.time, QStringLiteral("HHmmss")).isValid())
            r.fail(path + QStringLiteral(".time"), QStringLiteral("HHmmss is needed"));
        plan.openVisits << v;
    }
    i = 0;
    // Only the members' presence and text form are checked; these rows form the "18" reply.
    for (const QJsonObject& o : r.objects(visits, root, QStringLiteral("helpers"))) {
        const QString path = QStringLiteral("visits.helpers[%1]").arg(i++);
        plan.helpers << Helper{r.text(o, path, QStringLiteral("code")),
                               r.text(o, path, QStringLiteral("name"))};
    }
    if (!r.ok())
        return std::nullopt;
    return plan;
}

// Only the first entry with the recipient's allowNum is consulted, and only the first agency in
// that service's list is returned. The result is "" when no entry matches, the list is empty or
// the service code is not one of the three.
QString VisitPlan::agencyOf(const Recipient& recipient, const QString& service) const
{
    if (!present)
        return recipient.agency;
    for (const RecipientServices& s : services) {
        if (s.allowNum != recipient.allowNum)
            continue;
        const QStringList& agencies = service == QLatin1String("001")   ? s.care
                                      : service == QLatin1String("002") ? s.bath
                                      : service == QLatin1String("003") ? s.nurse
                                                                        : QStringList();
        return agencies.value(0);
    }
    return QString();
}

// Only m_open, m_ended, m_keySeed, m_seeded and m_minimumMinutes change after construction.
VisitBook::VisitBook(VisitPlan plan, AccountBook book) : m_plan(std::move(plan)), m_book(std::move(book)) {}

// Includes "31" (close) and "17" (log); any other code gets nullopt from answer(), so the caller
// can route it elsewhere.
bool VisitBook::isVisitWorkCode(const QString& workCode)
{
    static const QStringList codes{QStringLiteral("14"), QStringLiteral("10"), QStringLiteral("31"),
                                   QStringLiteral("17"), QStringLiteral("07"), QStringLiteral("18"),
                                   QStringLiteral("11"), QStringLiteral("15")};
    return codes.contains(workCode);
}

std::optional<VisitReply> VisitBook::answer(const QString& workCode, const QString& header,
                                            const QString& data, const QString& loginId, const QDateTime& now)
{
    // m_plan is const, so it is read before taking the lock.
    if (!m_plan.present || !isVisitWorkCode(workCode))
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    // Placement happens on the first answer even when that answer is refused below, so a later
    // placeOpenVisits() call returns nothing.
    placeOpenVisitsLocked(now.date());
    if (loginId.isEmpty())
        return refusedVisit(QStringLiteral("L9"), QStringLiteral("로그인 후 이용하세요."),
                            QStringLiteral("the session has no login"));
    if (workCode == QLatin1String("17")) // the entry as the app stored it: only logged
        return VisitReply{QString(), kVisitOk, QString(), QString(),
                          QStringLiteral("beacon log entry received")};
    // Header fields are separated by "^"; section 3 is the fourth field, the user type. The
    // manager flag only switches the reply codes "11"/"12" to "15"/"16".
    const bool manager = header.section(u'^', 3, 3) == QLatin1String("04");
    QStringList fields = data.split(u'^');
    // Request data strings end with "^": the fields before it.
    if (!data.endsWith(u'^') && workCode != QLatin1String("31"))
        return badVisitData();
    // "ABC^05^" splits into "ABC", "05" and "", and the trailing "" is dropped. "31" sends the tag
    // reply's D without a trailing "^", so all its fields are kept.
    if (workCode != QLatin1String("31"))
        fields.removeLast();

    if (workCode == QLatin1String("14"))
        return lookup(fields);
    if (workCode == QLatin1String("10"))
        return tag(loginId, manager, fields, now);
    if (workCode == QLatin1String("07"))
        return agencies(loginId, fields);
    // The three fields (beacon, type, agency) must be present, but the reply lists every helper
    // whatever they hold.
    if (workCode == QLatin1String("18")) {
        if (fields.size() != 3)
            return badVisitData();
        QStringList rows;
        for (const VisitPlan::Helper& h : m_plan.helpers)
            rows << h.code + u'^' + h.name;
        return VisitReply{QString(), kVisitOk, QString(), rows.join(u'|'),
                          QStringLiteral("%1 care worker(s)").arg(rows.size())};
    }
    if (workCode == QLatin1String("11") || workCode == QLatin1String("15"))
        return start(loginId, workCode == QLatin1String("15"), fields);
    if (workCode == QLatin1String("31"))
        return close(loginId, fields);
    return badVisitData(); // not reached: every visit work code is handled above
}

// answer() already holds m_mutex and calls the Locked variant; QMutex is not recursive, so calling
// this public method from it would deadlock.
QList<ProvidedVisit> VisitBook::placeOpenVisits(const QDate& today)
{
    QMutexLocker lock(&m_mutex);
    return placeOpenVisitsLocked(today);
}

QList<ProvidedVisit> VisitBook::placeOpenVisitsLocked(const QDate& today)
{
    QList<ProvidedVisit> placed;
    if (m_seeded)
        return placed;
    // Set before the loop, so even a plan with no open visits counts as placed.
    m_seeded = true;
    for (const VisitPlan::OpenVisit& v : m_plan.openVisits) {
        // With daysAgo 2 and time "140000", the visit starts two days before today at 14:00;
        // fromJson() has already checked the time.
        const QDateTime start(today.addDays(-v.daysAgo), QTime::fromString(v.time, QStringLiteral("HHmmss")));
        const Recipient* recipient = m_book.recipient(v.allowNum);
        // An allowNum the accounts lack gives agency "".
        const QString agency = recipient ? m_plan.agencyOf(*recipient, v.service) : QString();
        // A later entry for the same login and recipient replaces an earlier one in m_open, while
        // both stay in the returned list.
        m_open.insert(v.loginId + u'/' + v.allowNum, Visit{start, v.service, QString(), agency});
        placed << ProvidedVisit{v.loginId, v.allowNum, QString(), v.service, agency, start, QDateTime(), 0};
    }
    return placed;
}

QString VisitBook::openVisitStart(const QString& loginId, const QString& allowNum) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_open.constFind(loginId + u'/' + allowNum);
    // The start is formatted as kTimeFormat.
    return it == m_open.constEnd() ? QString() : it->start.toString(kTimeFormat);
}

std::optional<ProvidedVisit> VisitBook::takeEndedVisit(const QString& loginId, const QString& allowNum,
                                                       const QString& beaconId)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_ended.constFind(loginId + u'/' + allowNum);
    // The beacon must be the one whose tag ended the visit; erasing the entry makes a second call
    // return nullopt.
    if (it == m_ended.constEnd() || it->beaconId != beaconId)
        return std::nullopt;
    ProvidedVisit visit = *it;
    m_ended.erase(it);
    return visit;
}

QString VisitBook::allowNumOf(const QString& id) const
{
    // Beacons are searched before tags, and a marked beacon is skipped, so its ID can still match
    // a tag UID.
    for (const VisitPlan::Beacon& b : m_plan.beacons) {
        if (b.id == id && b.mark.isEmpty())
            return b.allowNum;
    }
    for (const VisitPlan::Tag& t : m_plan.tags) {
        if (t.uid == id)
            return t.allowNum;
    }
    return QString();
}

const VisitPlan::RecipientServices* VisitBook::servicesOf(const QString& allowNum) const
{
    for (const VisitPlan::RecipientServices& s : m_plan.services) {
        if (s.allowNum == allowNum)
            return &s;
    }
    return nullptr;
}

// The intersection keeps the section's order. Any service other than "001" and "002" uses the
// nurse list. The result is empty when the login or the recipient entry is unknown.
QStringList VisitBook::sharedAgencies(const QString& loginId, const QString& allowNum,
                                      const QString& service) const
{
    const UserAccount* user = m_book.user(loginId);
    const VisitPlan::RecipientServices* s = servicesOf(allowNum);
    if (!user || !s)
        return {};
    const QStringList& offered = service == QLatin1String("001")   ? s->care
                                 : service == QLatin1String("002") ? s->bath
                                                                   : s->nurse;
    QStringList shared;
    for (const QString& code : offered) {
        if (user->agencies.contains(code))
            shared << code;
    }
    return shared;
}

VisitReply VisitBook::lookup(const QStringList& fields)
{
    // Two fields: the UUID and the "|"-joined IDs; SkipEmptyParts drops the empty piece after the
    // trailing "|".
    if (fields.size() != 2)
        return badVisitData();
    if (fields.at(0) != m_plan.beaconUuid)
        return refusedVisit(QStringLiteral("B1"), QStringLiteral("등록되지 않은 비콘입니다."),
                            QStringLiteral("not the beacons' UUID"));
    const QStringList ids = fields.at(1).split(u'|', Qt::SkipEmptyParts);
    QStringList rows;
    // A requested ID with no entry gives no row; a repeated ID, or several entries with one ID,
    // gives a row each time.
    for (const QString& id : ids) {
        for (const VisitPlan::Beacon& b : m_plan.beacons) {
            if (b.id != id)
                continue;
            const Recipient* r = m_book.recipient(b.allowNum);
            // An unmarked beacon whose recipient the accounts lack gets an empty name, num and
            // birthday.
            const QString name = b.mark.isEmpty() ? (r ? r->name : QString()) : b.mark;
            rows << QStringList{b.id, b.allowNum, r ? r->num : QString(), r ? r->birthday : QString(), name}
                        .join(u'^');
        }
    }
    const QString list = rows.join(u'|');
    // A key that occurs nowhere in the rows, so removing "key^" leaves the rows intact.
    QString key;
    do {
        // m_keySeed is quint32, so the multiply-and-add wraps at 32 bits. The key is "BK" plus
        // eight upper-case hexadecimal digits (seed 0x1F gives "BK0000001F"). The seed persists
        // across replies, so each reply draws a new key, and the loop draws again while the rows
        // contain it.
        m_keySeed = m_keySeed * 1103515245u + 12345u;
        key = QStringLiteral("BK%1").arg(m_keySeed, 8, 16, QLatin1Char('0')).toUpper();
    } while (list.contains(key));
    return VisitReply{QString(), kVisitOk, QString(), key + u'^' + list,
                      QStringLiteral("%1 recipient row(s)").arg(rows.size())};
}

VisitReply VisitBook::tag(const QString& loginId, bool manager, const QStringList& fields,
                          const QDateTime& now)
{
    // The type ("05" beacon, "02" tag) is only validated; allowNumOf() searches both lists either
    // way.
    if (fields.size() != 2 || (fields.at(1) != QLatin1String("05") && fields.at(1) != QLatin1String("02")))
        return badVisitData();
    const QString id = fields.at(0);
    const QString allowNum = allowNumOf(id);
    const Recipient* recipient = m_book.recipient(allowNum);
    // Also reached by a marked beacon, or by an allowNum the accounts do not know.
    if (!recipient)
        return refusedVisit(QStringLiteral("B2"), QStringLiteral("수급자가 지정되지 않은 태그입니다."),
                            QStringLiteral("unknown beacon or tag"));
    const QString visitKey = loginId + u'/' + allowNum;
    const auto open = m_open.constFind(visitKey);
    if (open == m_open.constEnd()) {
        // Start record: id, name, type and now, then count, first code and first name for each of
        // the three services, then the 24-hour flag, two "N" fields and the recognition number (17
        // fields).
        QStringList record{id, recipient->name, fields.at(1), now.toString(kTimeFormat)};
        for (const QString& service : {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}) {
            const QStringList shared = sharedAgencies(loginId, allowNum, service);
            const Agency* first = shared.isEmpty() ? nullptr : m_book.agency(shared.first());
            record << QString::number(shared.size()) << (first ? first->code : QString())
                   << (first ? first->name : QString());
        }
        const VisitPlan::RecipientServices* s = servicesOf(allowNum);
        record << ((s && s->service24) ? QStringLiteral("Y") : QStringLiteral("N")) << QStringLiteral("N")
               << QStringLiteral("N") << recipient->recognitionNumber;
        return VisitReply{manager ? QStringLiteral("15") : QStringLiteral("11"), kVisitOk, QString(),
                          record.join(u'^'), QStringLiteral("a visit may start")};
    }
    const Visit visit = *open;
    // Compares dates, not elapsed time: a visit started at 23:50 and tagged at 00:10 the next day
    // counts as an earlier day's visit.
    if (visit.start.date() < now.date()) {
        QStringList record{id, recipient->name, visit.service, visit.start.toString(kTimeFormat), allowNum};
        // Five known fields and six empty ones, then "1" as the twelfth.
        while (record.size() < 11)
            record << QString();
        record << QStringLiteral("1");
        return VisitReply{QStringLiteral("31"), kVisitOk, QString(), record.join(u'^'),
                          QStringLiteral("a visit of an earlier day is open")};
    }
    // Whole minutes, truncated: 29 minutes 59 seconds counts as 29, which is below 30.
    const qint64 minutes = visit.start.secsTo(now) / 60;
    if (minutes < m_minimumMinutes.value_or(minimumMinutes(visit.service))) {
        // The visit stays open, so a later tag can still end it.
        return VisitReply{visit.service == QLatin1String("002") ? QStringLiteral("61") : QStringLiteral("41"),
                          kVisitOk, QString(), QString(),
                          QStringLiteral("the visit is shorter than its minimum (%1 min)").arg(minutes)};
    }
    // Moving the visit to m_ended keeps it for takeEndedVisit(); an untaken ended visit with the
    // same key is replaced.
    m_open.remove(visitKey);
    m_ended.insert(visitKey, ProvidedVisit{loginId, allowNum, id, visit.service, visit.agencyCode,
                                           visit.start, now, minutes});
    // End record, 11 fields: id, name, service, start, end, minutes and allowNum, then "3", "",
    // "Y", "N".
    const QStringList record{id,
                             recipient->name,
                             visit.service,
                             visit.start.toString(kTimeFormat),
                             now.toString(kTimeFormat),
                             QString::number(minutes),
                             allowNum,
                             QStringLiteral("3"),
                             QString(),
                             QStringLiteral("Y"),
                             QStringLiteral("N")};
    return VisitReply{QStringLiteral("91"), kVisitOk, QString(), record.join(u'^'),
                      QStringLiteral("the visit ends (%1 min)").arg(minutes)};
}

VisitReply VisitBook::agencies(const QString& loginId, const QStringList& fields)
{
    // Two fields: beacon or tag ID and service code.
    if (fields.size() != 2 || !isService(fields.at(1)))
        return badVisitData();
    QStringList rows;
    // An unknown ID gives no rows, still with "00"; a shared code missing from the accounts is
    // skipped.
    for (const QString& code : sharedAgencies(loginId, allowNumOf(fields.at(0)), fields.at(1))) {
        if (const Agency* a = m_book.agency(code))
            rows << QStringList{a->codeEnc, a->code, a->name}.join(u'^');
    }
    return VisitReply{QString(), kVisitOk, QString(), rows.join(u'|'),
                      QStringLiteral("%1 agency row(s)").arg(rows.size())};
}

VisitReply VisitBook::start(const QString& loginId, bool manager, const QStringList& fields)
{
    // The start record uses index 0 (beacon or tag), 2 (service), 3 (start), 4 (agency) and 9
    // (echoed in the reply).
    if (fields.size() != 11 || !isService(fields.at(2)))
        return badVisitData();
    const QString allowNum = allowNumOf(fields.at(0));
    if (allowNum.isEmpty())
        return refusedVisit(QStringLiteral("B2"), QStringLiteral("수급자가 지정되지 않은 태그입니다."),
                            QStringLiteral("unknown beacon or tag"));
    // The visit starts at the time the tag reply gave and the app sends back, not at this request.
    const QDateTime started = QDateTime::fromString(fields.at(3), kTimeFormat);
    // Both must hold: exactly fourteen characters and a valid date-time.
    if (fields.at(3).size() != kTimeFormat.size() || !started.isValid())
        return badVisitData();
    // The agency must be one the login and the recipient share for this service.
    if (!sharedAgencies(loginId, allowNum, fields.at(2)).contains(fields.at(4)))
        return refusedVisit(QStringLiteral("B3"), QStringLiteral("선택한 기관의 서비스가 아닙니다."),
                            QStringLiteral("agency not shared for the service"));
    // Replaces any visit already open for this login and recipient, without checking for one.
    m_open.insert(loginId + u'/' + allowNum, Visit{started, fields.at(2), fields.at(0), fields.at(4)});
    VisitReply reply{manager ? QStringLiteral("16") : QStringLiteral("12"), kVisitOk, QString(),
                     fields.at(0) + u'^' + fields.at(9),
                     QStringLiteral("%1 started").arg(serviceName(fields.at(2)))};
    // Lets the caller file the visit that just opened.
    reply.started =
        ProvidedVisit{loginId, allowNum, fields.at(0), fields.at(2), fields.at(4), started, QDateTime(), 0};
    return reply;
}

VisitReply VisitBook::close(const QString& loginId, const QStringList& fields)
{
    // The NotEndStart record's fifth field (index 4) is the allowNum; the extra fields are not
    // read.
    if (fields.size() < 5)
        return badVisitData();
    const QString visitKey = loginId + u'/' + fields.at(4);
    if (!m_open.contains(visitKey))
        return refusedVisit(QStringLiteral("B4"), QStringLiteral("종료할 서비스가 없습니다."),
                            QStringLiteral("no open visit"));
    // Removed without entering m_ended, so takeEndedVisit() never returns a closed visit.
    m_open.remove(visitKey);
    return VisitReply{QStringLiteral("32"), kVisitOk, QString(), QString(),
                      QStringLiteral("open visit closed")};
}

void VisitBook::setMinimumMinutes(std::optional<int> minutes)
{
    // Locked because tag() reads m_minimumMinutes under m_mutex.
    QMutexLocker lock(&m_mutex);
    m_minimumMinutes = minutes;
}

} // namespace hc::localservice
