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
    void cleanup() { HiddenConfig::resetToDefaults(); }

    void defaultsPointEveryHostAtLoopback()
    {
        const HiddenConfig& config = HiddenConfig::defaults();
        for (HiddenKey host : {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost})
            QCOMPARE(config.value(host), QStringLiteral("127.0.0.1"));
        for (int i = 0; i < hc::kHiddenKeyCount; ++i) {
            const auto key = HiddenKey(i);
            QVERIFY2(!config.value(key).isEmpty(), qPrintable(HiddenConfig::keyName(key)));
            QCOMPARE(hc::decodeHiddenString(config.encoded(key)), std::optional<QString>(config.value(key)));
        }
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
        QCOMPARE(loaded.config->value(HiddenKey::HostK), QStringLiteral("127.0.0.1"));

        HiddenConfig::install(*loaded.config);
        QCOMPARE(HiddenConfig::current()->value(HiddenKey::HostS), QStringLiteral("10.1.2.3"));
        HiddenConfig::resetToDefaults();
        QCOMPARE(HiddenConfig::current()->value(HiddenKey::HostS), QStringLiteral("127.0.0.1"));
    }

    void badValueIsALoudError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        const auto member = [](const char* name, const QJsonValue& value) {
            return QJsonDocument(QJsonObject{{QLatin1String(name), value}}).toJson(QJsonDocument::Compact);
        };
        const auto encoded = [](const QByteArray& bytes) {
            return QString::fromLatin1(hc::encodeHiddenData(bytes));
        };
        QTest::newRow("not JSON") << QByteArray("hostK=1") << "not a JSON object";
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("unknown name") << member("hostX", encoded("127.0.0.1")) << "\"hostX\"";
        QTest::newRow("not a text") << member("hostK", 1) << "\"hostK\"";
        QTest::newRow("null") << member("hostL", QJsonValue::Null) << "\"hostL\"";
        QTest::newRow("plain host") << member("hostK", QStringLiteral("127.0.0.1")) << "\"hostK\"";
        QTest::newRow("lone symbol") << member("fallbackHost", QStringLiteral("yQJ7y")) << "\"fallbackHost\"";
        QTest::newRow("decodes to empty") << member("apiPath", QStringLiteral("{{")) << "\"apiPath\"";
        QTest::newRow("decodes to blanks") << member("hostK", encoded("  ")) << "\"hostK\"";
        QTest::newRow("not UTF-8") << member("port", encoded("\xff\xfe")) << "\"port\"";
    }
    void badValueIsALoudError()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        const HiddenConfig::LoadResult loaded = HiddenConfig::fromJson(json);
        QVERIFY(!loaded.config);
        QVERIFY2(loaded.error.contains(mentions), qPrintable(loaded.error));
    }

    void missingFileIsAnError()
    {
        const HiddenConfig::LoadResult loaded =
            HiddenConfig::fromFile(QStringLiteral("/nonexistent/hidden.json"));
        QVERIFY(!loaded.config);
        QVERIFY(loaded.error.contains(QStringLiteral("/nonexistent/hidden.json")));
    }
};

QTEST_GUILESS_MAIN(TestHiddenConfig)
#include "tst_hidden_config.moc"
