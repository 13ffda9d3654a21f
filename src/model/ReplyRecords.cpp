/*
 * Parses one field record into each reply record class, following each class's index layout and
 * trim rules. The schedule and offer-history layouts are shared through two templates, so each
 * manager class reuses the parsing of its plain counterpart. Every parser first resets the record,
 * then checks the field count, then stores the fields and finally trims the names. Because the
 * reset comes first, a failed parse leaves an empty record even when the object held an earlier
 * parse.
 */
#include "model/ReplyRecords.h"

#include "model/RecordText.h"

using hc::model::splitFields;
using hc::model::trimBlanksAndTabs;

namespace {

// Fills a schedule-like record (QVTSchedule, QVTManagerSchedule) from its six fields.
template <typename Record> bool parseSchedule(Record& record, const QString& text)
{
    record = Record();
    const QStringList f = splitFields(text);
    // The bound is QVTSchedule's even when Record is QVTManagerSchedule; both counts are 6.
    if (f.size() < QVTSchedule::kFieldCount)
        return false;
    record.setStartTime(f.at(0));
    record.setEndTime(f.at(1));
    record.setReceiver_name(f.at(2));
    record.setReceiver_number(f.at(3));
    record.setServiceType(f.at(4));
    record.setAgencyName(f.at(5));
    // Trimming reads the stored value back and sets it again, so only the two name fields change.
    // The times, the number and the service code keep any blanks they had.
    record.setReceiver_name(trimBlanksAndTabs(record.receiver_name()));
    record.setAgencyName(trimBlanksAndTabs(record.agencyName()));
    return true;
}

// Fills an offer-history record (QVTOfferHistory, QVTManagerOfferHistory) from its eight fields.
template <typename Record> bool parseOfferHistory(Record& record, const QString& text)
{
    record = Record();
    const QStringList f = splitFields(text);
    // The bound of 8 keeps f.at(7) below in range: a text of seven fields fails here.
    if (f.size() < QVTOfferHistory::kFieldCount)
        return false;
    record.setReceiver_name(f.at(0));
    record.setReceiver_number(f.at(1));
    record.setStartTime(f.at(2));
    record.setEndTime(f.at(3));
    record.setOfferTime(f.at(4));
    record.setServiceType(f.at(5));
    record.setAgencyName(f.at(7));
    record.setReceiver_name(trimBlanksAndTabs(record.receiver_name()));
    record.setAgencyName(trimBlanksAndTabs(record.agencyName()));
    return true;
}

} // namespace

bool QVTReciver::initWithString(const QString& text)
{
    *this = QVTReciver();
    const QStringList f = splitFields(text);
    if (f.size() < kFieldCount)
        return false;
    m_allowNumEnc = f.at(0);
    m_allowNum = f.at(1);
    m_num = f.at(2);
    m_birthday = f.at(3);
    m_name = f.at(4);
    m_name = trimBlanksAndTabs(m_name);
    return true;
}

bool QVTReciver_Beacon::initWithString(const QString& text)
{
    *this = QVTReciver_Beacon();
    const QStringList f = splitFields(text);
    if (f.size() < kFieldCount)
        return false;
    // Field 0 fills beaconID instead of allowNumEnc. The inherited fields go through the base
    // class setters because the base members are private.
    m_beaconID = f.at(0);
    setAllowNum(f.at(1));
    setNum(f.at(2));
    setBirthday(f.at(3));
    setName(f.at(4));
    setName(trimBlanksAndTabs(name()));
    return true;
}

bool QVTHelper::initWithString(const QString& text)
{
    *this = QVTHelper();
    const QStringList f = splitFields(text);
    if (f.size() < kFieldCount)
        return false;
    m_code = f.at(0);
    m_name = f.at(1);
    m_name = trimBlanksAndTabs(m_name);
    return true;
}

bool QVTAgency::initWithString(const QString& text)
{
    *this = QVTAgency();
    const QStringList f = splitFields(text);
    if (f.size() < kFieldCount)
        return false;
    m_codeEnc = f.at(0);
    m_code = f.at(1);
    m_name = f.at(2);
    m_name = trimBlanksAndTabs(m_name);
    return true;
}

bool QVTSchedule::initWithString(const QString& text)
{
    return parseSchedule(*this, text);
}

bool QVTOfferHistory::initWithString(const QString& text)
{
    return parseOfferHistory(*this, text);
}

bool QVTStudent_DayInfo::initWithString(const QString& text)
{
    *this = QVTStudent_DayInfo();
    const QStringList f = splitFields(text);
    if (f.size() < kFieldCount)
        return false;
    // No field of a trainee day is trimmed; the four codes are stored exactly as they arrive.
    m_codeDay = f.at(0);
    m_codeType = f.at(1);
    m_codeAm = f.at(2);
    m_codePm = f.at(3);
    return true;
}

bool QVTManagerSchedule::initWithString(const QString& text)
{
    return parseSchedule(*this, text);
}

// QVTManagerOfferHistory derives from QVTManagerSchedule, yet the template fills its own offerTime
// and its inherited schedule fields by the offer-history layout.
bool QVTManagerOfferHistory::initWithString(const QString& text)
{
    return parseOfferHistory(*this, text);
}
