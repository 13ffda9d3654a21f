#pragma once
// The text form of a dictionary for the logs, Korean text shown as it is:
//   P + "{\n", then for each entry in the dictionary's own order P + "    " + key + " = " + value
//   + ";\n", then P + "}\n", where P is `indent` times four blanks.
// Keys and text values stand as they are (no quotes, no escapes). Nested dictionaries use this
// same form at the same indent level. Other values: numbers in C-locale digits, true/false as
// "1"/"0", lists as "(" + items joined with ", " + ")", bytes as "<" + lower-case hex + ">", an
// invalid or null value as "<null>".
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// A dictionary that keeps its entries in insertion order.
using QVTOrderedDictionary = QList<std::pair<QString, QVariant>>;
Q_DECLARE_METATYPE(QVTOrderedDictionary)

class QVTDictionaryDescription
{
public:
    QVTDictionaryDescription() = delete;

    static QString descriptionWithLocale(const QVTOrderedDictionary& dictionary, int indent = 0);
    // A QVariantMap's own order is its sorted key order.
    static QString descriptionWithLocale(const QVariantMap& dictionary, int indent = 0);
    // The text form of one value at the given indent level (dictionaries as above).
    static QString valueDescription(const QVariant& value, int indent = 0);
};
