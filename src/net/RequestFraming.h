#pragma once
// The request side of the service protocol, as plain functions: the request object, the form
// bodies, the escaping of their fields, the push read check URL and the log form of a body.
//
// ApiRequestBody:  "H=<h>&D=<d>&S=<s>&F1=<f1>&F2=<f2>&F3=<f3>" (UTF-8; every part is ASCII)
// WebRequestBody:  "H=<h>&D=<d>&S=<s>"
// H and the API's D are encrypted field texts (see escapeEncryptedField); the web page's D is the
// data escaped by escapeWebData; S is the session id as stored; F1-F3 are the caller's file
// texts unchanged. Every function here is pure and thread-safe.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace hc {

inline constexpr std::chrono::milliseconds kRequestTimeout{30000};
// The overall deadline of a request when the setting names none.
inline constexpr std::chrono::milliseconds kDefaultRequestDeadline{60000};
inline const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded; charset=UTF8");

// The request every HTTP caller sends (by POST): the given URL, the form Content-Type above, always
// loaded from the network (no cache), no cookies loaded or stored, and the transfer timeout (the
// request fails when no data moves for that long).
QNetworkRequest makeRequestWithURL(const QString& url, std::chrono::milliseconds timeout = kRequestTimeout);

// The overall deadline named by the setting's text (whole seconds, blanks around allowed):
// kDefaultRequestDeadline when it is absent, not a number, below 1 or above 86400 (a day).
std::chrono::milliseconds requestDeadlineFromSetting(const std::optional<QString>& seconds);

// An envelope frame text made safe for a form value: "+" becomes "%2B", " " becomes "%20".
QString escapeEncryptedField(const QString& frameText);

// A web page's data: the UTF-8 bytes percent-escaped except the unreserved characters
// (A-Z a-z 0-9 "-" "." "_" "~"), so that "&", "=", "#", "%", "+" and " " never split the form.
QString escapeWebData(const QString& data);

QByteArray apiRequestBody(const QString& encryptedHeader, const QString& encryptedData,
                          const QString& sessionID, const std::optional<QStringList>& files);
QByteArray webRequestBody(const QString& encryptedHeader, const QString& escapedData,
                          const QString& sessionID);

// The form body for the log: each field's name with the length of its value instead of the value,
// e.g. "H=(125)&D=(0)&S=(16)&F1=(0)&F2=(0)&F3=(0)". The values carry key material (type-3 frames
// hold the session key in clear) and file data.
QString bodyFieldLengths(const QByteArray& body);

// Work codes whose data carries a PIN, a certification number or a birth date: their plain data
// is never logged.
bool isSecretDataWorkCode(const QString& workCode);

// The plain data of a request (API or web page) for the log: maskSecret() of it for the work
// codes of isSecretDataWorkCode(); for "91" the data with the remark (field 33 of a record of 59 or
// more fields) replaced by its length; else the data as it is.
QString requestDataForLog(const QString& workCode, const QString& data);

// A plain request header ("^"-separated fields, see QVTAppInfo::headerInfo) for the log: field 5,
// the login ID, through maskLoginID(); the other fields as they are. A text of fewer than five
// fields is returned unchanged.
QString requestHeaderForLog(const QString& header);

// The push read check URL: "http://<host>:<port>/pis2/push/api/checkPushMessage?pushId=<id>"
// with the port "9700" for the server type "IPNS" and "9800" otherwise (each moved by the hidden
// value "portOffset"), and the push id
// percent-escaped except the unreserved characters. An empty host gives "" (no URL).
QString pushCheckURL(const QString& host, const QString& serverType, const QString& pushId);

} // namespace hc
