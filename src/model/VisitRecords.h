#pragma once
// The visit records of a tagging reply: the reply's data text is one field record (fields split on
// "^", every "^" counts; see RecordText.h). A "|" inside a field is part of that field.
//
// Timestamps are 14 characters "yyyyMMddHHmmss"; when a timestamp text has exactly 14 characters
// (code points, digits or not) its date "yyyy.MM.dd" and time "HH:mm:ss" are cut from it by position.
//
// `initWithString(text)` replaces the record's content and never fails towards its caller: a text
// with fewer fields than the mandatory ones leaves the record in the failure state described on each
// class, writes "Parsing Failed!!! : <text>" to the model log, and returns false (which callers may
// ignore). Defaults for optional fields and the trimming of names apply only on success. Text
// properties never set hold the empty text.
#include "model/RecordProperty.h"
#include "model/ServiceType.h"

#include <QMetaType>
#include <QStringList>

#include <optional>

// Reply "11" or "15": a service may be started.
// Fields: 0 beaconID, 1 reciverName (trimmed), 2 tagType, 3 startStr (timestamp), 4-6 care agency
// count, code, name (trimmed), 7-9 the same for bath, 10-12 for nursing; mandatory up to 12.
// Optional: 13 service24Yn, 14 serviceDupliteYn, 15 bathserviceDupliteYn (each "N" when absent),
// 16 reciveNumber ("" when absent).
// Failure (fewer than 13 fields): every property is "" except `startStr`, which keeps field 3 when
// the record had it; the optional four stay empty, without their "N" defaults; nothing is trimmed.
class QVTBeaconProcess_Start
{
public:
    static constexpr int kMandatoryFieldCount = 13;
    static QString dictionaryKey() { return QStringLiteral("QVTBeaconProcess_Start"); }

    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(beaconID, setBeaconID)
    HC_TEXT_PROPERTY(reciverName, setReciverName)
    HC_TEXT_PROPERTY(tagType, setTagType)
    HC_TEXT_PROPERTY(startStr, setStartStr)
    HC_TEXT_PROPERTY(startDate, setStartDate)
    HC_TEXT_PROPERTY(startTime, setStartTime)
    HC_TEXT_PROPERTY(care_Agency_Cnt, setCare_Agency_Cnt)
    HC_TEXT_PROPERTY(care_Agency_Code, setCare_Agency_Code)
    HC_TEXT_PROPERTY(care_Agency_Name, setCare_Agency_Name)
    HC_TEXT_PROPERTY(bath_Agency_Cnt, setBath_Agency_Cnt)
    HC_TEXT_PROPERTY(bath_Agency_Code, setBath_Agency_Code)
    HC_TEXT_PROPERTY(bath_Agency_Name, setBath_Agency_Name)
    HC_TEXT_PROPERTY(nurse_Agency_Cnt, setNurse_Agency_Cnt)
    HC_TEXT_PROPERTY(nurse_Agency_Code, setNurse_Agency_Code)
    HC_TEXT_PROPERTY(nurse_Agency_Name, setNurse_Agency_Name)
    HC_TEXT_PROPERTY(service24Yn, setService24Yn)
    HC_TEXT_PROPERTY(serviceDupliteYn, setServiceDupliteYn)
    HC_TEXT_PROPERTY(bathserviceDupliteYn, setBathserviceDupliteYn)
    HC_TEXT_PROPERTY(reciveNumber, setReciveNumber)
};

// Reply "91" or "23": the visit ends.
// Fields: 0 beaconID, 1 reciverName (trimmed), 2 service code -> `serviceType` (400001-400003 for
// "001"-"003"; any other code leaves 0), 3 time_start_Str, 4 time_end_Str (timestamps), 5 time_total
// (leading integer, see leadingIntegerText), 6 allowNum, 7 qualification_grade, 8 carNumList (the field
// split on "|", empty parts kept); mandatory up to 8.
// Optional: 9 serviceEndNormalYn ("Y" when absent, then no scheduled end); when present, a value "Y"
// or one that is not 14 characters gives the scheduled end "1950.01.01" "13:30:50", a 14-character
// value gives its own date and time. 10 recognitionCheckYn ("N" when absent).
// Failure (fewer than 9 fields): beaconID, reciverName, time_start_Str, time_end_Str, time_total,
// allowNum and qualification_grade are "", `serviceType` is QVTServiceType_None, `carNumList` is
// absent; start and end dates and times already cut keep their values; serviceEndNormalYn,
// recognitionCheckYn and the scheduled end stay empty.
class QVTBeaconProcess_End
{
public:
    static constexpr int kMandatoryFieldCount = 9;
    static QString dictionaryKey() { return QStringLiteral("QVTBeaconProcess_End"); }

    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(beaconID, setBeaconID)
    HC_TEXT_PROPERTY(reciverName, setReciverName)

    // 0 until parsed; QVTServiceType_Care/_Bath/_Nurse, 0 for an unknown code, QVTServiceType_None
    // after a failed parse.
    int serviceType() const { return m_serviceType; }
    void setServiceType(int serviceType) { m_serviceType = serviceType; }

    HC_TEXT_PROPERTY(time_start_Str, setTime_start_Str)
    HC_TEXT_PROPERTY(time_start_Date, setTime_start_Date)
    HC_TEXT_PROPERTY(time_start_Time, setTime_start_Time)
    HC_TEXT_PROPERTY(time_end_Str, setTime_end_Str)
    HC_TEXT_PROPERTY(time_end_Date, setTime_end_Date)
    HC_TEXT_PROPERTY(time_end_Time, setTime_end_Time)
    HC_TEXT_PROPERTY(time_total, setTime_total)
    HC_TEXT_PROPERTY(allowNum, setAllowNum)
    HC_TEXT_PROPERTY(qualification_grade, setQualification_grade)

    // Absent until parsed and after a failed parse; at least one element otherwise.
    const std::optional<QStringList>& carNumList() const { return m_carNumList; }
    void setCarNumList(const std::optional<QStringList>& list) { m_carNumList = list; }

    HC_TEXT_PROPERTY(serviceEndNormalYn, setServiceEndNormalYn)
    HC_TEXT_PROPERTY(time_normal_Date, setTime_normal_Date)
    HC_TEXT_PROPERTY(time_normal_Time, setTime_normal_Time)
    HC_TEXT_PROPERTY(recognitionCheckYn, setRecognitionCheckYn)

private:
    int m_serviceType = 0;
    std::optional<QStringList> m_carNumList;
};

// Reply "31": an earlier visit of this worker is still open.
// Fields: 0 beaconID, 1 reciverName (trimmed), 2 serviceTypeStr (-> serviceTypeDesc "방문요양",
// "방문목욕", "방문간호" or ""), 3 time_start_Str (timestamp), 4 allowNum; mandatory up to 4.
// `two_hour_restriction` reads field 11 only when the record has at least 12 fields ("" or "0" gives
// "N", any other text "Y"); a record of 5 to 11 fields gets "N" and keeps its other fields.
// Failure (fewer than 5 fields): beaconID, reciverName, serviceTypeStr, time_start_Str and allowNum
// are ""; serviceTypeDesc and the start date and time keep what was derived; two_hour_restriction
// stays empty.
class QVTBeaconProcess_NotEndStart
{
public:
    static constexpr int kMandatoryFieldCount = 5;
    static constexpr int kTwoHourRestrictionField = 11;

    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(beaconID, setBeaconID)
    HC_TEXT_PROPERTY(reciverName, setReciverName)
    HC_TEXT_PROPERTY(serviceTypeStr, setServiceTypeStr)
    HC_TEXT_PROPERTY(serviceTypeDesc, setServiceTypeDesc)
    HC_TEXT_PROPERTY(time_start_Str, setTime_start_Str)
    HC_TEXT_PROPERTY(time_start_Date, setTime_start_Date)
    HC_TEXT_PROPERTY(time_start_Time, setTime_start_Time)
    HC_TEXT_PROPERTY(allowNum, setAllowNum)
    HC_TEXT_PROPERTY(two_hour_restriction, setTwo_hour_restriction)
};

// The records travel in the screens' parameter dictionaries (QVariantMap).
Q_DECLARE_METATYPE(QVTBeaconProcess_Start)
Q_DECLARE_METATYPE(QVTBeaconProcess_End)
Q_DECLARE_METATYPE(QVTBeaconProcess_NotEndStart)
