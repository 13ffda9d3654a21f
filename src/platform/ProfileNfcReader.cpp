/*
 * Loads the "nfcTags" member of the device profile into a reader holding the decoded tag UIDs;
 * each session the reader makes reports them as Mifare tags when it starts. fromProfile reads the
 * file through readDeviceProfile, and fromJson checks every entry, failing at the first bad one
 * with its index.
 */
#include "platform/ProfileNfcReader.h"

#include "platform/Log.h"
#include "platform/ProfileDeviceSource.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hc {
namespace {

// Uses the same "device profile: " prefix as the BLE loader, so the messages read alike.
ProfileNfcReader::LoadResult tagProfileFailure(const QString& error)
{
    return {nullptr, QStringLiteral("device profile: ") + error};
}

// Unlike the beacon check, empty text fails, since a UID needs at least one byte. "04A1" passes as
// two bytes, and "04A" fails.
bool isTagHexText(const QString& text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

class ProfileNfcSession : public QueuedNfcSession
{
public:
    ProfileNfcSession(QList<QByteArray> identifiers, NfcPollingOptions options,
                      NfcTagReaderSessionDelegate& delegate)
        : QueuedNfcSession(delegate, options, QStringLiteral("nfc.profile")),
          m_identifiers(std::move(identifiers))
    {
    }
    ~ProfileNfcSession() override { close(); }

protected:
    // The session always becomes active. Tags follow only when the polling options detect Mifare,
    // all of them in one report in profile order, and nothing is reported after that.
    void started() override
    {
        qCInfo(lcPlatform) << "NFC session on the device profile's" << m_identifiers.size() << "tags";
        reportActive();
        if (!nfcPollingDetects(pollingOptions(), NfcTagType::Mifare))
            return;
        QList<NfcTag> tags;
        for (const QByteArray& identifier : m_identifiers)
            tags.append({NfcTagType::Mifare, identifier});
        reportTags(tags);
    }

private:
    const QList<QByteArray> m_identifiers;
};

} // namespace

ProfileNfcReader::LoadResult ProfileNfcReader::fromJson(const QJsonValue& nfcTags)
{
    QList<QByteArray> identifiers;
    // An absent member gives an empty list, so readingAvailable answers false.
    if (nfcTags.isUndefined())
        return {std::make_shared<ProfileNfcReader>(identifiers), {}};
    if (!nfcTags.isArray())
        return tagProfileFailure(QStringLiteral("\"nfcTags\" must be a list"));
    const QJsonArray list = nfcTags.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue entry = list.at(i);
        if (!entry.isString() || !isTagHexText(entry.toString()))
            return tagProfileFailure(
                QStringLiteral("\"nfcTags\" entry %1 must be a tag UID in hexadecimal digits, "
                               "two per byte, at least one byte")
                    .arg(i));
        // fromHex gets only text that has passed isTagHexText, so each identifier has at least one
        // byte.
        identifiers.append(QByteArray::fromHex(entry.toString().toLatin1()));
    }
    return {std::make_shared<ProfileNfcReader>(identifiers), {}};
}

// Read errors pass on unprefixed. A missing file yields undefined "nfcTags" and so no tags.
ProfileNfcReader::LoadResult ProfileNfcReader::fromProfile(const QString& profilePath)
{
    QString error;
    const std::optional<QJsonObject> profile = readDeviceProfile(profilePath, &error);
    if (!profile)
        return {nullptr, error};
    return fromJson(profile->value(QLatin1String("nfcTags")));
}

ProfileNfcReader::ProfileNfcReader(QList<QByteArray> identifiers) : m_identifiers(std::move(identifiers)) {}

std::unique_ptr<NfcTagReaderSession>
ProfileNfcReader::makeTagReaderSession(NfcPollingOptions options, NfcTagReaderSessionDelegate& delegate)
{
    return std::make_unique<ProfileNfcSession>(m_identifiers, options, delegate);
}

} // namespace hc
