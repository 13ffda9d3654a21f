/*
 * Splits form-encoded request bodies into ordered key/value pairs and encodes reply texts as
 * percent-encoded bytes or as HTML. formValue and formHas scan the parsed list in order, so when a
 * key repeats, the first pair wins.
 */
#include "localservice/FormBody.h"

namespace hc::localservice {

QList<QPair<QString, QByteArray>> parseForm(const QByteArray& body)
{
    QList<QPair<QString, QByteArray>> pairs;
    if (body.isEmpty())
        return pairs;
    for (const QByteArray& piece : body.split('&')) {
        const qsizetype eq = piece.indexOf('=');
        QByteArray key = eq < 0 ? piece : piece.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        // '+' becomes a blank before percent-decoding, so an encoded "%2B" still decodes to a
        // literal plus.
        key.replace('+', ' ');
        value.replace('+', ' ');
        // Keys are decoded as UTF-8 text, but values stay raw bytes, so a value that is not valid
        // UTF-8 comes through unchanged.
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QByteArray::fromPercentEncoding(value)});
    }
    return pairs;
}

QByteArray formValue(const QList<QPair<QString, QByteArray>>& form, const QString& key)
{
    for (const auto& pair : form) {
        if (pair.first == key)
            return pair.second;
    }
    return QByteArray();
}

bool formHas(const QList<QPair<QString, QByteArray>>& form, const QString& key)
{
    for (const auto& pair : form) {
        if (pair.first == key)
            return true;
    }
    return false;
}

QByteArray percentEncode(const QString& text)
{
    // QByteArray::toPercentEncoding leaves exactly the unreserved characters alone.
    return text.toUtf8().toPercentEncoding();
}

QString htmlEscape(const QString& text)
{
    // toHtmlEscaped rewrites & < > " but leaves the apostrophe alone, so it is replaced here.
    return text.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

} // namespace hc::localservice
