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
#include "localservice/AccountBook.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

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
    // accounts.
    void addProvided(const AccountBook& book, const ProvidedVisit& visit);
    void clear();

    // For the web pages: the rows of one recipient (matched on its recognition number and name) from `from`
    // to `to`, or of one agency on a day, whoever's they are, in the order of their days and start times; of
    // rows with the same day, start and recipient only the first added is given.
    QList<HistoryRow> recipientPlans(const Recipient& recipient, const QDate& from, const QDate& to) const;
    QList<HistoryRow> recipientOffers(const Recipient& recipient, const QDate& from, const QDate& to) const;
    QList<HistoryRow> agencyPlans(const Agency& agency, const QDate& day) const;
    QList<HistoryRow> agencyOffers(const Agency& agency, const QDate& day) const;

    // The fixture's days around `today`: plans from today to the end of the next month, provided
    // services from the first of the previous month to today, as a week of visits repeats: every
    // recipient with a contract agency gets home care ("001", 3 hours) on weekdays and, by its place
    // in the fixture, a bath ("002", 60 minutes) once or twice a week or nursing ("003", 40 minutes)
    // once a week; never two visits of a recipient or of a worker at once, never two baths a day.
    // Each visit goes to one care worker of the recipient's agency (or, with none, to one of its
    // users). The visits of earlier days took place as planned; of today's, each worker's first is
    // still going on (no end, no minutes), the later ones are only planned. Rows carry the
    // recipient's recognition number.
    void seed(const AccountBook& book, const QDate& today);

private:
    using Row = HistoryRow;
    struct SeededVisit;
    static QList<SeededVisit> seededDay(const AccountBook& book, const QDate& day);

    template <class Keep>
    QList<HistoryRow> distinctRows(const QList<Row>& rows, bool offers, Keep keep) const;

    mutable QMutex m_mutex;
    QList<Row> m_schedules;
    QList<Row> m_offers;
};

} // namespace hc::localservice
