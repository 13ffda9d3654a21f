#pragma once
// The stand-in's visits: which recipients the fixture's beacons and NFC tags belong to, and a
// scripted visit state per login and recipient that answers the tagging work codes.
//
// Work codes (request header field 4 names the login ID, field 3 the user type, "04" being the
// service manager; the login must be bound to the request's session, "L9" otherwise):
//   "14" beacon lookup   D = UUID^id1|id2|...|^; the UUID must be the fixture's ("B1" otherwise).
//                        Reply D = <key>^ followed by the rows beaconID^allowNum^num^birthday^name
//                        of every beacon entry with a listed ID (rows joined by "|"); a beacon
//                        marked "미계약" or "미등록" carries that mark as its name. The key is made
//                        anew per reply and never appears elsewhere in the reply followed by "^".
//   "10" tag             D = beaconID^05^ or UID^02^. The reply's work code is the next step:
//                        no open visit of the login for the recipient: "11" ("15" for a service
//                        manager) with the Start record; an open visit of an earlier day: "31"
//                        with the NotEndStart record (12 fields, two_hour_restriction "1");
//                        an open visit of today shorter than the service's minimum: "41" (home
//                        care and nursing, 30 minutes) or "61" (bath, 40 minutes) with an empty D;
//                        otherwise the visit ends: "91" with the End record (serviceEndNormalYn
//                        "Y"). An unknown beacon or tag: "B2".
//   "07" agencies        D = beaconID^svc^: the agencies the login and the recipient share for the
//                        service, rows codeEnc^code^name.
//   "18" care workers    D = beaconID^05^agencyCode^: the fixture's care workers, rows code^name.
//   "11", "15" start     the ServiceStartRecord; opens the visit at the start it carries (field 4,
//                        the time of the tag reply, "E2" when it is not yyyyMMddHHmmss); reply
//                        "12" / "16" with D = beaconID^reciveNumber.
// A visit the tag ended is kept until its end-of-visit record has been accepted
// (takeEndedVisit()), which files it among the login's provided services (HistoryBook).
//   "31" close           D = the tag reply's D (NotEndStart record); closes that visit; reply "32".
//   "17" beacon log      any data, only logged; reply "00".
// Times come from the caller (the stand-in's clock). Thread-safe.
#include "localservice/AccountBook.h"
#include "localservice/HistoryBook.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::localservice {

// The fixture's "visits" section.
struct VisitPlan
{
    struct Beacon
    {
        QString id;
        QString allowNum; // empty for a "미등록" beacon
        QString mark;     // "", "미계약" or "미등록"
    };
    struct Tag
    {
        QString uid; // upper-case hexadecimal
        QString allowNum;
    };
    struct RecipientServices
    {
        QString allowNum;
        QStringList care, bath, nurse; // agency codes per service
        bool service24 = false;
    };
    struct OpenVisit
    {
        QString loginId;
        QString allowNum;
        QString service; // "001", "002", "003"
        int daysAgo = 1;
        QString time; // HHmmss
    };
    struct Helper
    {
        QString code;
        QString name;
    };

    bool present = false;
    QString beaconUuid;
    QList<Beacon> beacons;
    QList<Tag> tags;
    QList<RecipientServices> services;
    QList<OpenVisit> openVisits;
    QList<Helper> helpers;

    // Checks the section; error names the first bad member ("visits.beacons[1].id").
    static std::optional<VisitPlan> fromJson(const QJsonObject& visits, const AccountBook& book,
                                             QString* error);

    // The agency that gives a recipient a service ("001", "002", "003"), as the plans, the provided
    // services and the pages show it: the first the section names for it ("" none: the recipient
    // does not get it); without a "visits" section, the recipient's contract agency.
    QString agencyOf(const Recipient& recipient, const QString& service) const;
};

struct VisitReply
{
    QString replyWorkCode; // empty: the request's
    QString responseCode;
    QString message;
    QString data;
    QString note; // for the request log
    // The visit a start ("11", "15") opened: login, recipient, beacon or tag, service, agency and
    // start (no end yet).
    std::optional<ProvidedVisit> started = std::nullopt;
};

class VisitBook
{
public:
    VisitBook(VisitPlan plan, AccountBook book);

    bool isActive() const { return m_plan.present; }
    static bool isVisitWorkCode(const QString& workCode);

    // The reply to a visit work code, or nullopt (not active, or not a visit work code). loginId
    // is the login bound to the request's session ("" when none).
    std::optional<VisitReply> answer(const QString& workCode, const QString& header, const QString& data,
                                     const QString& loginId, const QDateTime& now);

    // The visit of a login and recipient that a tag ended at the beacon or tag beaconId, taken out of
    // the book: nullopt when there is none (never ended here, or already taken).
    std::optional<ProvidedVisit> takeEndedVisit(const QString& loginId, const QString& allowNum,
                                                const QString& beaconId);

    // Places the fixture's visits left open ("openVisits") on the days before `today` now, rather
    // than before the day of the first answer, and gives them (no beacon, no end). Only once: later
    // calls, and calls after the first answer, give nothing.
    QList<ProvidedVisit> placeOpenVisits(const QDate& today);

    // For tests: the open visit's start ("yyyyMMddHHmmss") of a login and recipient, "" when none.
    QString openVisitStart(const QString& loginId, const QString& allowNum) const;

    // Replaces the services' minimum visit times (30 minutes, 40 for bath) by one number of
    // minutes for every service, so that a visit can be ended by hand soon after its start (the
    // stand-in's --visit-minutes). nullopt: the services' own minimums.
    void setMinimumMinutes(std::optional<int> minutes);

private:
    struct Visit
    {
        QDateTime start;
        QString service;
        QString beaconId;
        QString agencyCode;
    };
    VisitReply lookup(const QStringList& fields);
    VisitReply tag(const QString& loginId, bool manager, const QStringList& fields, const QDateTime& now);
    VisitReply agencies(const QString& loginId, const QStringList& fields);
    VisitReply start(const QString& loginId, bool manager, const QStringList& fields);
    VisitReply close(const QString& loginId, const QStringList& fields);
    QList<ProvidedVisit> placeOpenVisitsLocked(const QDate& today); // m_mutex held
    QString allowNumOf(const QString& id) const;                    // beacon ID or tag UID; "" when unknown
    const VisitPlan::RecipientServices* servicesOf(const QString& allowNum) const;
    QStringList sharedAgencies(const QString& loginId, const QString& allowNum, const QString& service) const;

    const VisitPlan m_plan;
    const AccountBook m_book;
    mutable QMutex m_mutex;
    QHash<QString, Visit> m_open;          // loginId + "/" + allowNum
    QHash<QString, ProvidedVisit> m_ended; // the same key: ended by a tag, record not yet accepted
    quint32 m_keySeed = 0x5A17;
    bool m_seeded = false;               // the fixture's open visits are placed at the first answer
    std::optional<int> m_minimumMinutes; // setMinimumMinutes()
};

} // namespace hc::localservice
