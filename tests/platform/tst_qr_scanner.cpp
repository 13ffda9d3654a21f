// The QR reading with ZXing on images made with ZXing's writer (one code, two codes in one
// picture, none, damaged input), the device profile's "qrImages" member and its scanner (one
// detection on the scanner's own thread, then stopped; a new start reads again), and the fake
// scanner's injection from a worker thread.
#include "platform/ui/QrScanner.h"
#include "platform/ui/fake/FakeQrScanner.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"
#include "platform/ui/qrscanner/QrFrameReader.h"
#include "platform/ui/qrscanner/QrImageCodec.h"

#include <QJsonArray>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <thread>

using namespace hc;

namespace {

QStringList texts(const QList<ui::QrCodeObject>& codes)
{
    QStringList out;
    for (const ui::QrCodeObject& code : codes)
        out << code.stringValue;
    return out;
}

// Two codes side by side on one white picture.
QImage twoCodes(const QString& left, const QString& right)
{
    const QImage a = qr::encodeQrImage(left, 200);
    const QImage b = qr::encodeQrImage(right, 200);
    QImage both(a.width() + b.width() + 40, qMax(a.height(), b.height()) + 40, QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(20, 20, a);
    painter.drawImage(20 + a.width(), 20, b);
    return both;
}

// Runs f on a thread of its own and returns its result.
template <class F> bool onWorker(F f)
{
    bool result = false;
    std::thread worker([&] { result = f(); });
    worker.join();
    return result;
}

// Records the handler's calls and the thread of each.
struct Recorder
{
    mutable QMutex mutex;
    QList<QStringList> calls;
    QList<QThread*> threads;
    ui::QrScanner::Handler handler()
    {
        return [this](const QList<ui::QrCodeObject>& codes) {
            QMutexLocker lock(&mutex);
            calls << texts(codes);
            threads << QThread::currentThread();
        };
    }
    int count() const
    {
        QMutexLocker lock(&mutex);
        return int(calls.size());
    }
};

// A handler that holds its first call until released.
struct Gate
{
    QSemaphore entered;
    QSemaphore release;
    QAtomicInt calls;
    ui::QrScanner::Handler handler()
    {
        return [this](const QList<ui::QrCodeObject>&) {
            if (calls.fetchAndAddRelaxed(1) == 0) {
                entered.release();
                release.acquire();
            }
        };
    }
};

} // namespace

class TestQrScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheWriterWrote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("attendance code") << QStringLiteral("HCEDU-2026-0001-1");
        QTest::newRow("Hangul") << QStringLiteral("치매전문교육 1차 출석");
        QTest::newRow("separators survive the reading") << QStringLiteral("A^B|C");
        QTest::newRow("long") << QString(300, u'x');
    }
    void readsWhatTheWriterWrote()
    {
        QFETCH(QString, text);
        const QImage image = qr::encodeQrImage(text, 240);
        QVERIFY(!image.isNull());
        QCOMPARE(texts(qr::decodeQrImage(image)), QStringList{text});
        // Colour, scaled and rotated pictures read the same.
        QCOMPARE(texts(qr::decodeQrImage(image.convertToFormat(QImage::Format_ARGB32).scaled(500, 500))),
                 QStringList{text});
        QCOMPARE(texts(qr::decodeQrImage(image.transformed(QTransform().rotate(90)))), QStringList{text});
    }

    void readsEveryCodeOfOnePicture()
    {
        const QStringList found =
            texts(qr::decodeQrImage(twoCodes(QStringLiteral("CODE-LEFT"), QStringLiteral("CODE-RIGHT"))));
        QCOMPARE(found.size(), 2);
        QVERIFY(found.contains(QStringLiteral("CODE-LEFT")));
        QVERIFY(found.contains(QStringLiteral("CODE-RIGHT")));
    }

    void readsNothingWhereThereIsNoCode()
    {
        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(qr::decodeQrImage(blank).isEmpty());
        QVERIFY(qr::decodeQrImage(QImage()).isEmpty());
        QImage noise(300, 300, QImage::Format_Grayscale8);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar((seed = seed * 1103515245 + 12345) >> 24);
        QVERIFY(qr::decodeQrImage(noise).isEmpty());
        // A code cut in half.
        const QImage half = qr::encodeQrImage(QStringLiteral("HCEDU-2026-0001-1"), 240).copy(0, 0, 120, 240);
        QVERIFY(qr::decodeQrImage(half).isEmpty());
    }

    void writerRefusesWhatDoesNotFit()
    {
        QVERIFY(qr::encodeQrImage(QString(8000, u'x'), 240).isNull());
        QVERIFY(qr::encodeQrImage(QStringLiteral("x"), 0).isNull());
    }

    void profileMember_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("missing") << "{}"
                                 << "" << QStringList();
        QTest::newRow("empty list") << R"({"qrImages": []})"
                                    << "" << QStringList();
        QTest::newRow("relative and absolute") << R"({"qrImages": ["a.png", "/tmp/b.png"]})"
                                               << "" << QStringList{"a.png", "/tmp/b.png"};
        QTest::newRow("not a list") << R"({"qrImages": "a.png"})"
                                    << "must be a list" << QStringList();
        QTest::newRow("number entry") << R"({"qrImages": ["a.png", 3]})"
                                      << "entry 1" << QStringList();
        QTest::newRow("empty entry") << R"({"qrImages": [""]})"
                                     << "entry 0" << QStringList();
    }
    void profileMember()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device-profile.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json.toUtf8());
        file.close();
        const qr::ProfileQrScannerFactory::LoadResult loaded = qr::ProfileQrScannerFactory::fromProfile(path);
        if (!error.isEmpty()) {
            QVERIFY(!loaded.factory);
            QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
            return;
        }
        QVERIFY2(loaded.factory, qPrintable(loaded.error));
        QStringList expected;
        for (const QString& f : files)
            expected << QDir(dir.path()).absoluteFilePath(f);
        QCOMPARE(loaded.factory->imagePaths(), expected);
    }

    void profileScannerDetectsOnceOnItsOwnThread()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one.png"));
        const QString two = dir.filePath(QStringLiteral("two.png"));
        const QString blank = dir.filePath(QStringLiteral("blank.png"));
        QVERIFY(qr::encodeQrImage(QStringLiteral("HCEDU-2026-0001-1"), 240).save(one));
        QVERIFY(qr::encodeQrImage(QStringLiteral("HCEDU-2026-0001-2"), 240).save(two));
        QImage white(50, 50, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(blank));
        // A picture without a code and a missing file add nothing; the others make one detection.
        qr::ProfileQrScanner scanner({one, blank, dir.filePath(QStringLiteral("missing.png")), two},
                                     qr::decodeQrImage);
        Recorder recorder;
        scanner.setHandler(recorder.handler());
        QWidget parent;
        QVERIFY(scanner.makePreview(&parent));

        scanner.startRunning();
        QTRY_COMPARE(recorder.count(), 1);
        QVERIFY(!scanner.isRunning());
        QCOMPARE(recorder.calls.at(0), (QStringList{"HCEDU-2026-0001-1", "HCEDU-2026-0001-2"}));
        QVERIFY(recorder.threads.at(0) != QThread::currentThread());

        scanner.startRunning(); // the next scan reads again
        QTRY_COMPARE(recorder.count(), 2);
    }

    void profileScannerWithoutCodesDetectsNothing()
    {
        Recorder recorder;
        {
            qr::ProfileQrScanner scanner({QStringLiteral("/nonexistent/qr.png")}, qr::decodeQrImage);
            scanner.setHandler(recorder.handler());
            scanner.startRunning();
            QVERIFY(scanner.isRunning());
        } // the destructor lets the read finish
        QCOMPARE(recorder.count(), 0);
    }

    // A read that ends after stopRunning() delivers nothing: the queue is held inside the first
    // delivery while the next scan starts and stops.
    void stoppedProfileScannerDeliversNothing()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one.png"));
        QVERIFY(qr::encodeQrImage(QStringLiteral("HCEDU-2026-0001-1"), 240).save(one));
        Gate gate;
        {
            qr::ProfileQrScanner scanner({one}, qr::decodeQrImage);
            scanner.setHandler(gate.handler());
            scanner.startRunning();
            gate.entered.acquire();
            scanner.startRunning(); // queued behind the held delivery
            scanner.stopRunning();
            gate.release.release();
        } // the destructor lets the second read finish
        QCOMPARE(gate.calls.loadRelaxed(), 1);
    }

    // The camera's frames: pictures without a code keep the reader running; the first with codes
    // is the one detection; a stopped reader takes nothing; a new start reads again.
    void frameReaderDetectsTheFirstFrameWithACode()
    {
        Recorder recorder;
        qr::QrFrameReader reader(recorder.handler());
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const QImage code = twoCodes(QStringLiteral("CODE-1"), QStringLiteral("CODE-2"));

        QVERIFY(!reader.offer(code)); // not started
        reader.start();
        QVERIFY(!reader.offer(QImage()));
        QVERIFY(reader.offer(blank));
        reader.waitForReads();
        QVERIFY(reader.isRunning());
        QCOMPARE(recorder.count(), 0);

        QVERIFY(reader.offer(code));
        reader.waitForReads();
        QVERIFY(!reader.isRunning());
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(QSet<QString>(recorder.calls.at(0).begin(), recorder.calls.at(0).end()),
                 (QSet<QString>{"CODE-1", "CODE-2"}));
        QVERIFY(recorder.threads.at(0) != QThread::currentThread());
        QVERIFY(!reader.offer(code)); // one detection per start

        reader.start();
        QVERIFY(reader.offer(code));
        reader.waitForReads();
        QCOMPARE(recorder.count(), 2);
    }

    // A read that ends after stop() detects nothing: the queue is held inside the first detection
    // while the next read is taken and the reader stopped.
    void frameReaderStoppedDuringARead()
    {
        Gate gate;
        qr::QrFrameReader reader(gate.handler());
        const QImage code = qr::encodeQrImage(QStringLiteral("CODE-1"), 200);
        reader.start();
        QVERIFY(reader.offer(code));
        gate.entered.acquire();
        reader.start();
        QVERIFY(reader.offer(code)); // queued behind the held detection
        reader.stop();
        gate.release.release();
        reader.waitForReads();
        QCOMPARE(gate.calls.loadRelaxed(), 1);
    }

    void fakeScannerTakesCodesFromAWorker()
    {
        ui::FakeQrScannerFactory factory;
        std::unique_ptr<ui::QrScanner> scanner = factory.create();
        QCOMPARE(factory.last(), scanner.get());
        Recorder recorder;
        scanner->setHandler(recorder.handler());
        ui::FakeQrScanner* fake = factory.last();
        QVERIFY(!onWorker([&] { return fake->inject({{QStringLiteral("X")}}); }));
        scanner->startRunning();
        QVERIFY(onWorker([&] { return fake->inject({{QStringLiteral("A")}, {QStringLiteral("B")}}); }));
        QVERIFY(!scanner->isRunning());
        QCOMPARE(recorder.calls, (QList<QStringList>{{"A", "B"}}));
        QVERIFY(recorder.threads.at(0) != QThread::currentThread());
        scanner.reset();
        QCOMPARE(factory.last(), nullptr);
    }

    void defaultScannerReadsNothing()
    {
        std::unique_ptr<ui::QrScanner> scanner = ui::NoCameraQrScannerFactory().create();
        QWidget parent;
        QVERIFY(scanner->makePreview(&parent));
        scanner->startRunning();
        QVERIFY(scanner->isRunning());
        scanner->stopRunning();
        QVERIFY(!scanner->isRunning());
    }
};

QTEST_MAIN(TestQrScanner)
#include "tst_qr_scanner.moc"
