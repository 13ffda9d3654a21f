// The NFC reader of the device profile ("nfcTags"), the session contract on the fake reader, the
// desktop vibration and location authorization, and their places in the platform registry.
#include "platform/DesktopLocationAuthorization.h"
#include "platform/DesktopPlatform.h"
#include "platform/DesktopVibration.h"
#include "platform/Platform.h"
#include "platform/ProfileDeviceSource.h"
#include "platform/ProfileNfcReader.h"
#include "platform/fake/FakePlatform.h"

#include <QtTest>

#include <mutex>

using namespace hc;

namespace {

// Records each delegate callback as a line of text. add() and seen() share one mutex and seen()
// returns a copy, so the test can poll it with QTRY while callbacks append.
class TagRecorder : public NfcTagReaderSessionDelegate
{
public:
    void tagReaderSessionDidBecomeActive(NfcTagReaderSession&) override { add(QStringLiteral("active")); }
    // A tag shows as its type name and upper-case hex identifier, such as "MIFARE 04A10B", and all
    // tags of one callback share one line joined by ", ".
    void tagReaderSessionDidDetectTags(NfcTagReaderSession& session, const QList<NfcTag>& tags) override
    {
        QStringList shown;
        for (const NfcTag& tag : tags)
            shown.append(nfcTagTypeName(tag.type) + QLatin1Char(' ') +
                         QString::fromLatin1(tag.identifier.toHex().toUpper()));
        add(QStringLiteral("tags ") + shown.join(QStringLiteral(", ")));
        // Ending the session inside the detection callback checks that invalidation works there
        // and that no tag arrives afterwards.
        if (invalidateOnDetect)
            session.invalidateSession();
    }
    void tagReaderSessionDidInvalidateWithError(NfcTagReaderSession&, const NfcSessionError& error) override
    {
        // The code is written as an int, so expected lines such as kInvalidated build the same
        // text.
        add(QStringLiteral("invalidated %1 %2").arg(int(error.code)).arg(error.message));
    }
    QStringList seen()
    {
        std::lock_guard lock(m);
        return events;
    }
    bool invalidateOnDetect = false;

private:
    void add(const QString& event)
    {
        std::lock_guard lock(m);
        events.append(event);
    }
    std::mutex m;
    QStringList events;
};

// Writes the profile into the folder that the tests later point HC_DATA_DIR at. Returns an empty
// path if the file cannot be opened or fully written, which callers check.
QString writeTagProfile(const QTemporaryDir& dir, const QByteArray& profile)
{
    const QString path = dir.filePath(QStringLiteral("device-profile.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(profile) != profile.size())
        return {};
    return path;
}

// The event expected when a session ends through its own invalidateSession().
const QString kInvalidated =
    QStringLiteral("invalidated %1 the session was invalidated").arg(int(NfcSessionErrorCode::Invalidated));

} // namespace

class TestNfcReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and data row, clearing the registry and HC_DATA_DIR so that
    // one case's installed services or profile folder do not carry into the next.
    void cleanup()
    {
        Platform::reset();
        qunsetenv("HC_DATA_DIR");
    }

    void readsTheNfcTagsMember_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("error"); // part of the error text; "" when valid
        QTest::addColumn<QStringList>("uids");
        QTest::newRow("no member") << QByteArray(R"({"deviceName": "iPhone"})") << QString() << QStringList();
        QTest::newRow("empty list") << QByteArray(R"({"nfcTags": []})") << QString() << QStringList();
        // Identifiers of any byte length are accepted in either case and read back in upper case,
        // with order and duplicates kept.
        QTest::newRow("any length and case")
            << QByteArray(R"({"nfcTags": ["04a10b2c", "7F", "0411223344556677889a", "04A10B2C"]})")
            << QString() << QStringList{"04A10B2C", "7F", "0411223344556677889A", "04A10B2C"};
        QTest::newRow("not a list") << QByteArray(R"({"nfcTags": "04A10B"})") << "\"nfcTags\" must be a list"
                                    << QStringList();
        // Entries are counted from 0: "ABC" has an odd number of digits and is entry 1.
        QTest::newRow("odd digits") << QByteArray(R"({"nfcTags": ["04A10B", "ABC"]})")
                                    << "\"nfcTags\" entry 1" << QStringList();
        QTest::newRow("empty UID") << QByteArray(R"({"nfcTags": [""]})") << "entry 0" << QStringList();
        // Colons between bytes are refused, and so is a number in place of a text.
        QTest::newRow("separators") << QByteArray(R"({"nfcTags": ["04:A1:0B"]})") << "entry 0"
                                    << QStringList();
        QTest::newRow("not a text") << QByteArray(R"({"nfcTags": [4]})") << "entry 0" << QStringList();
    }
    void readsTheNfcTagsMember()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, error);
        QFETCH(QStringList, uids);

        QTemporaryDir dir;
        const QString path = writeTagProfile(dir, profile);
        QVERIFY(!path.isEmpty());
        const ProfileNfcReader::LoadResult loaded = ProfileNfcReader::fromProfile(path);
        // The desktop platform refuses the same profiles, with the same message.
        qputenv("HC_DATA_DIR", dir.path().toUtf8());
        // Install runs in every row, so a refused profile must make it return exactly the reader's
        // error text.
        const QString installError = DesktopPlatform::install();
        if (!error.isEmpty()) {
            QVERIFY(!loaded.reader);
            QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
            QCOMPARE(installError, loaded.error);
            return;
        }
        QVERIFY2(loaded.reader, qPrintable(loaded.error));
        QStringList read;
        for (const QByteArray& uid : loaded.reader->identifiers())
            read.append(QString::fromLatin1(uid.toHex().toUpper()));
        QCOMPARE(read, uids);
        // Reading is available only when at least one UID is listed; the "no member" and "empty
        // list" rows give false.
        QCOMPARE(loaded.reader->readingAvailable(), !uids.isEmpty());
        // The general device-profile loader must also accept a file that carries nfcTags.
        QVERIFY2(ProfileDeviceSource::load(path, dir.path()).source, "device profile refused");
        QCOMPARE(installError, QString());
        // After install, the registry's reader reflects the same profile.
        QCOMPARE(Platform::nfc()->readingAvailable(), !uids.isEmpty());
    }

    // A session detects every listed tag at once, only when it polls for ISO 14443, and then stays
    // active until it is invalidated.
    void profileSessionDetectsTheListedTags_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("events");
        const QString tags = QStringLiteral("tags MIFARE 04A10B, MIFARE 0102030405060708");
        // Both tags are reported in one callback whenever the options include ISO 14443; with only
        // ISO 15693 the session becomes active but reports no tags.
        QTest::newRow("ISO 14443") << int(NfcPollingOption::Iso14443)
                                   << QStringList{"active", tags, kInvalidated};
        QTest::newRow("all")
            << (NfcPollingOption::Iso14443 | NfcPollingOption::Iso15693 | NfcPollingOption::Iso18092).toInt()
            << QStringList{"active", tags, kInvalidated};
        QTest::newRow("ISO 15693 only")
            << int(NfcPollingOption::Iso15693) << QStringList{"active", kInvalidated};
    }
    void profileSessionDetectsTheListedTags()
    {
        QFETCH(int, options);
        QFETCH(QStringList, events);
        ProfileNfcReader reader({QByteArray::fromHex("04A10B"), QByteArray::fromHex("0102030405060708")});
        TagRecorder recorder;
        auto session = reader.makeTagReaderSession(NfcPollingOptions::fromInt(options), recorder);
        session->beginSession();
        // Waits for every event but the invalidation, that is "active" and any tags line, before
        // ending the session.
        QTRY_COMPARE(recorder.seen().size(), events.size() - 1);
        session->invalidateSession();
        session->invalidateSession(); // once is enough; the second changes nothing
        QTRY_COMPARE(recorder.seen().size(), events.size());
        session->beginSession(); // an ended session does not begin again
        // The full list must match, so the repeated invalidate and begin calls add nothing beyond
        // the one invalidation.
        session.reset();
        QCOMPARE(recorder.seen(), events);
    }

    // The session contract, on the fake: detections only while polling and for the polled families,
    // one invalidation (also from a callback), an error from the reader, no callback after the end
    // or after the destruction.
    void fakeSessionsKeepTheContract()
    {
        fake::FakeNfcReader nfc;
        TagRecorder first;
        TagRecorder second;
        auto a = nfc.makeTagReaderSession(NfcPollingOption::Iso14443, first);
        auto b = nfc.makeTagReaderSession(NfcPollingOption::Iso18092, second);
        // The fake remembers the options of the most recently made session, here b's.
        QCOMPARE(nfc.lastPollingOptions(), NfcPollingOptions(NfcPollingOption::Iso18092));
        // Neither session has begun, so this tag reaches no one.
        nfc.present({{NfcTagType::Mifare, QByteArray::fromHex("01")}}); // nobody polls yet
        a->beginSession();
        b->beginSession();
        // Tags are presented only after both sessions poll.
        QTRY_COMPARE(nfc.sessionsPolling(), 2);
        first.invalidateOnDetect = true;
        // a polls ISO 14443 and gets only the MIFARE tag, while b polls ISO 18092 and gets only
        // the FeliCa tag; a invalidates itself inside that callback.
        nfc.present({{NfcTagType::FeliCa, QByteArray::fromHex("0102")},
                     {NfcTagType::Mifare, QByteArray::fromHex("04A10B")}});
        // Reaches neither session: a has ended, and b does not poll for MIFARE.
        nfc.present({{NfcTagType::Mifare, QByteArray::fromHex("FF")}}); // after the invalidation
        QTRY_COMPARE(first.seen(), (QStringList{"active", "tags MIFARE 04A10B", kInvalidated}));
        QTRY_COMPARE(second.seen(), (QStringList{"active", "tags FeliCa 0102"}));
        // A reader error ends the sessions still polling, here only b, with the given code and
        // message.
        nfc.fail({NfcSessionErrorCode::ReaderRemoved, QStringLiteral("gone")});
        QTRY_COMPARE(second.seen().size(), 3);
        QCOMPARE(second.seen().last(),
                 QStringLiteral("invalidated %1 gone").arg(int(NfcSessionErrorCode::ReaderRemoved)));
        QCOMPARE(nfc.sessionsPolling(), 0);
        // After one session invalidated itself and one reader failure, this count stands at 1.
        QCOMPARE(nfc.invalidations(), 1);

        TagRecorder third;
        auto c = nfc.makeTagReaderSession(NfcPollingOption::Iso14443, third);
        c->beginSession();
        QTRY_COMPARE(third.seen(), QStringList{"active"});
        c.reset(); // destroyed while polling: no invalidation reported
        // A tag presented after the destruction reaches no delegate.
        nfc.present({{NfcTagType::Mifare, QByteArray::fromHex("01")}});
        QCOMPARE(third.seen(), QStringList{"active"});
        // a, b and c were each made and begun once.
        QCOMPARE(nfc.sessionsMade(), 3);
        QCOMPARE(nfc.sessionsBegun(), 3);
        QCOMPARE(nfc.sessionsPolling(), 0);
    }

    // DesktopVibration writes one info line per call and runs the completion later, never inside
    // vibrate(). The fake counts calls and keeps completions until finishVibration().
    void desktopVibrationIsALoggedNoOp()
    {
        DesktopVibration vibration;
        int completions = 0;
        QTest::ignoreMessage(QtInfoMsg, "vibration (none on the desktop)");
        QTest::ignoreMessage(QtInfoMsg, "vibration (none on the desktop)");
        vibration.vibrate([&] { ++completions; });
        vibration.vibrate();
        QCOMPARE(completions, 0); // never inside vibrate()
        // Only the first call passed a completion, so the count settles at 1.
        QTRY_COMPARE(completions, 1);

        fake::FakeVibration fake;
        fake.vibrate([&] { ++completions; });
        fake.vibrate();
        QCOMPARE(fake.count(), 2);
        // Only the call with a completion leaves one pending.
        QCOMPARE(fake.pendingCompletions(), 1);
        QVERIFY(fake.finishVibration());
        QCOMPARE(completions, 2);
        // With nothing pending, finishVibration() returns false.
        QVERIFY(!fake.finishVibration());
    }

    void locationAuthorizationComesFromTheSetting_data()
    {
        QTest::addColumn<QVariant>("value"); // invalid: absent; a list: a list setting
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("warned");
        QTest::newRow("absent") << QVariant() << int(LocationAuthorizationStatus::Authorized) << false;
        QTest::newRow("authorized") << QVariant("authorized") << int(LocationAuthorizationStatus::Authorized)
                                    << false;
        QTest::newRow("denied") << QVariant("denied") << int(LocationAuthorizationStatus::Denied) << false;
        QTest::newRow("restricted") << QVariant("restricted") << int(LocationAuthorizationStatus::Restricted)
                                    << false;
        QTest::newRow("notDetermined")
            << QVariant("notDetermined") << int(LocationAuthorizationStatus::NotDetermined) << false;
        // Values are matched exactly: "Denied" with a capital is unknown, as are an empty text and
        // a list. Each of these gives NotDetermined with a warning, while an absent setting means
        // Authorized.
        QTest::newRow("unknown text")
            << QVariant("Denied") << int(LocationAuthorizationStatus::NotDetermined) << true;
        QTest::newRow("empty text") << QVariant("") << int(LocationAuthorizationStatus::NotDetermined)
                                    << true;
        QTest::newRow("a list") << QVariant(QStringList{"denied"})
                                << int(LocationAuthorizationStatus::NotDetermined) << true;
    }
    void locationAuthorizationComesFromTheSetting()
    {
        QFETCH(QVariant, value);
        QFETCH(int, status);
        QFETCH(bool, warned);

        fake::ScopedFakePlatform platform;
        const QString key = DesktopLocationAuthorization::kSettingKey;
        QCOMPARE(key, QStringLiteral("DesktopLocationAuthorization"));
        // A list is stored with setTextList to test a setting of the wrong kind.
        if (value.typeId() == QMetaType::QStringList)
            platform.settings->setTextList(key, value.toStringList());
        else if (value.isValid())
            platform.settings->setText(key, value.toString());
        DesktopLocationAuthorization authorization(platform.settings);
        if (warned) // once, however often it is read
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has an unknown value"));
        QCOMPARE(int(authorization.authorizationStatus()), status);
        // Read a second time to check that a repeat gives the same status.
        QCOMPARE(int(authorization.authorizationStatus()), status);
    }

    // The registry hands out what was installed: the test fakes, or the desktop services.
    void theRegistryHandsOutTheServices()
    {
        {
            fake::ScopedFakePlatform platform;
            // The fakes' own setters decide what the registry's services report.
            platform.locationAuthorization->setStatus(LocationAuthorizationStatus::Denied);
            platform.nfc->setReadingAvailable(false);
            QCOMPARE(Platform::locationAuthorization()->authorizationStatus(),
                     LocationAuthorizationStatus::Denied);
            QVERIFY(!Platform::nfc()->readingAvailable());
            Platform::vibration()->vibrate();
            QCOMPARE(platform.vibration->count(), 1);
        }
        QTemporaryDir dir;
        // One listed tag, so the installed reader reports that reading is available.
        QVERIFY(!writeTagProfile(dir, R"({"nfcTags": ["04A10B"]})").isEmpty());
        qputenv("HC_DATA_DIR", dir.path().toUtf8());
        QCOMPARE(DesktopPlatform::install(), QString());
        QVERIFY(dynamic_cast<ProfileNfcReader*>(Platform::nfc().get()));
        QVERIFY(Platform::nfc()->readingAvailable());
        QVERIFY(dynamic_cast<DesktopVibration*>(Platform::vibration().get()));
        // No setting is stored yet, which means Authorized.
        QCOMPARE(Platform::locationAuthorization()->authorizationStatus(),
                 LocationAuthorizationStatus::Authorized);
        // Changing the setting after install changes the next status read, so the desktop
        // authorization reads the setting on each query.
        QVERIFY(Platform::settings()->setText(DesktopLocationAuthorization::kSettingKey,
                                              QStringLiteral("denied")));
        QCOMPARE(Platform::locationAuthorization()->authorizationStatus(),
                 LocationAuthorizationStatus::Denied);
    }
};

QTEST_GUILESS_MAIN(TestNfcReader)
#include "tst_nfc_reader.moc"
