#pragma once
// One message received from the push server (a message-list entry), as the push client hands it to
// the app and as the read check confirms it.
//
// A value class: a copy carries every property, `code` and `rowID` included. The app shares one
// received message between the delegate and a read check as a ReportDataPtr, so that the read
// check's `isRead` is seen by everyone holding it.
//
// Archiving: toArchive() gives a keyed map with the keys "ip", "msgID", "message", "port",
// "subMissionTime", "pushID", "outputIP", "userData", "outputPort", "replyType", "isRead" (`code`
// and `rowID` are not archived); fromArchive() sets the same properties from such a map, leaving
// a property whose key is absent or of another type at its default. archived() / fromArchived()
// wrap the map in a QDataStream byte form.
//
// The alert text (`message`) and the data record (`userData`) hold a recipient's number and birth
// date: never log them; log `msgID` and `pushID`.
#include "push/wire/PushFrames.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace hc::push {

class ReportData
{
public:
    QString ip;             // the server address of the list frame
    QString msgID;          // the message id as unsigned decimal text
    QByteArray message;     // the message TLV value (the alert text)
    QString subMissionTime; // the 14-byte submission time as received
    QString pushID;         // the 32-byte push id as received, padding included
    QString outputIP;       // the output address
    int outputPort = 0;
    QByteArray userData; // the user data TLV value (the push data record)
    int replyType = 0;   // 2 or 3: the message takes a read confirmation
    bool isRead = false; // set when a read confirmation succeeded
    int port = 0;        // archived and copied; the parser does not set it
    QString code;        // copied, not archived; the parser does not set it
    qint64 rowID = 0;    // copied, not archived; the parser does not set it

    // A record from one entry of a message list: `ip` from the frame, `msgID` as decimal text, the
    // time, push id and output address as their UTF-8 texts (bytes that are not valid UTF-8 give an
    // empty text), the other fields as they are.
    static ReportData fromEntry(const wire::MessageEntry& entry, const QString& ip);

    // True when the message takes a read confirmation (reply type 2 or 3).
    bool takesReadCheck() const { return replyType == 2 || replyType == 3; }

    // `message` / `userData` as text. An empty text when the bytes are absent; nullopt when they
    // are not valid in the encoding (UTF-8, or the Korean code page CP949).
    std::optional<QString> messageWithUTF8String() const;
    std::optional<QString> messageWithEUCKRString() const;
    std::optional<QString> dataWithUTF8String() const;
    std::optional<QString> dataWithEUCKRString() const;

    QVariantMap toArchive() const;
    static ReportData fromArchive(const QVariantMap& archive);
    QByteArray archived() const;
    // Nullopt when bytes are not an archive written by archived().
    static std::optional<ReportData> fromArchived(const QByteArray& bytes);

    friend bool operator==(const ReportData&, const ReportData&) = default;
};

using ReportDataPtr = std::shared_ptr<ReportData>;

} // namespace hc::push
