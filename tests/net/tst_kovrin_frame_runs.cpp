// The envelope on long texts: many frames of every message type and many lengths back to back,
// decrypted in one call (one reading of the session, one cipher context whose IV is reset for each
// frame), must give exactly what decrypting each frame on its own gives.

#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"

#include <QtTest>

#include <string>

using namespace kovrin;

namespace {

QByteArray runBigEndian(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (24 - 8 * i));
    return out;
}
QByteArray runField(quint32 tag, const QByteArray& value)
{
    return runBigEndian(tag) + QByteArray::number(value.size()).rightJustified(9, '0') + value;
}
QByteArray runFrame(int type, int code, const QByteArray& payload)
{
    std::string out;
    if (Kovrin_BuildFrame(uchar(type), uchar(code),
                          reinterpret_cast<const unsigned char*>(payload.constData()), size_t(payload.size()),
                          out) != Ok)
        return {};
    return QByteArray::fromStdString(out);
}
// Key and IV: 24 + 8 bytes for triple DES, 16 + 16 for SEED and ARIA.
QByteArray keyIv()
{
    QByteArray k(32, '\0');
    for (int i = 0; i < k.size(); ++i)
        k[i] = char(0x30 + 7 * i);
    return k;
}
// Sessions of the three types over the same key and IV; the container one asks for the extra
// block and the device field, so that its messages hold three cipher texts.
QByteArray runSession(int code, int type)
{
    if (type != 100)
        return runFrame(type, code, QByteArray("env") + keyIv());
    const QByteArray option = QByteArray::fromHex("0101") + QByteArray(18, '\0') + "extra";
    return runFrame(100, code,
                    QByteArray::fromHex("0201") + runBigEndian(TagEnvelopedKey | TagOption | TagKeyIv) +
                        runField(TagEnvelopedKey, "enveloped") + runField(TagOption, option) +
                        runField(TagKeyIv, keyIv()));
}

QByteArray encryptRun(const QByteArray& s, const QByteArray& plain)
{
    char* out = nullptr;
    if (Kovrin_EncData1(s.constData(), reinterpret_cast<const unsigned char*>(plain.constData()),
                        long(plain.size()), &out) != Ok)
        return {};
    const QByteArray text(out);
    Kovrin_Free(out);
    return text;
}

} // namespace

class TestKovrinFrameRuns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(initialiseProviders());
        setBundleIdentifier("org.example.homecare");
    }

    void longTextsDecryptLikeSingleFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("triple DES") << int(TripleDes);
        QTest::newRow("SEED") << int(Seed);
        QTest::newRow("ARIA-128") << int(Aria128);
    }
    void longTextsDecryptLikeSingleFrames()
    {
        QFETCH(int, code);
        const QByteArray reader = runSession(code, 2);
        QByteArray text;
        QByteArray expected;
        for (int i = 1; i <= 120; ++i) {
            // Lengths around the block sizes, a NUL inside, the three message types in turn.
            QByteArray plain(i % 40 + 1, char('a' + i % 26));
            plain[0] = '\0';
            const QByteArray message = encryptRun(runSession(code, i % 3 == 0   ? 2
                                                                   : i % 3 == 1 ? 3
                                                                                : 100),
                                                  plain);
            QVERIFY2(!message.isEmpty(), qPrintable(QString::number(i)));

            SecretBytes alone;
            QCOMPARE(Kovrin_DecFrame(reader.constData(), message.constData(), alone), 0);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(alone.data()), qsizetype(alone.size())), plain);
            text += message;
            expected += plain;
        }
        QCOMPARE(Kovrin_CountFrames(text.constData()), 120);

        unsigned char* out = nullptr;
        long len = -1;
        QCOMPARE(Kovrin_DecData(reader.constData(), text.constData(), &out, &len), 0);
        QVERIFY(out != nullptr);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), len), expected);
        QCOMPARE(out[len], static_cast<unsigned char>(0));
        Kovrin_Free(out);

        // A frame that fails late in the run ends the call with its code and no output (a Base64
        // character of the last frame changed: its digest no longer matches).
        QByteArray broken = text;
        const qsizetype at = text.size() - 40;
        broken[at] = broken[at] == 'A' ? 'B' : 'A';
        out = nullptr;
        QCOMPARE(Kovrin_DecData(reader.constData(), broken.constData(), &out, &len), int(ErrDigest));
        QVERIFY(out == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestKovrinFrameRuns)
#include "tst_kovrin_frame_runs.moc"
