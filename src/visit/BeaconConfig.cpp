/*
 * Checks and builds the beacon UUID, AES key and base IV. load() reads each value from its store,
 * and an absent value falls back to the built-in test value. It passes all three to make(), which
 * checks them in UUID, key, IV order. make() returns either a filled configuration or an error
 * naming the first bad key. defaults() runs the same checks on the built-in values alone.
 */
#include "visit/BeaconConfig.h"

#include "platform/SecureStore.h"
#include "platform/SettingsStore.h"

namespace hc {
namespace {

// This project's own test values (random); real deployments store theirs under the keys above.
const QString kDefaultUuid = QStringLiteral("8B783FC8-942E-425C-A010-14A4C0E6C498");
const QString kDefaultKey = QStringLiteral("bDCowGY7h7ZBLpFq");
const QString kDefaultBaseIv = QStringLiteral("YMypVHd9TBuEEB1v");

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Exactly 16 plain-ASCII characters, so toLatin1() later gives exactly 16 bytes, the AES-128 key
// and IV length the cipher code passes to OpenSSL.
bool isSixteenLettersOrDigits(const QString& text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(), isAsciiLetterOrDigit);
}

bool isUuidText(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        // Hyphens must sit at 8, 13, 18 and 23 (the 8-4-4-4-12 grouping); every other position
        // must be a hex digit of either case.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? text.at(i) != u'-' : !isHexDigit(text.at(i)))
            return false;
    }
    return true;
}

BeaconConfig::LoadResult failure(const QString& key, const QString& rule)
{
    return {std::nullopt, QStringLiteral("beacon configuration: \"%1\" must be %2").arg(key, rule)};
}

} // namespace

BeaconConfig BeaconConfig::defaults()
{
    // The dereference relies on the built-in values passing make(); an invalid built-in value
    // would leave config empty here.
    return *make(kDefaultUuid, kDefaultKey, kDefaultBaseIv).config;
}

BeaconConfig::LoadResult BeaconConfig::load(const SettingsStore& settings, const SecureStore& secureStore)
{
    return make(settings.text(BeaconConfigKey::UUID).value_or(kDefaultUuid),
                secureStore.secret(BeaconConfigKey::AESKey).value_or(kDefaultKey),
                secureStore.secret(BeaconConfigKey::BaseIV).value_or(kDefaultBaseIv));
}

BeaconConfig::LoadResult BeaconConfig::make(const QString& uuid, const QString& key, const QString& baseIv)
{
    if (!isUuidText(uuid))
        return failure(BeaconConfigKey::UUID, QStringLiteral("a UUID text in 8-4-4-4-12 groups"));
    if (!isSixteenLettersOrDigits(key))
        return failure(BeaconConfigKey::AESKey, QStringLiteral("16 ASCII letters and digits"));
    if (!isSixteenLettersOrDigits(baseIv))
        return failure(BeaconConfigKey::BaseIV, QStringLiteral("16 ASCII letters and digits"));
    BeaconConfig config;
    config.m_uuid = uuid.toUpper();
    // Dropping the four hyphens leaves 32 hex digits, which fromHex turns into the 16 bytes a
    // decrypted beacon block must equal; mixed case decodes the same.
    config.m_uuidBytes = QByteArray::fromHex(uuid.toLatin1().replace('-', QByteArray()));
    config.m_key = key.toLatin1();
    config.m_baseIv = baseIv.toLatin1();
    return {config, {}};
}

} // namespace hc
