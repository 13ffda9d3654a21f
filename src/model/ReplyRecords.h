#pragma once
// Records of the reply data lists: plain value classes, every field a text, empty until parsed.
//
// Each record class reads fixed field indexes of one field record (see RecordText.h) and declares
// `kFieldCount`, the number of fields it needs (its highest index + 1); fields past it are ignored.
// `initWithString(text)` replaces the record's content: on success every read field is stored, then
// the fields marked trimmed lose their blanks and tabs at both ends, and the result is true. A text
// with fewer than `kFieldCount` fields is malformed: the record is left empty and the result is false
// (a record is never read out of range). Records log nothing themselves; the list that parses them
// logs a failed list once (RecordLists.h).
#include "model/RecordProperty.h"

// A care recipient: 0 allowNumEnc, 1 allowNum, 2 num, 3 birthday (yyyyMMdd), 4 name (trimmed).
class QVTReciver
{
public:
    static constexpr int kFieldCount = 5;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(allowNumEnc, setAllowNumEnc)
    HC_TEXT_PROPERTY(allowNum, setAllowNum)
    HC_TEXT_PROPERTY(num, setNum)
    HC_TEXT_PROPERTY(birthday, setBirthday)
    HC_TEXT_PROPERTY(name, setName)
};

// A recipient found by a beacon: 0 beaconID, 1 allowNum, 2 num, 3 birthday, 4 name (trimmed).
// `allowNumEnc` stays empty. The server names a beacon without a contract "미계약" and one without a
// recipient "미등록".
class QVTReciver_Beacon : public QVTReciver
{
public:
    static constexpr int kFieldCount = 5;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(beaconID, setBeaconID)
};

// A care worker: 0 code, 1 name (trimmed).
class QVTHelper
{
public:
    static constexpr int kFieldCount = 2;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(code, setCode)
    HC_TEXT_PROPERTY(name, setName)
};

// A care agency: 0 codeEnc, 1 code, 2 name (trimmed).
class QVTAgency
{
public:
    static constexpr int kFieldCount = 3;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(codeEnc, setCodeEnc)
    HC_TEXT_PROPERTY(code, setCode)
    HC_TEXT_PROPERTY(name, setName)
};

// A service plan entry: 0 startTime, 1 endTime, 2 receiver_name (trimmed), 3 receiver_number,
// 4 serviceType ("001" home care, "002" home bath, "003" home nursing), 5 agencyName (trimmed).
class QVTSchedule
{
public:
    static constexpr int kFieldCount = 6;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(startTime, setStartTime)
    HC_TEXT_PROPERTY(endTime, setEndTime)
    HC_TEXT_PROPERTY(receiver_name, setReceiver_name)
    HC_TEXT_PROPERTY(receiver_number, setReceiver_number)
    HC_TEXT_PROPERTY(serviceType, setServiceType)
    HC_TEXT_PROPERTY(agencyName, setAgencyName)
};

// A provided service: 0 receiver_name (trimmed), 1 receiver_number, 2 startTime, 3 endTime,
// 4 offerTime (minutes), 5 serviceType, 7 agencyName (trimmed); field 6 is skipped but required.
class QVTOfferHistory : public QVTSchedule
{
public:
    static constexpr int kFieldCount = 8;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(offerTime, setOfferTime)
};

// A trainee day: 0 codeDay, 1 codeType, 2 codeAm, 3 codePm.
class QVTStudent_DayInfo
{
public:
    static constexpr int kFieldCount = 4;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(codeDay, setCodeDay)
    HC_TEXT_PROPERTY(codeType, setCodeType)
    HC_TEXT_PROPERTY(codeAm, setCodeAm)
    HC_TEXT_PROPERTY(codePm, setCodePm)
};

// A service manager's plan entry: the fields, indexes and trimming of QVTSchedule.
class QVTManagerSchedule : public QVTSchedule
{
public:
    static constexpr int kFieldCount = QVTSchedule::kFieldCount;
    bool initWithString(const QString& text);
};

// A service manager's provided service: the fields, indexes and trimming of QVTOfferHistory.
class QVTManagerOfferHistory : public QVTManagerSchedule
{
public:
    static constexpr int kFieldCount = QVTOfferHistory::kFieldCount;
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(offerTime, setOfferTime)
};
