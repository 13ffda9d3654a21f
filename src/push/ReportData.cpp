/*
 * Builds ReportData records from parsed message-list entries, decodes their byte fields as UTF-8
 * or CP949 text, and converts records to and from a keyed map and a versioned QDataStream byte
 * form. fromEntry() copies each entry field and turns invalid UTF-8 text fields into empty strings
 * rather than failing. toArchive()/fromArchive() handle the map. archived()/fromArchived() put a
 * magic number and a format version in front of that map, so bytes with another header are refused
 * instead of misread.
 */
#include "push/ReportData.h"

#include <QDataStream>
#include <QIODevice>

namespace hc::push {
namespace {

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    // An empty field gives an empty string before any validation, so a message without alert text
    // still decodes; only non-empty invalid bytes give nullopt.
    if (bytes.isEmpty())
        return QString();
    if (!wire::isValidUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QString> cp949Text(const QByteArray& bytes)
{
    // The CP949 bytes are converted to UTF-8 first; a converter failure gives nullopt, otherwise
    // its UTF-8 result becomes the QString.
    const std::optional<std::string> utf8 =
        wire::cp949ToUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
}

// A field's bytes as text; bytes that are not valid UTF-8 give no text.
QString fieldText(const std::string& bytes)
{
    // Unlike utf8Text there is no nullopt here: invalid bytes collapse to an empty QString, so a
    // record is always built.
    if (!wire::isValidUtf8(bytes))
        return QString();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QByteArray fieldBytes(const std::string& bytes)
{
    // The explicit length keeps every byte, embedded zero bytes included.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Written ahead of the map by archived() and checked by fromArchived(); changing either constant
// makes every earlier archive unreadable.
constexpr quint32 kArchiveMagic = 0x52505444; // "RPTD"
constexpr quint16 kArchiveVersion = 1;

} // namespace

ReportData ReportData::fromEntry(const wire::MessageEntry& entry, const QString& ip)
{
    // port, code and rowID keep their defaults (0, empty, 0) because the entry supplies none of
    // them.
    ReportData r;
    r.ip = ip;
    // The numeric id becomes decimal text, e.g. id 1234 gives "1234".
    r.msgID = QString::number(entry.id);
    r.message = fieldBytes(entry.message.value);
    r.subMissionTime = fieldText(entry.submissionTime);
    r.pushID = fieldText(entry.pushId);
    r.outputIP = fieldText(entry.outputAddress.value);
    r.outputPort = entry.outputPort;
    r.userData = fieldBytes(entry.userData.value);
    r.replyType = entry.replyType;
    return r;
}

std::optional<QString> ReportData::messageWithUTF8String() const
{
    return utf8Text(message);
}

std::optional<QString> ReportData::messageWithEUCKRString() const
{
    return cp949Text(message);
}

std::optional<QString> ReportData::dataWithUTF8String() const
{
    return utf8Text(userData);
}

std::optional<QString> ReportData::dataWithEUCKRString() const
{
    return cp949Text(userData);
}

QVariantMap ReportData::toArchive() const
{
    return {
        {QStringLiteral("ip"), ip},
        {QStringLiteral("msgID"), msgID},
        {QStringLiteral("message"), message},
        {QStringLiteral("port"), port},
        {QStringLiteral("subMissionTime"), subMissionTime},
        {QStringLiteral("pushID"), pushID},
        {QStringLiteral("outputIP"), outputIP},
        {QStringLiteral("userData"), userData},
        {QStringLiteral("outputPort"), outputPort},
        {QStringLiteral("replyType"), replyType},
        {QStringLiteral("isRead"), isRead},
    };
}

ReportData ReportData::fromArchive(const QVariantMap& a)
{
    // Each reader checks the stored type exactly, so a value of another type reads as the default
    // instead of being converted.
    const auto text = [&a](const char* key) {
        const QVariant v = a.value(QLatin1String(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    const auto bytes = [&a](const char* key) {
        const QVariant v = a.value(QLatin1String(key));
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
    };
    const auto integer = [&a](const char* key) {
        const QVariant v = a.value(QLatin1String(key));
        // Only QMetaType::Int counts: a port stored as the qlonglong 8080 reads as 0.
        return v.typeId() == QMetaType::Int ? v.toInt() : 0;
    };
    ReportData r;
    r.ip = text("ip");
    r.msgID = text("msgID");
    r.message = bytes("message");
    r.port = integer("port");
    r.subMissionTime = text("subMissionTime");
    r.pushID = text("pushID");
    r.outputIP = text("outputIP");
    r.userData = bytes("userData");
    r.outputPort = integer("outputPort");
    r.replyType = integer("replyType");
    const QVariant read = a.value(QStringLiteral("isRead"));
    // True only when the key holds a Bool that is true; an absent key or a non-bool value gives
    // false.
    r.isRead = read.typeId() == QMetaType::Bool && read.toBool();
    return r;
}

QByteArray ReportData::archived() const
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // The stream version is pinned on both the writing and the reading side, so the byte form
    // stays the same whichever Qt version runs.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << kArchiveMagic << kArchiveVersion << toArchive();
    return out;
}

std::optional<ReportData> ReportData::fromArchived(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    QVariantMap map;
    // The header is read first, so a wrong magic or version is rejected before the map is parsed;
    // input too short for the header sets a bad stream status and is rejected the same way.
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != kArchiveMagic || version != kArchiveVersion)
        return std::nullopt;
    stream >> map;
    // A map that does not decode completely gives nullopt rather than a partial record.
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    return fromArchive(map);
}

} // namespace hc::push
