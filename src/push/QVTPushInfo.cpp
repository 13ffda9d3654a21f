/*
 * Parses a push message's "^"-separated data record into QVTPushInfo's properties and maps the
 * two-digit user-type code to a user-type constant; trimBlanks strips only spaces and tabs from
 * the title and the agency name.
 */
#include "push/QVTPushInfo.h"

#include "model/QVTUserInfo.h"
#include "platform/Log.h"

#include <QStringList>

namespace hc {

namespace {
// Blanks and tabs off both ends; line breaks stay.
QString trimBlanks(const QString& text)
{
    // Example: " \tA B\n " becomes "A B\n": the trailing blank is cut, and the line break then
    // stops the scan.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
} // namespace

int QVTPushInfo::userTypeFromCode(const QString& code)
{
    // Codes must match exactly: "1" or " 01" gives QVTUserType_None.
    if (code == QLatin1String("01"))
        return QVTUserType_Helper;
    if (code == QLatin1String("02"))
        return QVTUserType_Receiver;
    if (code == QLatin1String("03"))
        return QVTUserType_AgencyManager;
    if (code == QLatin1String("04"))
        return QVTUserType_ServiceManager;
    return QVTUserType_None;
}

void QVTPushInfo::initWithString(const QString& text)
{
    if (!text.contains(QLatin1Char('^')))
        return;
    const QStringList fields = text.split(QLatin1Char('^'));
    // A trailing "^" still adds an empty field, so "a^b^" counts 3 fields and fails this check.
    if (fields.size() < kFieldCount) {
        // The parse stops at the first missing field: the user type is read before field 12.
        if (fields.size() > 11)
            notice_usertype = userTypeFromCode(fields.at(11));
        // These twelve become empty texts; push_id and server_type keep their values.
        for (QString* property : {&program_id, &push_title, &move_url, &reciver_allownumEnc,
                                  &reciver_allownum, &reciver_num, &reciver_birthday, &agency_codeEnc,
                                  &agency_code, &agency_name, &helper_service_start_time, &beaconNumber})
            *property = QString(QLatin1String(""));
        qCInfo(lcPush).noquote() << QStringLiteral("Parsing Failed!!! : (%1 fields)").arg(fields.size());
        return;
    }
    program_id = fields.at(0);
    push_title = trimBlanks(fields.at(1));
    move_url = fields.at(2);
    reciver_allownumEnc = fields.at(3);
    reciver_allownum = fields.at(4);
    reciver_num = fields.at(5);
    reciver_birthday = fields.at(6);
    agency_codeEnc = fields.at(7);
    agency_code = fields.at(8);
    agency_name = trimBlanks(fields.at(9));
    helper_service_start_time = fields.at(10);
    notice_usertype = userTypeFromCode(fields.at(11));
    beaconNumber = fields.at(12);
}

} // namespace hc
