#pragma once
// List classes: each turns one record list text (pieces separated by "|", see RecordText.h) into a
// plain list of records of one class, in the order of the text.
//
// `initWithString(text)` yields the records. When any piece fails to parse (fewer fields than the
// record class needs, for example an empty text or an empty piece after a trailing "|"), the whole
// result is an empty list, nothing of the pieces already parsed is kept, and the model log gets
// "Parsing Failed!!! : <text>" once with the whole input text. Since every piece holds at least one
// field and every record class needs at least two, an empty result always means a failed parse.
// The recipient lists mask field 3 (the birth date) in that log line.
#include "model/RecordText.h"
#include "model/ReplyRecords.h"

#include <QList>

namespace hc::model {

// Parses `text` as a list of `Record`; see above. `maskedField`, when not negative, is the field
// index hidden in the failure log line.
template <typename Record> QList<Record> parseRecordList(const QString& text, int maskedField = -1)
{
    const QStringList pieces = splitRecords(text);
    QList<Record> records;
    records.reserve(pieces.size());
    for (const QString& piece : pieces) {
        Record record;
        if (!record.initWithString(piece)) {
            logParsingFailed(maskedField < 0 ? text : maskFieldInRecords(text, maskedField));
            return {};
        }
        records.append(std::move(record));
    }
    return records;
}

inline constexpr int kBirthdayField = 3;

} // namespace hc::model

// Reply "86": the recipients to choose from.
class QVTReciver_List
{
public:
    using Record = QVTReciver;
    static QList<QVTReciver> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTReciver>(text, hc::model::kBirthdayField);
    }
};

// Reply "14" (the data after its leading field and "^"): the recipients found by a beacon.
class QVTReciver_List_Beacon
{
public:
    using Record = QVTReciver_Beacon;
    static QList<QVTReciver_Beacon> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTReciver_Beacon>(text, hc::model::kBirthdayField);
    }
};

// Reply "18": the care workers.
class QVTHelper_List
{
public:
    using Record = QVTHelper;
    static QList<QVTHelper> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTHelper>(text);
    }
};

// Replies "81" and "07": the care agencies.
class QVTAgency_List
{
public:
    using Record = QVTAgency;
    static QList<QVTAgency> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTAgency>(text);
    }
};

// Reply "71": the care worker's service plan.
class QVTSchedule_List
{
public:
    using Record = QVTSchedule;
    static QList<QVTSchedule> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTSchedule>(text);
    }
};

// Replies "72" and "78": the provided services.
class QVTOfferHistory_List
{
public:
    using Record = QVTOfferHistory;
    static QList<QVTOfferHistory> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTOfferHistory>(text);
    }
};

// Trainee days.
class QVTStudent_List
{
public:
    using Record = QVTStudent_DayInfo;
    static QList<QVTStudent_DayInfo> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTStudent_DayInfo>(text);
    }
};

// A service manager's plan.
class QVTManagerSchedule_List
{
public:
    using Record = QVTManagerSchedule;
    static QList<QVTManagerSchedule> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTManagerSchedule>(text);
    }
};

// A service manager's provided services; builds QVTOfferHistory records (not QVTManagerOfferHistory).
class QVTManagerOfferHistory_List
{
public:
    using Record = QVTOfferHistory;
    static QList<QVTOfferHistory> initWithString(const QString& text)
    {
        return hc::model::parseRecordList<QVTOfferHistory>(text);
    }
};
