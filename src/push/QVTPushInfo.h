#pragma once
// One push message as the app routes it: read from the "^"-separated data text of a message fetched
// from the push server, or filled field by field from a remote notification's dictionary.
//
// Every property is a text, none (null) in a new record, except notice_usertype (0).
//
// initWithString(text), the fetched message's data record, fields in this order:
//   0 program_id, 1 push_title (trimmed), 2 move_url, 3 reciver_allownumEnc, 4 reciver_allownum,
//   5 reciver_num, 6 reciver_birthday, 7 agency_codeEnc, 8 agency_code, 9 agency_name (trimmed),
//   10 helper_service_start_time, 11 the user type (userTypeFromCode), 12 beaconNumber;
//   fields past 12 are ignored. A text without "^" leaves the record as it was. A text of fewer
//   than 13 fields empties the twelve texts of the record; notice_usertype then holds field 11 when
//   there was one and is left as it was otherwise; the failure is logged with the field count
//   (the text itself carries a recipient's number and birthday, so it is not logged).
//   push_id and server_type are never touched. Trimmed: blanks and tabs at both ends, line
//   breaks stay.
#include <QString>

namespace hc {

class QVTPushInfo
{
public:
    static constexpr int kFieldCount = 13;

    // The user type of a message's user-type field: "01" 500000, "02" 500001, "03" 500002,
    // "04" 500003, anything else 500004.
    static int userTypeFromCode(const QString& code);

    void initWithString(const QString& text);

    QString program_id;
    QString push_title;
    QString move_url;
    QString reciver_allownumEnc;
    QString reciver_allownum;
    QString reciver_num;
    QString reciver_birthday;
    QString agency_codeEnc;
    QString agency_code;
    QString agency_name;
    QString helper_service_start_time;
    int notice_usertype = 0;
    QString beaconNumber;
    QString push_id;
    QString server_type;
};

} // namespace hc
