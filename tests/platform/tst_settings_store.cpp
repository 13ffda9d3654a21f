/*
 * Checks JsonSettingsStore, which keeps text values and text-list values in a JSON file.
 * writeSample stores a fixed set of values and checkSample reads them back, first in the writing
 * instance, then in a new instance, then in a new process that runs this same binary's
 * childWriter. Further tests cover a damaged file moved aside, JSON values of other types kept
 * untouched, a write that fails and leaves memory unchanged, and four concurrent writers.
 */
#include "platform/JsonSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

using hc::JsonSettingsStore;

namespace {

// A non-ASCII name checks that text survives encoding to the file and back.
const QString kKorean = QStringLiteral("홍길동 요양보호사");

// The values one writer stores and every reader must see again.
void writeSample(JsonSettingsStore& store)
{
    QVERIFY(store.setText(QStringLiteral("korean"), kKorean));
    QVERIFY(store.setText(QStringLiteral("empty"), QString()));
    QVERIFY(store.setTextList(QStringLiteral("one"), {QStringLiteral("20240101^B1")}));
    QVERIFY(store.setTextList(QStringLiteral("none"), {}));
    QVERIFY(store.setTextList(QStringLiteral("many"), {kKorean, QString(), QStringLiteral("x")}));
    QVERIFY(store.setText(QStringLiteral("removed"), QStringLiteral("gone soon")));
    // The key is set and then removed, so checkSample can confirm that the absence was also saved.
    QVERIFY(store.remove(QStringLiteral("removed")));
}

void checkSample(const JsonSettingsStore& store)
{
    QCOMPARE(store.text(QStringLiteral("korean")), std::optional<QString>(kKorean));
    const std::optional<QString> empty = store.text(QStringLiteral("empty"));
    QVERIFY(empty.has_value());
    // Empty text must come back as an empty, non-null QString, which is different from a missing
    // key.
    QVERIFY(empty->isEmpty() && !empty->isNull());
    QCOMPARE(store.textList(QStringLiteral("one")),
             std::optional<QStringList>(QStringList{QStringLiteral("20240101^B1")}));
    QCOMPARE(store.text(QStringLiteral("one")), std::nullopt); // a one-element list stays a list
    QCOMPARE(store.textList(QStringLiteral("none")), std::optional<QStringList>(QStringList()));
    QCOMPARE(store.textList(QStringLiteral("many")),
             std::optional<QStringList>(QStringList{kKorean, QString(), QStringLiteral("x")}));
    QVERIFY(!store.contains(QStringLiteral("removed")));
    QCOMPARE(store.text(QStringLiteral("absent")), std::nullopt);
    // The types are not converted either way: a text key read as a list gives nullopt.
    QCOMPARE(store.textList(QStringLiteral("korean")), std::nullopt);
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveAFreshInstance()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            JsonSettingsStore writer(path);
            writeSample(writer);
            // The writer is checked in memory, then the reader is checked after the writer's scope
            // has ended.
            checkSample(writer);
        }
        JsonSettingsStore reader(path);
        checkSample(reader);
    }

    // Run by valuesSurviveAFreshProcess in a child process: writes the sample to $HC_CHILD_FILE.
    void childWriter()
    {
        // Without the variable this is an ordinary test run, so the slot skips itself.
        const QString path = qEnvironmentVariable("HC_CHILD_FILE");
        if (path.isEmpty())
            QSKIP("runs only as the child of valuesSurviveAFreshProcess");
        JsonSettingsStore writer(path);
        writeSample(writer);
    }

    void valuesSurviveAFreshProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HC_CHILD_FILE"), path);
        child.setProcessEnvironment(env);
        // The test binary is started again with the test-function name "childWriter" as its
        // argument, so QtTest runs only that slot in the child.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWriter")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Exit code 0 means every QVERIFY in the child passed.
        QCOMPARE(child.exitCode(), 0);
        JsonSettingsStore reader(path);
        checkSample(reader);
    }

    void damagedFileIsMovedAsideNotLost()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The missing closing brace makes the content invalid JSON.
        file.write("{\"NSUserDefaultsLoginCnt\": \"3\"");
        file.close();

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("moved aside")));
        JsonSettingsStore store(path);
        // Nothing from the damaged file is loaded, but its exact bytes are kept in the moved-aside
        // copy checked below.
        QCOMPARE(store.text(QStringLiteral("NSUserDefaultsLoginCnt")), std::nullopt);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"NSUserDefaultsLoginCnt\": \"3\""));

        QVERIFY(store.setText(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(JsonSettingsStore(path).text(QStringLiteral("k")),
                 std::optional<QString>(QStringLiteral("v")));
    }

    void otherJsonTypesAreKeptAndReadAsNeither()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A number and a mixed array are neither text nor a list of text.
        file.write(R"({"number": 5, "mixed": ["a", 1], "text": "t"})");
        file.close();

        JsonSettingsStore store(path);
        QCOMPARE(store.text(QStringLiteral("number")), std::nullopt);
        QCOMPARE(store.textList(QStringLiteral("mixed")), std::nullopt);
        // Writing another key rewrites the file, and the new instance must still contain the
        // values of other types.
        QVERIFY(store.setText(QStringLiteral("text"), QStringLiteral("u")));
        JsonSettingsStore again(path);
        QVERIFY(again.contains(QStringLiteral("number")));
        QVERIFY(again.contains(QStringLiteral("mixed")));
    }

    void failedWriteChangesNothing()
    {
        QTemporaryDir dir;
        // The parent folder does not exist, so the write cannot create the file.
        JsonSettingsStore store(dir.filePath(QStringLiteral("missing-folder/settings.json")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings not written")));
        QVERIFY(!store.setText(QStringLiteral("k"), QStringLiteral("v")));
        // After the failed write the value is also absent in memory.
        QCOMPARE(store.text(QStringLiteral("k")), std::nullopt);
    }

    void concurrentWritersLoseNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        JsonSettingsStore store(path);
        QList<int> writers{0, 1, 2, 3};
        // Four writers each add eight list keys and read between the writes, giving 4 × 8 = 32
        // keys. A new instance must find all of them on disk.
        QtConcurrent::blockingMap(writers, [&store](int writer) {
            for (int i = 0; i < 8; ++i) {
                const QString key = QStringLiteral("w%1-%2").arg(writer).arg(i);
                store.setTextList(key, {key});
                store.text(key);
            }
        });
        JsonSettingsStore reader(path);
        for (int writer = 0; writer < 4; ++writer) {
            for (int i = 0; i < 8; ++i) {
                const QString key = QStringLiteral("w%1-%2").arg(writer).arg(i);
                QCOMPARE(reader.textList(key), std::optional<QStringList>(QStringList{key}));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
