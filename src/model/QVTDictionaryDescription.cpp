/*
 * Turns dictionaries and single values into the log text laid out in the header. The public entry
 * points start at depth 0 and call describe, which picks a form by the value's type. Dictionaries
 * go through describeEntries, which calls describe again for each value with the depth raised by
 * one, so nested dictionaries and lists recurse through the same pair of functions. A QVariantMap
 * or QVariantHash is first turned into an ordered entry list by entriesOf.
 */
#include "model/QVTDictionaryDescription.h"

#include <QMetaType>

namespace {

QString indentText(int indent)
{
    // The level is clamped to 0-64 before each level becomes four blanks, so a negative indent
    // gives no prefix and the longest prefix is 256 blanks.
    return QString(qBound(0, indent, 64) * 4, QLatin1Char(' '));
}

// Nesting deeper than this prints "..." instead of recursing further.
constexpr int kMaxDepth = 32;

QString describe(const QVariant& value, int indent, int depth);

QString describeEntries(const QVTOrderedDictionary& entries, int indent, int depth)
{
    const QString prefix = indentText(indent);
    QString text = prefix + QLatin1String("{\n");
    // A nested dictionary keeps the same indent and ends in "}\n", so its ";" lands on a line of
    // its own; {a = 1} at indent 0 gives "{\n    a = 1;\n}\n".
    for (const auto& [key, value] : entries)
        text += prefix + QLatin1String("    ") + key + QLatin1String(" = ") +
                describe(value, indent, depth + 1) + QLatin1String(";\n");
    text += prefix + QLatin1String("}\n");
    return text;
}

QVTOrderedDictionary entriesOf(const QVariantMap& map)
{
    QVTOrderedDictionary entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

QString describe(const QVariant& value, int indent, int depth)
{
    if (depth > kMaxDepth)
        return QStringLiteral("...");
    // This check comes before the switch because the ordered list is a registered user type that
    // none of the cases below names.
    if (value.metaType() == QMetaType::fromType<QVTOrderedDictionary>())
        return describeEntries(value.value<QVTOrderedDictionary>(), indent, depth);
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QStringLiteral("<null>");
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QLatin1Char('<') + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('>');
    case QMetaType::QVariantMap:
        return describeEntries(entriesOf(value.toMap()), indent, depth);
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        // The hash is copied into a map so that its entries print in sorted key order rather than
        // in the hash's own order.
        QVariantMap sorted;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            sorted.insert(it.key(), it.value());
        return describeEntries(entriesOf(sorted), indent, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList items;
        for (const QVariant& item : value.toList())
            items.append(describe(item, indent, depth + 1));
        return QLatin1Char('(') + items.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    default:
        if (value.isNull())
            return QStringLiteral("<null>");
        return value.toString();
    }
}

} // namespace

QString QVTDictionaryDescription::descriptionWithLocale(const QVTOrderedDictionary& dictionary, int indent)
{
    return describeEntries(dictionary, indent, 0);
}

QString QVTDictionaryDescription::descriptionWithLocale(const QVariantMap& dictionary, int indent)
{
    return describeEntries(entriesOf(dictionary), indent, 0);
}

QString QVTDictionaryDescription::valueDescription(const QVariant& value, int indent)
{
    return describe(value, indent, 0);
}
