/*
 * Parses the three tagging-reply records from one field text. Each initWithString first resets the
 * object to a default-constructed one and splits the text with splitFields. Only when the
 * mandatory fields are present does it fill every field, apply the defaults of the optional ones
 * and trim the names. The two helpers below supply empty date parts for a malformed timestamp and
 * fallbacks for fields past the end.
 */
#include "model/VisitRecords.h"

#include "model/RecordText.h"

using hc::model::logParsingFailed;
using hc::model::splitFields;
using hc::model::splitTimestamp;
using hc::model::trimBlanksAndTabs;

namespace {

// The date and time cut from `timestamp`, or two empty texts when it is not 14 characters long.
hc::model::TimestampParts timestampOrEmpty(const QString& timestamp)
{
    // A timestamp of any other length, such as a 13-character one, still lets the record parse;
    // only its date and time stay empty.
    return splitTimestamp(timestamp).value_or(hc::model::TimestampParts{});
}

// Field `index` when the record has it, else `fallback`.
QString optionalField(const QStringList& fields, int index, const QString& fallback)
{
    return index < fields.size() ? fields.at(index) : fallback;
}

const QString kNo = QStringLiteral("N");
const QString kYes = QStringLiteral("Y");

} // namespace

bool QVTBeaconProcess_Start::initWithString(const QString& text)
{
    *this = QVTBeaconProcess_Start();
    const QStringList f = splitFields(text);
    // Exactly 13 fields is a success; then fields 13 to 15 read "N" and field 16 reads the empty
    // text.
    if (f.size() < kMandatoryFieldCount) {
        // Reading stops at the first missing field; of what was read only the raw start time stays.
        if (f.size() > 3)
            m_startStr = f.at(3);
        logParsingFailed(text);
        return false;
    }

    m_beaconID = f.at(0);
    m_reciverName = f.at(1);
    m_tagType = f.at(2);
    m_startStr = f.at(3);
    const auto start = timestampOrEmpty(m_startStr);
    m_startDate = start.date;
    m_startTime = start.time;

    m_care_Agency_Cnt = f.at(4);
    m_care_Agency_Code = f.at(5);
    m_care_Agency_Name = f.at(6);
    m_bath_Agency_Cnt = f.at(7);
    m_bath_Agency_Code = f.at(8);
    m_bath_Agency_Name = f.at(9);
    m_nurse_Agency_Cnt = f.at(10);
    m_nurse_Agency_Code = f.at(11);
    m_nurse_Agency_Name = f.at(12);

    m_service24Yn = optionalField(f, 13, kNo);
    m_serviceDupliteYn = optionalField(f, 14, kNo);
    m_bathserviceDupliteYn = optionalField(f, 15, kNo);
    m_reciveNumber = optionalField(f, 16, QString());

    // Trimming comes last and only on success, so a failed parse leaves no trimmed name; the
    // beacon id, codes and counts are kept as sent.
    m_reciverName = trimBlanksAndTabs(m_reciverName);
    m_care_Agency_Name = trimBlanksAndTabs(m_care_Agency_Name);
    m_bath_Agency_Name = trimBlanksAndTabs(m_bath_Agency_Name);
    m_nurse_Agency_Name = trimBlanksAndTabs(m_nurse_Agency_Name);
    return true;
}

bool QVTBeaconProcess_End::initWithString(const QString& text)
{
    *this = QVTBeaconProcess_End();
    const QStringList f = splitFields(text);
    if (f.size() < kMandatoryFieldCount) {
        // The dates and times cut before reading stopped keep their values; every read field is
        // cleared and the record names no service.
        if (f.size() > 3) {
            const auto start = timestampOrEmpty(f.at(3));
            m_time_start_Date = start.date;
            m_time_start_Time = start.time;
        }
        if (f.size() > 4) {
            const auto end = timestampOrEmpty(f.at(4));
            m_time_end_Date = end.date;
            m_time_end_Time = end.time;
        }
        // Set only on failure; a successful parse with an unknown code keeps the reset value 0
        // instead.
        m_serviceType = QVTServiceType_None;
        logParsingFailed(text);
        return false;
    }

    m_beaconID = f.at(0);
    m_reciverName = f.at(1);
    if (const auto type = hc::model::serviceTypeFromCode(f.at(2)))
        m_serviceType = *type;

    m_time_start_Str = f.at(3);
    const auto start = timestampOrEmpty(m_time_start_Str);
    m_time_start_Date = start.date;
    m_time_start_Time = start.time;
    m_time_end_Str = f.at(4);
    const auto end = timestampOrEmpty(m_time_end_Str);
    m_time_end_Date = end.date;
    m_time_end_Time = end.time;

    m_time_total = hc::model::leadingIntegerText(f.at(5));
    m_allowNum = f.at(6);
    m_qualification_grade = f.at(7);
    // KeepEmptyParts gives an empty field one element, the empty text, and "A||B" three elements,
    // so the list is never empty after success.
    m_carNumList = f.at(8).split(u'|', Qt::KeepEmptyParts);

    // With only the nine mandatory fields the end counts as normal, and the scheduled end date and
    // time stay empty.
    if (f.size() < 10) {
        m_serviceEndNormalYn = kYes;
    } else {
        m_serviceEndNormalYn = f.at(9);
        const auto scheduled = splitTimestamp(m_serviceEndNormalYn);
        // Any value that is neither "Y" nor 14 characters, "N" for instance, also gets the
        // placeholder scheduled end, while serviceEndNormalYn keeps the value as sent.
        if (m_serviceEndNormalYn == kYes || !scheduled) {
            m_time_normal_Date = QStringLiteral("1950.01.01");
            m_time_normal_Time = QStringLiteral("13:30:50");
        } else {
            m_time_normal_Date = scheduled->date;
            m_time_normal_Time = scheduled->time;
        }
    }
    m_recognitionCheckYn = optionalField(f, 10, kNo);

    m_reciverName = trimBlanksAndTabs(m_reciverName);
    return true;
}

bool QVTBeaconProcess_NotEndStart::initWithString(const QString& text)
{
    *this = QVTBeaconProcess_NotEndStart();
    const QStringList f = splitFields(text);
    // Derived before the count check, so these survive a failed parse while the reset clears the
    // read fields.
    if (f.size() > 2)
        m_serviceTypeDesc = hc::model::serviceDescriptionFromCode(f.at(2));
    if (f.size() > 3) {
        const auto start = timestampOrEmpty(f.at(3));
        m_time_start_Date = start.date;
        m_time_start_Time = start.time;
    }
    if (f.size() < kMandatoryFieldCount) {
        // The derived description, date and time keep their values; the read fields are cleared.
        logParsingFailed(text);
        return false;
    }

    m_beaconID = f.at(0);
    m_reciverName = f.at(1);
    m_serviceTypeStr = f.at(2);
    m_time_start_Str = f.at(3);
    m_allowNum = f.at(4);

    // Field 11 exists only from 12 fields up; a record of 5 to 11 fields is still a success with
    // "N".
    if (f.size() > kTwoHourRestrictionField) {
        const QString& restriction = f.at(kTwoHourRestrictionField);
        m_two_hour_restriction = (restriction.isEmpty() || restriction == u"0") ? kNo : kYes;
    } else {
        m_two_hour_restriction = kNo;
    }

    m_reciverName = trimBlanksAndTabs(m_reciverName);
    return true;
}
