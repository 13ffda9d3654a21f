// The stand-in fixture's "pushServer" member: what loads, and every refusal named by its member.
#include "localservice/Fixture.h"
#include "localservice/LocalService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace hc::localservice;

namespace {

// The default fixture with its "pushServer" member replaced by pushServer (a JSON text).
std::optional<Fixture> withPushServer(const QByteArray& pushServer, QString* error)
{
    // Reads the default fixture from disk; if it cannot be read, every row stops here instead of
    // being reported as a refusal of pushServer.
    QFile file(QStringLiteral(HC_LOCALSERVICE_FIXTURE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the default fixture");
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Wraps the text as the value of "v" in an object and then takes that value. This makes any
    // JSON text, including the "[]" row, become the pushServer member as written.
    root.insert(QStringLiteral("pushServer"), QJsonDocument::fromJson("{\"v\":" + pushServer + "}")["v"]);
    // The fixture's own directory is passed as the base, as loading the file would use. Only the
    // pushServer member then differs from what defaultFixture loads.
    return Fixture::fromJson(QJsonDocument(root).toJson(), QFileInfo(file).absolutePath(), error);
}

} // namespace

class TestPushFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loads the fixture file untouched and checks the push server it describes. It also checks the
    // ports that ListenSpec derives from that server.
    void defaultFixture()
    {
        QString error;
        const std::optional<Fixture> f = Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->pushServer.listPorts, (QList<quint16>{8600, 8610, 8620, 8630}));
        QCOMPARE(f->pushServer.readCheckPorts, QList<quint16>{9600});
        QCOMPARE(f->pushServer.devices.size(), 1);
        const PushMessage m = f->pushServer.devices.first().first();
        QCOMPARE(m.id, 1001u);
        QCOMPARE(m.replyType, 2);
        QVERIFY(m.data.count(u'^') >= 12); // a push data record of at least 13 fields
        // With the base of 10000, each fixture port is moved up by that amount. The list port 8600
        // becomes 18600 and the read-check port 9600 becomes 19600.
        const auto spec = ListenSpec::fromFixture(*f, 10000, &error);
        QVERIFY(spec);
        QCOMPARE(spec->pushListPorts.first(), quint16(18600));
        QCOMPARE(spec->pushReadCheckPorts, QList<quint16>{19600});
    }

    void members_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: loads
        // Only an id is given here. The row checks that the other message members and the other
        // server members may be left out.
        QTest::newRow("messages with defaults")
            << QByteArray(R"({"listPorts":[0],"devices":{"t":[{"id":1}]}})") << QString();
        // 4294967295 is the largest unsigned 32-bit value. The "id above 32 bits" row checks that
        // one more, 4294967296, is refused.
        QTest::newRow("largest id") << QByteArray(R"({"devices":{"t":[{"id":4294967295}]}})") << QString();
        QTest::newRow("not an object") << QByteArray("[]") << R"("pushServer" is not an object)";
        QTest::newRow("unknown member")
            << QByteArray(R"({"port":1})") << R"("pushServer.port" is not a known member)";
        // 70000 is above 65535, the largest TCP port, so the list is refused as a whole.
        QTest::newRow("port out of range") << QByteArray(R"({"listPorts":[70000]})")
                                           << R"("pushServer.listPorts" is not a list of port numbers)";
        QTest::newRow("version above a byte")
            << QByteArray(R"({"version":256})")
            << R"("pushServer.version" is not a whole number from 0 to 255)";
        QTest::newRow("messages not a list")
            << QByteArray(R"({"devices":{"t":{}}})") << R"("pushServer.devices.t" is not a list of messages)";
        QTest::newRow("no id") << QByteArray(R"({"devices":{"t":[{"pushId":"P"}]}})")
                               << R"("pushServer.devices.t.0.id" is missing)";
        QTest::newRow("id above 32 bits") << QByteArray(R"({"devices":{"t":[{"id":4294967296}]}})")
                                          << R"("pushServer.devices.t.0.id" is not a whole number)";
        // The push id is 33 characters long, one more than the 32 allowed.
        QTest::newRow("push id of 33 bytes")
            << QByteArray(R"({"devices":{"t":[{"id":1,"pushId":"123456789012345678901234567890123"}]}})")
            << R"("pushServer.devices.t.0.pushId" is longer than 32 bytes)";
        // The time is 15 digits long, one more than the 14 allowed.
        QTest::newRow("time of 15 bytes")
            << QByteArray(R"({"devices":{"t":[{"id":1,"time":"202403051407091"}]}})")
            << R"("pushServer.devices.t.0.time" is longer than 14 bytes)";
        // The error names the message at index 1, the second one. The first use of an id is
        // accepted, so only the repeat is refused.
        QTest::newRow("an id twice") << QByteArray(R"({"devices":{"t":[{"id":1},{"id":1}]}})")
                                     << R"("pushServer.devices.t.1.id" repeats an id of this device)";
        QTest::newRow("unknown message member") << QByteArray(R"({"devices":{"t":[{"id":1,"alert":"x"}]}})")
                                                << R"("pushServer.devices.t.0.alert" is not a known member)";
    }

    void members()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QString problem;
        const std::optional<Fixture> f = withPushServer(json, &problem);
        // A row loads exactly when it expects no error; this catches both a wrong refusal and a
        // missing refusal.
        QCOMPARE(f.has_value(), error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2(problem.startsWith(QStringLiteral("fixture: ") + error), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestPushFixture)
#include "tst_push_fixture.moc"
