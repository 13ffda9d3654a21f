// The stored session taken as one thing: when a start uses it again (complete and younger than the
// maximum age) and how it is saved and discarded.
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/fake/FakePlatform.h"

#include <QtTest>

using namespace hc;

namespace {

// A fixed UTC instant is passed to both whyNotUsable and save, so ages and the saved timestamp
// never depend on the clock. The createdAt offsets in the data table are counted from it.
const QDateTime kSessionNow = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
// Seconds in an hour. The table builds offsets as multiples of it, so -24 * kHour is exactly one
// day before kSessionNow.
constexpr qint64 kHour = 3600;

} // namespace

class TestStoredSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row starts from a complete session and changes one stored part. The age limit is
    // inclusive: a session exactly 24 hours old is still usable, and one second older is not. That
    // is why 24 hours is the default when no maximum age is set.
    void usableOnlyWhenCompleteAndYoungEnough_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");       // "-": absent
        QTest::addColumn<QString>("createdAt"); // "-": absent; "+N"/"-N": seconds from now
        QTest::addColumn<QString>("maxAge");    // "-": absent
        QTest::addColumn<QString>("why");       // "": usable, else a part of the reason
        QTest::addColumn<bool>("warned");       // the setting is not a whole number of hours
        // The offset string for a session created exactly one default maximum age ago.
        const QString day = QString::number(-24 * kHour);
        QTest::newRow("an hour old") << "S1"
                                     << "K" << QString::number(-kHour) << "-"
                                     << "" << false;
        QTest::newRow("exactly the maximum age") << "S1"
                                                 << "K" << day << "-"
                                                 << "" << false;
        QTest::newRow("a second older") << "S1"
                                        << "K" << QString::number(-24 * kHour - 1) << "-"
                                        << "older than 24 hours" << false;
        QTest::newRow("older than a set age") << "S1"
                                              << "K" << QString::number(-3 * kHour) << "2"
                                              << "older than 2 hours" << false;
        QTest::newRow("younger than a set age") << "S1"
                                                << "K" << QString::number(-kHour) << "2"
                                                << "" << false;
        // A setting of 0 is rejected with a warning and 24 hours applies instead, so a session
        // exactly a day old is still usable.
        QTest::newRow("age 0 is not an age") << "S1"
                                             << "K" << day << "0"
                                             << "" << true;
        // A setting that is not a number also falls back to 24 hours with a warning. The
        // 25-hour-old session is past that limit.
        QTest::newRow("age not a number") << "S1"
                                          << "K" << QString::number(-25 * kHour) << "하루"
                                          << "older than 24 hours" << true;
        // A creation time 60 seconds after kSessionNow is refused. It is not treated as age zero.
        QTest::newRow("made later than now") << "S1"
                                             << "K"
                                             << "+60"
                                             << "-"
                                             << "later than now" << false;
        QTest::newRow("no creation time") << "S1"
                                          << "K"
                                          << "-"
                                          << "-"
                                          << "creation time is not stored" << false;
        QTest::newRow("creation time unreadable") << "S1"
                                                  << "K"
                                                  << "yesterday"
                                                  << "-"
                                                  << "creation time cannot be read" << false;
        // createdAt "0" parses as offset 0, so the session was created exactly at kSessionNow.
        // Only the missing key can make this row unusable.
        QTest::newRow("no key (secure store lost)") << "S1"
                                                    << "-"
                                                    << "0"
                                                    << "-"
                                                    << "key is missing" << false;
        QTest::newRow("empty id") << ""
                                  << "K"
                                  << "0"
                                  << "-"
                                  << "no session id" << false;
    }
    void usableOnlyWhenCompleteAndYoungEnough()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, createdAt);
        QFETCH(QString, maxAge);
        QFETCH(QString, why);
        QFETCH(bool, warned);
        fake::ScopedFakePlatform platform;
        Settings::setE2ESessionID(id);
        // "-" leaves the key unset, which is how the table stands for a secure store that has lost
        // it.
        if (key != QLatin1String("-"))
            Settings::setE2ESessionKey(key);
        // toLongLong succeeds for "+60", "-3600" and "0" but fails for "-" and "yesterday". Only
        // numbers become timestamps; for example, "-3600" stores 2024-05-01 08:00 UTC as ISO text
        // with milliseconds. Any other text except "-" is stored as given, to reach the unreadable
        // case.
        bool isOffset = false;
        const qint64 offset = createdAt.toLongLong(&isOffset);
        if (isOffset)
            Settings::setE2ESessionCreatedAt(kSessionNow.addSecs(offset).toString(Qt::ISODateWithMs));
        else if (createdAt != QLatin1String("-"))
            Settings::setE2ESessionCreatedAt(createdAt);
        if (maxAge != QLatin1String("-"))
            Settings::setSessionMaxAgeHours(maxAge);
        // The expected warning must be registered before whyNotUsable runs. Registering it also
        // makes the row fail if the warning never appears.
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^setting NSUserDefaultsSessionMaxAgeHours is not a whole "
                                                   "number of hours from 1: .*; 24 hours apply$")));

        // nullopt means usable. A reason is matched by substring, so the wording around the tested
        // part may change.
        const std::optional<QString> reason = StoredSession::whyNotUsable(kSessionNow);
        if (why.isEmpty()) {
            QCOMPARE(reason, std::nullopt);
        } else {
            QVERIFY(reason);
            QVERIFY2(reason->contains(why), qPrintable(*reason));
        }
    }

    // The key must go to the secure store only, while the id and the creation time go to the
    // settings. A failed save must leave nothing behind.
    void saveKeepsAllOrNothing()
    {
        fake::ScopedFakePlatform platform;
        QVERIFY(StoredSession::save(QStringLiteral("S1"), QStringLiteral("KEY^IV"), kSessionNow));
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QStringLiteral("S1")));
        QCOMPARE(platform.secureStore->secret(SettingsKey::E2ESessionKey),
                 std::optional<QString>(QStringLiteral("KEY^IV")));
        // kSessionNow is saved as ISO text with milliseconds and a Z suffix.
        QCOMPARE(Settings::E2ESessionCreatedAt(),
                 std::optional<QString>(QStringLiteral("2024-05-01T09:00:00.000Z")));
        QVERIFY(!platform.settings->text(SettingsKey::E2ESessionKey)); // never in the settings
        QCOMPARE(StoredSession::whyNotUsable(kSessionNow), std::nullopt);

        // The settings cannot be written: the key written first is taken back.
        QVERIFY(StoredSession::discard());
        // discard has to succeed first so that S1's key is gone. With settings writes failing,
        // save of S2 must return false and remove the key it wrote to the secure store.
        platform.settings->failWrites(true);
        QVERIFY(!StoredSession::save(QStringLiteral("S2"), QStringLiteral("KEY2"), kSessionNow));
        // The expected value is nullopt rather than "KEY^IV", which also shows that discard
        // removed the earlier key.
        QCOMPARE(platform.secureStore->secret(SettingsKey::E2ESessionKey), std::nullopt);
        QCOMPARE(Settings::E2ESessionID(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestStoredSession)
#include "tst_stored_session.moc"
