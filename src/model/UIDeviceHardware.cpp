/*
 * Maps hardware model identifiers to model names through a fixed table built once on first use; an
 * identifier without a row passes through unchanged. The no-argument platformString feeds the
 * identifier from the platform's device facts into the same lookup.
 */
#include "model/UIDeviceHardware.h"

#include "platform/Platform.h"

#include <QHash>

namespace hc::UIDeviceHardware {
namespace {

const QHash<QString, QString>& modelNames()
{
    // A function-local static built by an immediately called lambda: C++ runs this initialization
    // once, even when several threads call at the same time, and later calls only read the
    // finished hash.
    static const QHash<QString, QString> table = [] {
        // One row per identifier (an initializer_list per row would not outlive this statement).
        static constexpr std::pair<const char*, const char*> rows[] = {
            {"iPhone4,1", "iPhone 4S"},     {"iPhone5,1", "iPhone 5"},      {"iPhone5,2", "iPhone 5"},
            {"iPhone5,3", "iPhone 5C"},     {"iPhone5,4", "iPhone 5C"},     {"iPhone6,1", "iPhone 5S"},
            {"iPhone6,2", "iPhone 5S"},     {"iPhone6,3", "iPhone 5S"},     {"iPhone7,1", "iPhone 6 Plus"},
            {"iPhone7,2", "iPhone 6"},      {"iPhone8,1", "iPhone 6S"},     {"iPhone8,2", "iPhone 6S Plus"},
            {"iPhone8,4", "iPhone SE"},     {"iPhone9,1", "iPhone 7"},      {"iPhone9,3", "iPhone 7"},
            {"iPhone9,2", "iPhone 7 Plus"}, {"iPhone9,4", "iPhone 7 Plus"}, {"iPod1,1", "iPod Touch 1G"},
            {"iPod2,1", "iPod Touch 2G"},   {"iPod3,1", "iPod Touch 3G"},   {"iPod4,1", "iPod Touch 4G"},
            {"iPod5,1", "iPod Touch 5G"},   {"iPod7,1", "iPod Touch 6G"},   {"iPad1,1", "iPad 1"},
            {"iPad2,1", "iPad 2"},          {"iPad2,2", "iPad 2"},          {"iPad2,3", "iPad 2"},
            {"iPad2,4", "iPad 2"},          {"iPad2,5", "iPad mini"},       {"iPad2,6", "iPad mini"},
            {"iPad2,7", "iPad mini"},       {"iPad3,1", "iPad 3"},          {"iPad3,2", "iPad 3"},
            {"iPad3,3", "iPad 3"},          {"iPad3,4", "New iPad"},        {"iPad3,5", "New iPad"},
            {"iPad3,6", "New iPad"},        {"iPad4,1", "iPad Air"},        {"iPad4,2", "iPad Air"},
            {"iPad4,3", "iPad Air"},        {"iPad4,4", "iPad Mini 2"},     {"iPad4,5", "iPad Mini 2"},
            {"iPad4,6", "iPad Mini 2"},     {"iPad4,7", "iPad Mini 3"},     {"iPad4,8", "iPad Mini 3"},
            {"iPad4,9", "iPad Mini 3"},     {"iPad5,1", "iPad Mini 4"},     {"iPad5,2", "iPad Mini 4"},
            {"iPad5,3", "iPad AIR 2"},      {"iPad5,4", "iPad AIR 2"},      {"iPad6,3", "iPad PRO 12.9"},
            {"iPad6,4", "iPad PRO 12.9"},   {"iPad6,7", "iPad PRO 9.7"},    {"iPad6,8", "iPad PRO 9.7"},
            {"i386", "Simulator"},          {"x86_64", "Simulator"},
        };
        QHash<QString, QString> names;
        // Several identifiers share one name (four rows give "iPad 2"); a repeated identifier
        // would keep only its last row, since QHash::insert replaces.
        for (const auto& [identifier, name] : rows)
            names.insert(QString::fromLatin1(identifier), QString::fromLatin1(name));
        return names;
    }();
    return table;
}

} // namespace

QString platform()
{
    return Platform::device()->facts().hardwareModel;
}

QString platformString(const QString& identifier)
{
    // The identifier is its own default, so an unknown or empty identifier comes back as given
    // rather than as an empty text.
    return modelNames().value(identifier, identifier);
}

QString platformString()
{
    // Reads the identifier anew on each call; only the name table is cached.
    return platformString(platform());
}

} // namespace hc::UIDeviceHardware
