#pragma once
// The stand-in's service plans and provided services, per login, and its answers to
//   "71"  a day's plan of the login bound to the request's session: D "yyyyMMdd^page^".
//         Reply D: QVTSchedule records (6 fields) of that page.
//   "72"  a day's provided services of that login: D "yyyyMMdd^page^". Reply D: QVTOfferHistory
//         records (8 fields) of that page.
//   "78"  a day's provided services of one agency: D "yyyyMMdd^page^agency code^"; only for an
//         agency the login manages (its "81" list).
// A day's rows are answered in the order of their start times (rows starting at the same time in
// the order they were added). Pages hold kPageSize rows; a page after which more rows exist ends
// with a "더보기" row (the
// record's receiver_name is "더보기", its other fields blank). A page the day does not have, or a
// day without rows, answers "00" with an empty D. A request without a login answers "L9"; a bad
// date or page, or another agency, answers "99" with a message (never a crash). Only the login's
// own rows (or its agencies' rows) are ever answered. Thread-safe.
//
// A provided service of the seeded days shows by the stand-in's clock (setClock()): not before its
// planned start, going on (no end, no minutes) until its planned end, then ended with its minutes.
// It does not show at all when its care worker or its recipient has a visit tagged here
// (addVisitStart()) at the same time: the tagged visit takes its place.
#include "localservice/AccountBook.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hc::localservice {

// A visit this stand-in has seen from its start to its accepted end-of-visit record.
struct ProvidedVisit
{
    QString loginId;
    QString allowNum;
    QString beaconId; // or the NFC tag's identifier
    QString service;  // "001", "002", "003"
    QString agencyCode;
    QDateTime start; // the start the app sent with "11" / "15"
    QDateTime end;   // the tag that ended it
    qint64 minutes = 0;
};

// One plan row (the 6 QVTSchedule fields: start HHmm, end HHmm, recipient name and number,
// service code, agency name) or provided-service row (the 8 QVTOfferHistory fields: recipient name
// and number, start and end yyyyMMddHHmmss, minutes, service code, " ", agency name) of a login.
struct HistoryRow
{
    QString loginId;
    QString agencyCode; // provided services only
    QDate day;
    QStringList fields;
};

// The agency that gives a recipient a service ("001", "002", "003"), "" when the recipient does not
// get that service.
using ServiceAgencyOf = std::function<QString(const Recipient& recipient, const QString& service)>;

struct HistoryAnswer
{
    QString responseCode;
    QString message;
    QString data;
    QString note; // for the request log: no names
};

class HistoryBook
{
public:
    static constexpr int kPageSize = 5;
    static inline const QString kMoreName = QStringLiteral("더보기");

    static bool isHistoryWorkCode(const QString& workCode);

    // loginId: the login bound to the request's session ("" when none); agencies: the codes the
    // login manages. nullopt for another work code.
    std::optional<HistoryAnswer> answer(const QString& workCode, const QString& data, const QString& loginId,
                                        const QStringList& agencies) const;

    // One plan row (the 6 QVTSchedule fields) of a login on a day.
    void addSchedule(const QString& loginId, const QDate& day, const QStringList& fields);
    // One provided-service row (the 8 QVTOfferHistory fields) of a login, done for an agency.
    void addOffer(const QString& loginId, const QString& agencyCode, const QDate& day,
                  const QStringList& fields);
    // A provided-service row of a visit ended here, filed on its start day under its login and
    // agency: the recipient's name and recognition number and the agency's name come from the
    // accounts. It ends the visit addVisitStart() gave with the same login, recipient and start.
    void addProvided(const AccountBook& book, const ProvidedVisit& visit);
    // A visit of a login and a recipient tagged here (or left open by the fixture), open from
    // `start`: until addProvided() ends it, it lasts to the end of its day.
    void addVisitStart(const QString& loginId, const QString& allowNum, const QDateTime& start);
    void clear();

    // The clock by which seeded visits take place (default: the current local time).
    void setClock(std::function<QDateTime()> clock);

    // For the web pages: the rows of one recipient (matched on its recognition number and name) from `from`
    // to `to`, or of one agency on a day, whoever's they are, in the order of their days and start times; of
    // rows with the same day, start and recipient only the first added is given.
    QList<HistoryRow> recipientPlans(const Recipient& recipient, const QDate& from, const QDate& to) const;
    QList<HistoryRow> recipientOffers(const Recipient& recipient, const QDate& from, const QDate& to) const;
    QList<HistoryRow> agencyPlans(const Agency& agency, const QDate& day) const;
    QList<HistoryRow> agencyOffers(const Agency& agency, const QDate& day) const;

    // The fixture's days around `today`, as a week of visits repeats: plans from today to the end
    // of the next month, provided services from the first of the previous month on, each shown by
    // the clock (above). Every recipient with a contract agency gets home care ("001", 3 hours) on
    // weekdays and, by its place in the fixture, a bath ("002", 60 minutes) once or twice a week or
    // nursing ("003", 40 minutes) once a week, each service from the one agency agencyOf names
    // (none: the contract agency gives every service; "": the recipient does not get it); never
    // two visits of a recipient or of a worker at once, never two baths a day. Each visit goes to
    // one care worker of that agency (or, with none, to one of its users). Rows carry the
    // recipient's recognition number.
    void seed(const AccountBook& book, const QDate& today, const ServiceAgencyOf& agencyOf = {});

private:
    using Row = HistoryRow;
    // A provided-service row; a seeded one with its recipient and its planned time.
    struct Offer
    {
        HistoryRow row;
        QString allowNum;
        QDateTime plannedStart; // invalid: not seeded, shown as it is
        QDateTime plannedEnd;
    };
    struct TaggedVisit
    {
        QString loginId;
        QString allowNum;
        QDateTime start;
        QDateTime end; // invalid while open
    };
    struct SeededVisit;
    static QList<SeededVisit> seededDay(const AccountBook& book, const QDate& day,
                                        const ServiceAgencyOf& agencyOf);

    QDateTime now() const;
    // The provided services as they show at `now` (m_mutex held).
    QList<Row> shownOffers(const QDateTime& now) const;
    template <class Keep>
    QList<HistoryRow> distinctRows(const QList<Row>& rows, bool offers, Keep keep) const;

    mutable QMutex m_mutex;
    QList<Row> m_schedules;
    QList<Offer> m_offers;
    QList<TaggedVisit> m_tagged;
    std::function<QDateTime()> m_clock;
};

} // namespace hc::localservice
