/*
 * Exercises HiddenConfig, which holds a text value for every HiddenKey together with its encoded
 * form. A configuration comes from built-in defaults, or from a JSON file whose members carry
 * encoded values that replace the defaults for the keys they name. A process-wide current
 * configuration is switched by install and resetToDefaults. Loading returns a LoadResult holding
 * either a config or an error that quotes the offending member. storePortOffset and
 * storeServerHost rewrite only their own members of such a file and remove them again when given
 * the default value.
 */
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using hc::HiddenConfig;
using hc::HiddenKey;

class TestHiddenConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after every test function, so a configuration installed by one test never
    // stays current in the next.
    void cleanup() { HiddenConfig::resetToDefaults(); }

    void defaultsPointEveryHostAtLoopback()
    {
        const HiddenConfig& config = HiddenConfig::defaults();
        // All four host keys default to the loopback address.
        for (HiddenKey host : {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost})
            QCOMPARE(config.value(host), QStringLiteral("127.0.0.1"));
        // Every key from 0 to kHiddenKeyCount - 1 needs a non-empty default, and its encoded form
        // must decode back to that same value.
        for (int i = 0; i < hc::kHiddenKeyCount; ++i) {
            const auto key = HiddenKey(i);
            QVERIFY2(!config.value(key).isEmpty(), qPrintable(HiddenConfig::keyName(key)));
            QCOMPARE(hc::decodeHiddenString(config.encoded(key)), std::optional<QString>(config.value(key)));
        }
        // With nothing installed, current() serves the defaults.
        QCOMPARE(HiddenConfig::current()->value(HiddenKey::ApiPath), config.value(HiddenKey::ApiPath));
    }

    void fileOverridesNamedValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hidden-values.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("hostS"), hc::encodeHiddenString(QStringLiteral("10.1.2.3"))},
                    {QStringLiteral("sessionPath"), hc::encodeHiddenString(QStringLiteral("세션/경로"))},
                })
                .toJson());
        file.close();

        HiddenConfig::LoadResult loaded = HiddenConfig::fromFile(path);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->value(HiddenKey::HostS), QStringLiteral("10.1.2.3"));
        QCOMPARE(loaded.config->value(HiddenKey::SessionPath), QStringLiteral("세션/경로"));
        // Keys the file does not name keep their defaults.
        QCOMPARE(loaded.config->value(HiddenKey::HostK), QStringLiteral("127.0.0.1"));

        // install makes this configuration current until resetToDefaults restores the defaults.
        HiddenConfig::install(*loaded.config);
        QCOMPARE(HiddenConfig::current()->value(HiddenKey::HostS), QStringLiteral("10.1.2.3"));
        HiddenConfig::resetToDefaults();
        QCOMPARE(HiddenConfig::current()->value(HiddenKey::HostS), QStringLiteral("127.0.0.1"));
    }

    void badValueIsALoudError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        // Builds a compact JSON object with one member, so each row tests exactly one name and
        // value.
        const auto member = [](const char* name, const QJsonValue& value) {
            return QJsonDocument(QJsonObject{{QLatin1String(name), value}}).toJson(QJsonDocument::Compact);
        };
        // Encodes raw bytes rather than a QString, so rows can feed values that do not decode as
        // UTF-8, such as the bytes 0xff 0xfe.
        const auto encoded = [](const QByteArray& bytes) {
            return QString::fromLatin1(hc::encodeHiddenData(bytes));
        };
        QTest::newRow("not JSON") << QByteArray("hostK=1") << "not a JSON object";
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("unknown name") << member("hostX", encoded("127.0.0.1")) << "\"hostX\"";
        QTest::newRow("not a text") << member("hostK", 1) << "\"hostK\"";
        QTest::newRow("null") << member("hostL", QJsonValue::Null) << "\"hostL\"";
        QTest::newRow("plain host") << member("hostK", QStringLiteral("127.0.0.1")) << "\"hostK\"";
        // Encoded-looking text that does not decode to a usable value is refused and the member is
        // named.
        QTest::newRow("lone symbol") << member("fallbackHost", QStringLiteral("yQJ7y")) << "\"fallbackHost\"";
        QTest::newRow("decodes to empty") << member("apiPath", QStringLiteral("{{")) << "\"apiPath\"";
        QTest::newRow("decodes to blanks") << member("hostK", encoded("  ")) << "\"hostK\"";
        QTest::newRow("not UTF-8") << member("port", encoded("\xff\xfe")) << "\"port\"";
        QTest::newRow("port offset not a number") << member("portOffset", encoded("ten")) << "\"portOffset\"";
        QTest::newRow("port offset below 0") << member("portOffset", encoded("-1")) << "\"portOffset\"";
        // The port offset takes only plain digits: a sign or leading zeros are refused even when
        // the number itself would be in range.
        QTest::newRow("port offset with a sign") << member("portOffset", encoded("+1")) << "\"portOffset\"";
        // The error states the range: 55735 is the highest offset because 9800 + 55735 = 65535,
        // the largest port number.
        QTest::newRow("port offset too big") << member("portOffset", encoded("55736")) << "0 to 55735";
        QTest::newRow("port offset, many digits")
            << member("portOffset", encoded("0000010")) << "\"portOffset\"";
    }
    void badValueIsALoudError()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        const HiddenConfig::LoadResult loaded = HiddenConfig::fromJson(json);
        QVERIFY(!loaded.config);
        QVERIFY2(loaded.error.contains(mentions), qPrintable(loaded.error));
    }

    // servicePort adds the offset to the base port: 9800 + 10000 = 19800, and portOffset reports
    // the difference back.
    void portOffsetMovesServicePorts_data()
    {
        QTest::addColumn<QString>("offset"); // "" no member
        QTest::addColumn<int>("moved");      // 9800 moved
        QTest::newRow("none") << "" << 9800;
        QTest::newRow("0") << "0" << 9800;
        QTest::newRow("10000") << "10000" << 19800;
        QTest::newRow("highest") << "55735" << 65535;
    }
    void portOffsetMovesServicePorts()
    {
        QFETCH(QString, offset);
        QFETCH(int, moved);
        QJsonObject members;
        // The "none" row leaves the member out entirely, which gives offset 0.
        if (!offset.isEmpty())
            members.insert(QStringLiteral("portOffset"), hc::encodeHiddenString(offset));
        const HiddenConfig::LoadResult loaded = HiddenConfig::fromJson(QJsonDocument(members).toJson());
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->servicePort(9800), moved);
        QCOMPARE(loaded.config->portOffset(), moved - 9800);
    }

    // storePortOffset writes the one member into the file and leaves every other member alone; a
    // file that is not a JSON object stays as it was.
    void storesThePortOffsetInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hidden-values.json"));
        const auto read = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Storing the default offset into a missing file succeeds without creating it.
        QCOMPARE(HiddenConfig::storePortOffset(path, 0), QString());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(HiddenConfig::storePortOffset(path, 300), QString());
        HiddenConfig::LoadResult loaded = HiddenConfig::fromFile(path);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->portOffset(), 300);
        // A file created by storePortOffset is readable by neither its group nor others.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        const QString host = hc::encodeHiddenString(QStringLiteral("10.1.2.3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("hostS"), host}}).toJson());
        file.close();
        // The hostS member written by hand survives the rewrite.
        QCOMPARE(HiddenConfig::storePortOffset(path, 55735), QString());
        loaded = HiddenConfig::fromFile(path);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->portOffset(), 55735);
        QCOMPARE(loaded.config->value(HiddenKey::HostS), QStringLiteral("10.1.2.3"));
        // Storing 0 removes the portOffset member, so the file's object is again exactly the hostS
        // member.
        QCOMPARE(HiddenConfig::storePortOffset(path, 0), QString());
        QCOMPARE(QJsonDocument::fromJson(read()).object(), (QJsonObject{{QStringLiteral("hostS"), host}}));

        // An out-of-range offset on either side is refused with the range in the message.
        QVERIFY(HiddenConfig::storePortOffset(path, 55736).contains(QStringLiteral("0 to 55735")));
        QVERIFY(HiddenConfig::storePortOffset(path, -1).contains(QStringLiteral("0 to 55735")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[1]");
        file.close();
        // A file that is not a JSON object yields an error and is left byte for byte as it was.
        QVERIFY(HiddenConfig::storePortOffset(path, 5).contains(QStringLiteral("not a JSON object")));
        QCOMPARE(read(), QByteArray("[1]"));
    }

    // storeServerHost points every server host at one address and keeps the other members; the
    // default host takes them out again.
    void storesTheServerHostInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hidden-values.json"));
        // The default host into a missing file creates nothing, the same as an offset of 0.
        QCOMPARE(HiddenConfig::storeServerHost(path, QStringLiteral("127.0.0.1")), QString());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(HiddenConfig::storePortOffset(path, 300), QString());
        // One address replaces all four host keys, while the stored offset of 300 is kept.
        QCOMPARE(HiddenConfig::storeServerHost(path, QStringLiteral("127.0.0.7")), QString());
        HiddenConfig::LoadResult loaded = HiddenConfig::fromFile(path);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        for (const HiddenKey key :
             {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost})
            QCOMPARE(loaded.config->value(key), QStringLiteral("127.0.0.7"));
        QCOMPARE(loaded.config->portOffset(), 300);
        // Storing the default host removes the host members, leaving only portOffset.
        QCOMPARE(HiddenConfig::storeServerHost(path, QStringLiteral("127.0.0.1")), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().keys(),
                 QStringList{QStringLiteral("portOffset")});
        // An empty host is refused with an error text.
        QVERIFY(!HiddenConfig::storeServerHost(path, QString()).isEmpty());
    }

    void missingFileIsAnError()
    {
        // A missing file is an error naming its path, not a fall-back to defaults.
        const HiddenConfig::LoadResult loaded =
            HiddenConfig::fromFile(QStringLiteral("/nonexistent/hidden.json"));
        QVERIFY(!loaded.config);
        QVERIFY(loaded.error.contains(QStringLiteral("/nonexistent/hidden.json")));
    }
};

QTEST_GUILESS_MAIN(TestHiddenConfig)
#include "tst_hidden_config.moc"
