#pragma once
// The next step named by a tag reply ("10"), for the beacon and the NFC variant of the tag.
//
// Entry conditions (after the screen's common reply handling):
// - both variants: no reply dictionary and an error text: the error popup;
// - beacon: a dictionary whose header text is not empty and whose response code is "00"; the
//   data is taken as it is, also when empty;
// - NFC: a dictionary with a header text that is not empty (an empty one gets nothing more: the
//   common handling already showed the connection alert) and no error text (else the error popup
//   with that text), then response code "00";
// - both: the reply work codes that read a record ("11", "15", "91", "23", "31") need a data text
//   that is not empty in the NFC variant; "41" and "61" need none in either.
// Then by the reply work code, tested in the order 11, 15, 91, 23, 31, 41, 61; any other: nothing.
// A record the step cannot read ends nothing and starts nothing: "91" and "23" need an End record
// that parses, "31" a NotEndStart record of 5 fields or at least 12. "11" and "15" open the service
// start screen whatever the record (a record that does not parse enables no service there).
// Pure function, any thread.
#include <QString>

#include <optional>

namespace hc {

enum class TagVariant { Beacon, Nfc };

enum class TagStep {
    Nothing,
    ErrorPopup,   // "알림" with the error text
    StartCare,    // "11": service start, access type "H"
    StartManager, // "15": service start, access type "S"
    End,          // "91": end of visit (report screen, maybe after the scheduled-end question)
    Signature,    // "23": signature screen
    NotEndStart,  // "31": close the visit left open
    Minimum30,    // "41"
    Minimum40,    // "61"
};

struct TagReplyInput
{
    bool hasDictionary = false;
    QString headerText; // the decrypted header text ("" when missing)
    QString responseCode;
    QString replyWorkCode;
    QString data;
    std::optional<QString> error;
};

TagStep tagReplyStep(TagVariant variant, const TagReplyInput& reply);

// True when a "31" record has a readable length: 5 fields, or 12 and more.
bool isReadableNotEndStart(const QString& data);

} // namespace hc
