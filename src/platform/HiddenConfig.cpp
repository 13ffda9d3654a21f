/*
 * Builds HiddenConfig values from a compiled-in table of encoded defaults, from JSON overrides or
 * from a trusted file, and writes overrides back to such a file. Every value passes through
 * setValue, which decodes and checks it before storing both the encoded and the decoded text, so a
 * HiddenConfig never holds an undecodable or blank value. The configuration in use sits in a
 * process-lifetime slot as a shared pointer to an immutable object. current() fills it lazily from
 * the defaults, install() swaps it and resetToDefaults() empties it, while readers keep whatever
 * snapshot they already took.
 */
#include "platform/HiddenConfig.h"

#include "platform/HiddenString.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/TrustedFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace hc {
namespace {

// One row of the defaults table: the key, its JSON member name and its encoded default.
struct Entry
{
    HiddenKey key;
    const char* name;
    const char* encodedDefault;
};

// Encoded with encodeHiddenString; the plain value follows each line.
constexpr Entry kEntries[] = {
    {HiddenKey::HostK, "hostK", "yQJ7IaPdyC3t"},                             // 127.0.0.1
    {HiddenKey::HostS, "hostS", "yQJ7IaPdyC3t"},                             // 127.0.0.1
    {HiddenKey::HostL, "hostL", "yQJ7IaPdyC3t"},                             // 127.0.0.1
    {HiddenKey::FallbackHost, "fallbackHost", "yQJ7IaPdyC3t"},               // 127.0.0.1
    {HiddenKey::Port, "port", "UaPMyH{{"},                                   // 6002
    {HiddenKey::ApiPath, "apiPath", "4zKfI7ghF1w{"},                         // api/work
    {HiddenKey::SessionPath, "sessionPath", "4zKfI7UmF7Uf0v3{"},             // api/session
    {HiddenKey::NoticePagePath, "noticePagePath", "I7KY2vNh01ZoGOUm"},       // /page/notice
    {HiddenKey::TermsPagePath, "termsPagePath", "I7KY2vNhg-n_0zy{"},         // /page/terms
    {HiddenKey::TermsLinkText, "termsLinkText", "I7KY2vNhg-n_0zUe2ziYGOM{"}, // /page/termsDetail
    {HiddenKey::NoticeListPagePath, "noticeListPagePath",
     "I7KY2vNh01ZoGOUmQ-mSgEZw0vgf0umursNtBVKY2vnD0SomyH{{"}, // /page/noticeList?loginId=%1&pageNo=%2
    {HiddenKey::NoticeLinkPath, "noticeLinkPath", "I7KY2vNh01ZoGOUmi-no4Omw"}, // /page/noticeDetail
    {HiddenKey::SchedulePagePath, "schedulePagePath",
     "I7KY2vNhF1naGzKf2OWoNvUl2Oib0-N{"}, // /page/recipientSchedule
    {HiddenKey::AgencyManagerPagePath, "agencyManagerPagePath",
     "I7KY2vNh0Okf0pZY2vnd47u{"}, // /page/main/agency
    {HiddenKey::RecipientPagePath, "recipientPagePath",
     "I7KY2vNh0Okf0pZ_2OUfF-mm0V9{"}, // /page/main/recipient
    {HiddenKey::ContractStatusLinkText, "contractStatusLinkText",
     "I7KY2vNh4vZdg8BY47iQg-kogzy{"}, // /page/contractStatus
    {HiddenKey::TagApplicationLinkText, "tagApplicationLinkText",
     "I7KY2vNhg-kV9zKM0-ma4zif0vWQg-kogzy{"}, // /page/tagApplicationStatus
    {HiddenKey::EvaluationDateLinkText, "evaluationDateLinkText",
     "I7KY2vNh2z2Y08nYg-mh0uiYg-N{"},                              // /page/evaluationDate
    {HiddenKey::PlanPagePath, "planPagePath", "I7KY2vNhF-tY0H{{"}, // /page/plan
    {HiddenKey::ReceivedServicesPagePath, "receivedServicesPagePath",
     "I7KY2vNhF1na2Omv2OiQ2zBvGOUmFM{{"}, // /page/receivedServices
    {HiddenKey::CareRecordPagePath, "careRecordPagePath", "I7KY2vNh4vk_2nBm4vZ_2P{{"}, // /page/careRecord
    {HiddenKey::PortOffset, "portOffset", "yP{{"},                                     // 0
};
// Together with the order check below, this lets kEntries be indexed directly by a HiddenKey's
// value.
static_assert(std::size(kEntries) == std::size_t(kHiddenKeyCount), "one entry per hidden key");

// Evaluated at compile time: kEntries[i].key must equal i, which keyName's direct indexing relies
// on.
constexpr bool entriesInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (std::size_t(kEntries[i].key) != i)
            return false;
    }
    return true;
}
static_assert(entriesInKeyOrder(), "entries follow the order of HiddenKey");

// The installed configuration and its lock; a null pointer means the defaults are still to be
// used.
struct Current
{
    QMutex mutex;
    std::shared_ptr<const HiddenConfig> config;
};

Current& currentSlot()
{
    static Current* c = new Current; // never released: read until the very end of the process
    return *c;
}

} // namespace

QString HiddenConfig::keyName(HiddenKey key)
{
    // Indexes by the key's value, which matches the table only because the order check above
    // holds.
    return QString::fromLatin1(kEntries[std::size_t(key)].name);
}

std::optional<QString> HiddenConfig::setValue(HiddenConfig& config, HiddenKey key, const QString& encoded)
{
    // Decoding is checked before anything is stored, so an error leaves config untouched.
    const std::optional<QString> decoded = decodeHiddenString(encoded);
    if (!decoded)
        return QStringLiteral("hidden value \"%1\" does not decode").arg(keyName(key));
    // Text made only of whitespace counts as empty, so a host or path is never blank.
    if (decoded->trimmed().isEmpty())
        return QStringLiteral("hidden value \"%1\" decodes to an empty text").arg(keyName(key));
    if (key == HiddenKey::PortOffset) {
        // Only one to five ASCII digits pass, so signs, spaces and long numbers are turned away
        // before toInt. For example, "00042" gives 42, while "-1" or "123456" gives -1 and fails.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const int offset = digits.match(*decoded).hasMatch() ? decoded->toInt() : -1;
        if (offset < 0 || offset > kMaxPortOffset)
            return QStringLiteral("hidden value \"%1\" is not a whole number from 0 to %2")
                .arg(keyName(key))
                .arg(kMaxPortOffset);
        // The offset is parsed once here so that portOffset() needs no decoding.
        config.m_portOffset = offset;
    }
    config.m_encoded[std::size_t(key)] = encoded;
    config.m_decoded[std::size_t(key)] = *decoded;
    return std::nullopt;
}

const HiddenConfig& HiddenConfig::defaults()
{
    // Built once, on first use, through thread-safe static initialisation; a table entry that
    // fails its checks aborts the process.
    static const HiddenConfig built = [] {
        HiddenConfig config;
        for (const Entry& entry : kEntries) {
            if (const auto error = setValue(config, entry.key, QString::fromLatin1(entry.encodedDefault)))
                qFatal("built-in %s", qPrintable(*error)); // a broken build, not a user error
        }
        return config;
    }();
    return built;
}

HiddenConfig::LoadResult HiddenConfig::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return {std::nullopt,
                QStringLiteral("hidden values: not a JSON object (%1)").arg(parseError.errorString())};
    // Starts from a copy of the defaults so that members absent from the JSON keep their default
    // values.
    HiddenConfig config = defaults();
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const Entry* found = nullptr;
        for (const Entry& entry : kEntries) {
            if (it.key() == QLatin1String(entry.name))
                found = &entry;
        }
        // An unknown name fails the whole load rather than being skipped, so a misspelt member is
        // reported.
        if (!found)
            return {std::nullopt, QStringLiteral("hidden values: unknown name \"%1\"").arg(it.key())};
        if (!it.value().isString())
            return {std::nullopt, QStringLiteral("hidden value \"%1\" is not a text").arg(it.key())};
        // The first bad member ends the load; config is local, so nothing is partly applied.
        if (const auto error = setValue(config, found->key, it.value().toString()))
            return {std::nullopt, *error};
    }
    return {std::move(config), {}};
}

namespace {

// Why the hidden values file could not be read, naming it.
QString readFailure(const QString& path, const TrustedFileRead& file)
{
    // Untrusted files get their wording from untrustedFileText; other failures quote the read
    // error.
    if (file.untrusted)
        return QStringLiteral("hidden values: ") + untrustedFileText(path, file.error);
    return QStringLiteral("hidden values: cannot read %1: %2").arg(path, file.error);
}

} // namespace

HiddenConfig::LoadResult HiddenConfig::fromFile(const QString& path)
{
    const TrustedFileRead file = readTrustedFile(path);
    if (!file.content)
        return {std::nullopt, readFailure(path, file)};
    LoadResult result = fromJson(*file.content);
    // Only a failed load gets the path appended, e.g. an unknown-name error followed by the file
    // path in parentheses.
    if (!result.config)
        result.error = QStringLiteral("%1 (%2)").arg(result.error, path);
    return result;
}

namespace {

// Puts the members into the hidden values file at path, encoded; a member whose value is empty is
// taken out. A missing file is made unless every member is taken out.
QString storeMembers(const QString& path, const QList<std::pair<QString, QString>>& values)
{
    QJsonObject members;
    const TrustedFileRead file = readTrustedFile(path);
    // An existing file must be readable and hold a JSON object; its other members are kept as they
    // are.
    if (!file.missing) {
        if (!file.content)
            return readFailure(path, file);
        const QJsonDocument doc = QJsonDocument::fromJson(*file.content);
        if (!doc.isObject())
            return QStringLiteral("hidden values: %1 is not a JSON object").arg(path);
        members = doc.object();
    } else if (std::all_of(values.begin(), values.end(), [](const auto& v) { return v.second.isEmpty(); })) {
        return {};
    }
    for (const auto& [name, value] : values) {
        // An empty value means the default applies, so the member is removed rather than written
        // empty, which fromJson would reject.
        if (value.isEmpty())
            members.remove(name);
        else
            members.insert(name, encodeHiddenString(value));
    }
    QString error;
    // The whole object is written out again, replacing the file atomically.
    if (!writePrivateFileAtomically(path, QJsonDocument(members).toJson(), &error))
        return QStringLiteral("hidden values: cannot write %1: %2").arg(path, error);
    return {};
}

} // namespace

QString HiddenConfig::storePortOffset(const QString& path, int offset)
{
    if (offset < 0 || offset > kMaxPortOffset)
        return QStringLiteral("the port offset must be a whole number from 0 to %1").arg(kMaxPortOffset);
    // Offset 0 becomes an empty value and removes the member; 250 becomes the text "250", which
    // storeMembers then encodes.
    return storeMembers(
        path, {{keyName(HiddenKey::PortOffset), offset == 0 ? QString() : QString::number(offset)}});
}

QString HiddenConfig::storeServerHost(const QString& path, const QString& host)
{
    if (host.isEmpty())
        return QStringLiteral("the server host must not be empty");
    QList<std::pair<QString, QString>> values;
    for (const HiddenKey key :
         {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost})
        values.append({keyName(key), host == defaults().value(key) ? QString() : host});
    return storeMembers(path, values);
}

std::shared_ptr<const HiddenConfig> HiddenConfig::current()
{
    Current& c = currentSlot();
    QMutexLocker lock(&c.mutex);
    // Lazily wraps a copy of the defaults; after resetToDefaults the next call makes a fresh copy.
    if (!c.config)
        c.config = std::make_shared<const HiddenConfig>(defaults());
    return c.config;
}

void HiddenConfig::install(HiddenConfig config)
{
    // The shared pointer is made before the lock is taken, so the locked part is only a pointer
    // swap; snapshots taken earlier stay valid for their holders.
    auto next = std::make_shared<const HiddenConfig>(std::move(config));
    Current& c = currentSlot();
    QMutexLocker lock(&c.mutex);
    c.config = std::move(next);
}

void HiddenConfig::resetToDefaults()
{
    Current& c = currentSlot();
    QMutexLocker lock(&c.mutex);
    // Clearing the slot rather than storing the defaults lets current() rebuild them on demand.
    c.config.reset();
}

} // namespace hc
