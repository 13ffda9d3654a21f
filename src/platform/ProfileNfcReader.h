#pragma once
// Desktop NFC reader for machines without a PC/SC reader: its sessions "detect" the tag UIDs listed
// in the device profile (ProfileDeviceSource.h), so the app can be run and shown without a tag at
// hand. The profile member is
//
//   "nfcTags": [ "04A10B2C", ... ]
//
// each entry a tag UID as hexadecimal digits (two per byte, any case, no separators, at least one
// byte, any length). The tags are ISO 14443 type A tags (NfcTagType::Mifare). A missing "nfcTags"
// member means no tags.
//
// Behaviour: reading is available when the list is not empty. A session that polls for ISO 14443
// becomes active and then detects every listed tag at once, in the profile's order (one detection),
// and stays active, detecting nothing more, until it is invalidated.
#include "platform/NfcReader.h"

#include <QJsonValue>

namespace hc {

class ProfileNfcReader : public NfcReader
{
public:
    struct LoadResult
    {
        std::shared_ptr<ProfileNfcReader> reader; // null on error
        QString error;
    };

    // The "nfcTags" member of a device profile (undefined: none).
    static LoadResult fromJson(const QJsonValue& nfcTags);
    // The device profile file; a missing file means no tags. Errors name the entry.
    static LoadResult fromProfile(const QString& profilePath);

    explicit ProfileNfcReader(QList<QByteArray> identifiers);

    const QList<QByteArray>& identifiers() const { return m_identifiers; }

    bool readingAvailable() const override { return !m_identifiers.isEmpty(); }
    std::unique_ptr<NfcTagReaderSession> makeTagReaderSession(NfcPollingOptions options,
                                                              NfcTagReaderSessionDelegate& delegate) override;

private:
    const QList<QByteArray> m_identifiers;
};

} // namespace hc
