#pragma once
// The reply side of the service protocol, as plain functions without the network: decrypting a
// reply field, building the reply dictionary of a work-code reply, and reading a session set-up
// reply. Pure and thread-safe.
//
// Reply dictionary of a work-code reply: the keys "H" (decrypted), "D" (decrypted), "F1", "F2" in
// this order; a value that is absent ends the dictionary, so the keys after it are absent too.
// "H" and "D" are absent only when their plain text is not valid UTF-8 or holds a malformed percent
// escape; "F1" and "F2" are absent when the reply lacks them.
#include "model/QVTDictionaryDescription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hc {

// The strict UTF-8 reading of bytes (a byte-order mark is kept): std::nullopt for any invalid
// sequence, including encoded surrogates and overlong forms.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);

// Percent-decoding of a text, RFC 3986 style ("+" stays "+"): each "%" must be followed by two hex
// digits, and the decoded bytes must be valid UTF-8; otherwise std::nullopt.
std::optional<QString> removePercentEncoding(const QString& text);

struct DecryptedField
{
    int code = 0;                // 0, or the envelope's failure code (-201: no session or no frame)
    std::optional<QString> text; // code 0: the plain text, or nullopt (not UTF-8, bad escape);
                                 // code != 0: "" (a failed field reads as an empty text)
};

// Decrypts one encrypted field under a session string (nullopt when none is stored): an empty
// field gives ""; otherwise the envelope's plain bytes read as UTF-8, then percent-decoded.
DecryptedField decryptField(const std::optional<QByteArray>& session, const QString& encrypted);

using FieldDecryptor = std::function<std::optional<QString>(const QString& encrypted)>;

struct ApiReply
{
    QVTOrderedDictionary dictionary;
    std::optional<QString> error; // the JSON parser's error text when the body is not JSON
};

// Builds the reply dictionary of a work-code reply body (a JSON object with string values "H",
// "D", "F1", "F2"). "H" then "D" go through decrypt (called exactly once each, also when the
// dictionary ends before them); a missing or non-text "H" or "D" is decrypted as "". A body that is
// not JSON gives {"H": "", "D": ""} and the parser's error text; a JSON value that is not an object
// gives the same without an error text. "F1" and "F2" are passed on as they are.
ApiReply buildApiReply(const QByteArray& body, const FieldDecryptor& decrypt);

// The fields of a session set-up reply body: its UTF-8 text split on "^". A body that is not
// valid UTF-8 gives no fields.
QStringList setupReplyFields(const QByteArray& body);

// A reply body for the log: a JSON object shows each member's name with its length instead of its
// value (reply frames may hold key material); any other body is shown by its length and first
// bytes only (bodyHeadForLog).
QString replyBodyForLog(const QByteArray& body);

} // namespace hc
