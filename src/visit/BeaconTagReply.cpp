/*
 * Maps a decoded tag reply to the next step of the visit screen and checks whether a "31" record
 * has a readable field count. tagReplyStep tests, in order, the dictionary, the header text, the
 * NFC error, the response code, the NFC data rule and then the work code. isReadableNotEndStart
 * runs before the record parse for "31". Both functions are free and keep no state.
 */
#include "visit/BeaconTagReply.h"

#include "model/VisitRecords.h"

#include <QStringList>

namespace hc {

bool isReadableNotEndStart(const QString& data)
{
    // Fields are '^'-separated, so the count is carets plus one: "a^b^c^d^e" and "a^b^c^d^" both
    // give 5, and an empty text gives 1.
    const qsizetype fields = data.count(QLatin1Char('^')) + 1;
    return fields == QVTBeaconProcess_NotEndStart::kMandatoryFieldCount ||
           fields > QVTBeaconProcess_NotEndStart::kTwoHourRestrictionField;
}

TagStep tagReplyStep(TagVariant variant, const TagReplyInput& reply)
{
    // Without a dictionary only the error text matters; the variant is not consulted yet.
    if (!reply.hasDictionary)
        return reply.error ? TagStep::ErrorPopup : TagStep::Nothing;
    if (reply.headerText.isEmpty())
        return TagStep::Nothing;
    // Only the NFC variant turns an error text into a popup once a dictionary exists; the beacon
    // variant ignores it here.
    if (variant == TagVariant::Nfc && reply.error)
        return TagStep::ErrorPopup;
    if (reply.responseCode != QLatin1String("00"))
        return TagStep::Nothing;

    const QString& wc = reply.replyWorkCode;
    const bool readsRecord = wc == QLatin1String("11") || wc == QLatin1String("15") ||
                             wc == QLatin1String("91") || wc == QLatin1String("23") ||
                             wc == QLatin1String("31");
    // The beacon variant passes empty data on, so a beacon "11" with empty data still gives
    // StartCare.
    if (readsRecord && variant == TagVariant::Nfc && reply.data.isEmpty())
        return TagStep::Nothing;
    if (wc == QLatin1String("11"))
        return TagStep::StartCare;
    if (wc == QLatin1String("15"))
        return TagStep::StartManager;
    if (wc == QLatin1String("91") || wc == QLatin1String("23")) {
        QVTBeaconProcess_End record;
        // The record is parsed only as a check and then dropped.
        if (!record.initWithString(reply.data))
            return TagStep::Nothing;
        return wc == QLatin1String("91") ? TagStep::End : TagStep::Signature;
    }
    if (wc == QLatin1String("31")) {
        QVTBeaconProcess_NotEndStart record;
        // The field count is checked before parsing, so a record of the wrong length is never
        // parsed.
        if (!isReadableNotEndStart(reply.data) || !record.initWithString(reply.data))
            return TagStep::Nothing;
        return TagStep::NotEndStart;
    }
    if (wc == QLatin1String("41"))
        return TagStep::Minimum30;
    if (wc == QLatin1String("61"))
        return TagStep::Minimum40;
    return TagStep::Nothing;
}

} // namespace hc
