#pragma once
// Texts on the wire between the app and the stand-in: form bodies in, percent-encoded reply
// plain texts and HTML out.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace hc::localservice {

// An application/x-www-form-urlencoded body: split on "&", each pair at its first "=" (a pair
// without "=" has an empty value), "+" read as a blank, then percent-decoded. Keys keep their
// order; an empty body gives no pairs.
QList<QPair<QString, QByteArray>> parseForm(const QByteArray& body);
// The value of the first pair named key; empty when absent.
QByteArray formValue(const QList<QPair<QString, QByteArray>>& form, const QString& key);
bool formHas(const QList<QPair<QString, QByteArray>>& form, const QString& key);

// UTF-8 of text with every byte but the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~)
// written as %XX (upper-case hex). A blank becomes "%20", never "+".
QByteArray percentEncode(const QString& text);

// text with & < > " ' written as character references.
QString htmlEscape(const QString& text);

} // namespace hc::localservice
