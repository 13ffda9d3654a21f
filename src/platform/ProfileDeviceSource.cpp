/*
 * Builds the desktop DeviceFacts from defaults overlaid with the device profile's members, and
 * provides readDeviceProfile, which the BLE and NFC loaders also use to read the file. load walks
 * the profile's members once, checks each one's type and range, and fails on the first bad member.
 * It skips the members other readers own. It settles the vendor identifier last: from the profile
 * when given, otherwise from a file in the data folder that is created on first use with a random
 * UUID. Every failure returns a null source with the reason.
 */
#include "platform/ProfileDeviceSource.h"

#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace hc {
namespace {

// Both the stored and the profile identifiers pass through this, so the same UUID always yields
// the same text.
QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// A UUID text with or without braces, any case; the canonical upper-case form, or "" when invalid.
QString canonicalUuid(const QString& text)
{
    // Trimming lets the trailing newline that storedVendorIdentifier writes pass the parse.
    const QUuid uuid = QUuid::fromString(text.trimmed());
    return uuid.isNull() ? QString() : uuidText(uuid);
}

// No prefix is added here, because each call site's message carries its own.
ProfileDeviceSource::LoadResult deviceProfileFailure(const QString& error)
{
    return {nullptr, error};
}

// The vendor identifier kept in the data folder, created on first use.
QString storedVendorIdentifier(const QString& dataDir, QString* error)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("vendor-identifier"));
    QFile file(path);
    // A file that exists but cannot be opened is an error rather than replaced, so an identifier
    // is never silently swapped for a new one.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return {};
        }
        // At most 256 bytes are read. Longer or damaged content fails the parse, which sets error
        // and returns "", and load turns that into a failure.
        const QString id = canonicalUuid(QString::fromUtf8(file.read(256)));
        if (id.isEmpty())
            *error = QStringLiteral("%1 does not hold a UUID").arg(path);
        return id;
    }
    // First use: a random UUID is stored privately and atomically, with a newline, so a failed
    // write leaves no half-written file.
    const QString id = uuidText(QUuid::createUuid());
    if (!writePrivateFileAtomically(path, id.toUtf8() + '\n', error))
        return {};
    return id;
}

} // namespace

std::optional<QJsonObject> readDeviceProfile(const QString& profilePath, QString* error)
{
    QFile file(profilePath);
    // A missing profile is not an error; the empty object leaves every fact at its default.
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the device profile %1: %2").arg(profilePath, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON that is an array or a scalar fails like unparsable text, with the same message.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the device profile %1 is not a JSON object").arg(profilePath);
        return std::nullopt;
    }
    return doc.object();
}

ProfileDeviceSource::LoadResult ProfileDeviceSource::load(const QString& profilePath, const QString& dataDir)
{
    // The defaults are set first, so members absent from the profile keep them.
    DeviceFacts facts;
    facts.hardwareModel = QStringLiteral("x86_64");
    facts.deviceName = QStringLiteral("iPhone");
    facts.osVersion = QStringLiteral("13.5");
    facts.appDisplayName = QStringLiteral("HomeCare");
    facts.appShortVersion = QStringLiteral("2.1.5");
    facts.bundleIdentifier = QStringLiteral("local.homecare.app");
    facts.mainScreenSize = QSize(375, 667);

    QString readError;
    const std::optional<QJsonObject> read = readDeviceProfile(profilePath, &readError);
    if (!read)
        return deviceProfileFailure(readError);
    const QJsonObject& profile = *read;

    // Maps each text member's name to the field it overwrites, so one loop checks all seven the
    // same way.
    const std::pair<const char*, QString*> texts[] = {
        {"hardwareModel", &facts.hardwareModel},
        {"deviceName", &facts.deviceName},
        {"osVersion", &facts.osVersion},
        {"vendorIdentifier", &facts.vendorIdentifier},
        {"appDisplayName", &facts.appDisplayName},
        {"appShortVersion", &facts.appShortVersion},
        {"bundleIdentifier", &facts.bundleIdentifier},
    };
    for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        bool known = false;
        // A matching key must be a JSON string; a number or null fails. vendorIdentifier is stored
        // raw here and checked after the loop.
        for (const auto& [name, target] : texts) {
            if (key == QLatin1String(name)) {
                if (!value.isString())
                    return deviceProfileFailure(
                        QStringLiteral("device profile: \"%1\" must be a text").arg(key));
                *target = value.toString();
                known = true;
            }
        }
        if (known)
            continue;
        // An explicit null clears the carrier, the same as leaving the member out.
        if (key == QLatin1String("carrierName")) {
            if (value.isNull())
                facts.carrierName.reset();
            else if (value.isString())
                facts.carrierName = value.toString();
            else
                return deviceProfileFailure(
                    QStringLiteral("device profile: \"carrierName\" must be a text or null"));
        } else if (key == QLatin1String("screenWidth") || key == QLatin1String("screenHeight")) {
            // Compared with the range before the conversion to int, which is defined only in range.
            const double number = value.toDouble(-1);
            // The fallback -1 is outside the range. For example, 375 passes, 375.5 fails the
            // whole-number test, and 2500 fails with "(found 2500)". Each side is set on its own,
            // so a profile may give only one.
            if (!value.isDouble() || !(number >= kMinScreenSide && number <= kMaxScreenSide) ||
                number != int(number)) {
                const QString found =
                    value.isDouble() ? QString::number(number) : QStringLiteral("not a number");
                return deviceProfileFailure(
                    QStringLiteral("device profile: \"%1\" must be a whole number of points from "
                                   "%2 to %3 (found %4)")
                        .arg(key)
                        .arg(kMinScreenSide)
                        .arg(kMaxScreenSide)
                        .arg(found));
            }
            if (key == QLatin1String("screenWidth"))
                facts.mainScreenSize.setWidth(int(number));
            else
                facts.mainScreenSize.setHeight(int(number));
        } else if (key == QLatin1String("beacons")) {
            // The advertisements of the desktop BLE central; ProfileBleCentralFactory reads them.
        } else if (key == QLatin1String("nfcTags")) {
            // The tags of the desktop NFC reader; ProfileNfcReader reads them.
        } else if (key == QLatin1String("qrImages")) {
            // The QR images of the desktop QR scanner; ProfileQrScanner reads them.
        } else if (key == QLatin1String("networkKind")) {
            // A non-string gives a null text that matches none of the three kinds, so it fails
            // like a misspelt kind.
            const QString kind = value.toString();
            if (kind == QLatin1String("cellular"))
                facts.networkKind = NetworkKind::Cellular;
            else if (kind == QLatin1String("wifi"))
                facts.networkKind = NetworkKind::WiFi;
            else if (kind == QLatin1String("none"))
                facts.networkKind = NetworkKind::None;
            else
                return deviceProfileFailure(QStringLiteral(
                    "device profile: \"networkKind\" must be \"cellular\", \"wifi\" or \"none\""));
        } else {
            // An unknown member rejects the whole profile, so a typo is never ignored.
            return deviceProfileFailure(QStringLiteral("device profile: unknown member \"%1\"").arg(key));
        }
    }

    // Presence decides this: a given member that is not a UUID is rejected, never replaced by the
    // stored identifier.
    if (profile.contains(QLatin1String("vendorIdentifier"))) {
        // Braces and case are normalised, so "{...}" in lower case and the bare upper-case form
        // give the same fact.
        const QString id = canonicalUuid(facts.vendorIdentifier);
        if (id.isEmpty())
            return deviceProfileFailure(QStringLiteral("device profile: \"vendorIdentifier\" is not a UUID"));
        facts.vendorIdentifier = id;
    } else {
        QString error;
        // error stays empty on success. storedVendorIdentifier sets it when the file cannot be
        // read, holds no UUID, or cannot be written.
        facts.vendorIdentifier = storedVendorIdentifier(dataDir, &error);
        if (!error.isEmpty())
            return deviceProfileFailure(error);
    }
    return {std::make_shared<ProfileDeviceSource>(std::move(facts)), {}};
}

} // namespace hc
