// The download operations against the stand-in's file server: files cached under a hash of their
// URL in <documents>/saveData/image, written once, image loads only for image formats, and the
// image shown in the operation's view.
#include "localservice/DownloadFileServer.h"
#include "platform/fake/FakePlatform.h"
#include "push/AsyncDownloader.h"
#include "push/ui/AsyncImageViewQueue.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using hc::localservice::DownloadFileServer;
using hc::push::AsyncDownloader;
using hc::push::AsyncImageViewQueue;
using hc::push::ScaledImageView;

namespace {

// An unreadable file gives empty bytes, so a missing cache file fails the comparison that uses it
// instead of stopping the run.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops the run on a failed open or a short write, because later comparisons assume the served
// file holds exactly these bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Encodes a square single-colour image as PNG in memory; a 64 by 64 image gives bytes of another
// size than the 4 by 4 fixture.
QByteArray pngBytes(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The expected start of every cache name: SHA-256 of the URL in encoded form, as 64 lower-case hex
// digits.
QString sha256(const QString& url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QUrl(url).toEncoded(), QCryptographicHash::Sha256).toHex());
}

// What an operation's actions received.
struct Outcome
{
    int succeeded = 0;
    int failed = 0;
    QByteArray data; // data() when the success action ran
    // Copies data() while the action runs, because the operation drops its data once the success
    // action returns.
    AsyncDownloader::Action success()
    {
        return [this](AsyncDownloader* op) {
            ++succeeded;
            data = op->data();
        };
    }
    AsyncDownloader::Action failure()
    {
        return [this](AsyncDownloader*) { ++failed; };
    }
    // Becomes true once either action has run; the QTRY checks poll it while the event loop
    // delivers the reply.
    bool ended() const { return succeeded + failed > 0; }
};

} // namespace

class TestPushDownloads : public QObject
{
    Q_OBJECT

    hc::fake::ScopedFakePlatform m_platform;
    std::unique_ptr<QTemporaryDir> m_root; // holds documents/ and served/
    // Serves the served/ folder under /files/ on a port the system picks.
    std::unique_ptr<DownloadFileServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QString documents() const { return m_root->filePath(QStringLiteral("documents")); }
    QString served(const QString& name) const { return m_root->filePath(QStringLiteral("served/") + name); }
    QString url(const QString& rest) const
    {
        return QStringLiteral("http://127.0.0.1:%1/files/%2").arg(m_server->port()).arg(rest);
    }
    QString cachePath(const QString& name) const
    {
        return documents() + QStringLiteral("/saveData/image/") + name;
    }

    // Each operation gets this test's documents folder and the outcome's actions; the outcome must
    // outlive the operation, since the actions hold a pointer to it.
    template <class Op> std::unique_ptr<Op> makeOperation(Outcome& outcome)
    {
        auto op = std::make_unique<Op>(m_network.get());
        op->setDocumentsDirectory(documents());
        op->setDelegate(outcome.success(), outcome.failure());
        return op;
    }

    // Every file below the temporary root, relative to it.
    QStringList filesBelowRoot() const
    {
        QStringList files;
        // Hidden files are listed too, so a cache file whose name starts with a dot could not go
        // unseen.
        QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_root->path()).relativeFilePath(it.next());
        // Sorted, so the comparisons against a written list do not depend on directory order.
        files.sort();
        return files;
    }

private Q_SLOTS:
    // A fresh temporary root for every test, so a file cached by one test is never found by the
    // next.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("served")));
        QVERIFY(QFile::copy(QStringLiteral(HC_SOURCE_DIR "/localservice/fixtures/files/notice.png"),
                            served(QStringLiteral("notice.png"))));
        writeFile(served(QStringLiteral("readme.txt")), "plain text\n");
        m_server = std::make_unique<DownloadFileServer>(m_root->filePath(QStringLiteral("served")));
        QString error;
        // Port 0 lets the system choose a free port, read back later through port().
        QVERIFY2(m_server->start({QHostAddress(QHostAddress::LocalHost)}, {0}, &error), qPrintable(error));
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // Torn down in reverse order of creation: the network manager before the server it talks
        // to, and the folder the server serves last.
        m_network.reset();
        m_server.reset();
        m_root.reset();
    }

    void imageFormats_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("image");
        // The extension is taken from the last segment of the URL's path, in any case; the query
        // and a folder's extension do not count.
        QTest::newRow("png") << "http://h/a/b.png" << true;
        QTest::newRow("PNG in capitals") << "http://h/a/B.PNG" << true;
        QTest::newRow("jpeg") << "http://h/x.jpeg" << true;
        QTest::newRow("webp") << "http://h/x.webp" << true;
        QTest::newRow("pnm") << "http://h/x.pnm" << true;
        QTest::newRow("a query is not the extension") << "http://h/x.png?v=1.pdf" << true;
        QTest::newRow("pdf") << "http://h/a/b.pdf" << false;
        QTest::newRow("no extension") << "http://h/a/b" << false;
        QTest::newRow("extension of a folder only") << "http://h/a.png/b" << false;
        QTest::newRow("empty") << "" << false;
    }

    void imageFormats()
    {
        QFETCH(QString, url);
        QFETCH(bool, image);
        QCOMPARE(AsyncDownloader::isImageFormat(QUrl(url)), image);
        // The image file name is empty exactly for the URLs that are not an image format.
        QCOMPARE(AsyncImageViewQueue::getImageFileName(url).isEmpty(), !image);
    }

    // Cache names are the URL's SHA-256 plus a plain lower-cased extension; nothing of the path.
    void cacheNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("suffix"); // after the hash
        QTest::newRow("image") << "http://h/a/b.png"
                               << ".png";
        QTest::newRow("capitals lower-cased") << "http://h/a/B.JPG"
                                              << ".jpg";
        // Parent segments change nothing but the hash, since the name keeps only the extension.
        QTest::newRow("parent segments") << "http://h/a/../../../../etc/b.png"
                                         << ".png";
        QTest::newRow("parent segment as the last component") << "http://h/a/.."
                                                              << "";
        // An extension with a space or of nine letters is dropped, leaving the bare hash.
        QTest::newRow("extension with other characters") << "http://h/a/b.p%20g"
                                                         << "";
        QTest::newRow("long extension") << "http://h/a/b.abcdefghi"
                                        << "";
        QTest::newRow("plain file") << "http://h/a/notes.TXT"
                                    << ".txt";
    }

    void cacheNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, suffix);
        const QString name = AsyncDownloader::getFileName(url);
        QCOMPARE(name, sha256(url) + suffix);
        AsyncDownloader op(m_network.get());
        op.setDocumentsDirectory(documents());
        QCOMPARE(op.getFilePath(name), cachePath(name));
        // An empty URL gives no name at all.
        QVERIFY(AsyncDownloader::getFileName(QString()).isEmpty());
        // A name with a path in it is never a cache path.
        QVERIFY(op.getFilePath(QStringLiteral("../b.png")).isEmpty());
        // A bare ".." is refused just as a name with a folder in it.
        QVERIFY(op.getFilePath(QStringLiteral("..")).isEmpty());
    }

    // An image is downloaded, shown, cached under its hash, and then served from the cache.
    void imageDownloadedAndCachedByHash()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncImageViewQueue>(outcome);
        // The view is sized before loading so the shown child takes this 40 by 30 geometry.
        op->view()->resize(40, 30);
        op->setRoundingCorner(true);
        op->setCornerRadius(6);
        const QString address = url(QStringLiteral("notice.png"));
        QVERIFY(op->getCachedImage(address) == std::nullopt);
        QVERIFY(op->loadImageFromStringURL(address));
        // Waits with the event loop running until the download ends, or fails after the macro's
        // timeout.
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(outcome.succeeded, 1);
        const QByteArray original = readFile(served(QStringLiteral("notice.png")));
        QCOMPARE(outcome.data, original);
        QVERIFY(op->data().isEmpty()); // dropped after the success action
        QVERIFY(op->isFinished());
        // The fixture image is 4 by 4 pixels, read back after decoding the downloaded bytes.
        QCOMPARE(op->image().size(), QSize(4, 4));
        auto* shown = op->view()->findChild<ScaledImageView*>();
        QVERIFY(shown);
        QCOMPARE(shown->geometry(), QRect(0, 0, 40, 30));
        QCOMPARE(shown->cornerRadius(), 6.0);

        const QString name = sha256(address) + QStringLiteral(".png");
        QCOMPARE(op->getFile(), cachePath(name));
        QCOMPARE(readFile(cachePath(name)), original);
        // Exactly one file was written, under saveData/image, and nothing else appeared below the
        // root.
        QCOMPARE(filesBelowRoot(),
                 (QStringList{QStringLiteral("documents/saveData/image/") + name,
                              QStringLiteral("served/notice.png"), QStringLiteral("served/readme.txt")}));

        // From the cache, without the server.
        m_server->stop();
        // The server is stopped, so everything this operation returns must come from the cache.
        AsyncImageViewQueue cached(m_network.get());
        cached.setDocumentsDirectory(documents());
        QCOMPARE(cached.getCachedImage(address)->size(), QSize(4, 4));
        QCOMPARE(*cached.getCachedImageData(address), original);
        // The cached view is the operation's own view, holding one ScaledImageView.
        QCOMPARE(cached.getCachedImageView(address), cached.view());
        QCOMPARE(cached.view()->findChildren<ScaledImageView*>().size(), 1);
        // A URL never downloaded has no cached image.
        QVERIFY(!cached.getCachedImage(url(QStringLiteral("other.png"))));
    }

    // A second load on the same operation starts with empty data, and a file already cached is not
    // written again.
    void secondLoadStartsEmptyAndCacheIsNotRewritten()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncDownloader>(outcome);
        const QString address = url(QStringLiteral("notice.png"));
        const QByteArray first = readFile(served(QStringLiteral("notice.png")));
        QVERIFY(op->loadFileFromStringURL(address));
        QTRY_COMPARE(outcome.succeeded, 1);
        // Replacing the served file lets the second body be told apart from the first.
        const QByteArray bigger = pngBytes(64, Qt::red);
        writeFile(served(QStringLiteral("notice.png")), bigger);

        QVERIFY(op->loadFileFromStringURL(address));
        QTRY_COMPARE(outcome.succeeded, 2);
        // Equal to the new body only, so the data buffer was emptied before the second load.
        QCOMPARE(outcome.data, bigger); // not appended to the first body
        // The cache still holds the first body: a file already cached is not written again.
        QCOMPARE(readFile(op->getFile()), first);
        // Both loads reached the server, so the plain download does not answer from the cache.
        QCOMPARE(m_server->requests().size(), 2);

        // A load dropped by the next one calls nothing; the next one's data is its own.
        QVERIFY(op->loadFileFromStringURL(url(QStringLiteral("readme.txt"))));
        // Starting this load drops the readme load at once; only this one's success is counted.
        QVERIFY(op->loadFileFromStringURL(address));
        QTRY_COMPARE(outcome.succeeded, 3);
        QCOMPARE(outcome.data, bigger);
        QCOMPARE(outcome.failed, 0);
    }

    // A URL with "../" cannot place a file outside the cache folder.
    void parentSegmentsCannotEscape()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncImageViewQueue>(outcome);
        // The "../" parts sit in the query, which the server does not use, and the cache name is
        // the hash of the whole URL.
        const QString address = url(QStringLiteral("notice.png?name=../../../../escape.png"));
        QVERIFY(op->loadImageFromStringURL(address));
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(outcome.succeeded, 1);
        const QString name = sha256(address) + QStringLiteral(".png");
        QCOMPARE(filesBelowRoot(),
                 (QStringList{QStringLiteral("documents/saveData/image/") + name,
                              QStringLiteral("served/notice.png"), QStringLiteral("served/readme.txt")}));
        // The server refuses a path that climbs; nothing is cached then.
        Outcome climbing;
        auto other = makeOperation<AsyncImageViewQueue>(climbing);
        // The request path climbs out of /files/, which the server answers with an error, so the
        // failure action runs.
        QVERIFY(other->loadImageFromStringURL(url(QStringLiteral("../../served/notice.png"))));
        QTRY_VERIFY(climbing.ended());
        QCOMPARE(climbing.failed, 1);
        // Still the three files from before: the failed load left nothing in the cache.
        QCOMPARE(filesBelowRoot().size(), 3);
    }

    // The image loads refuse a URL that is not an image format at once; the plain download takes it.
    void nonImageRefusedByTheImageLoad()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncImageViewQueue>(outcome);
        // A text URL is refused inside the call, and the failure action has already run when it
        // returns.
        QVERIFY(!op->loadImageFromStringURL(url(QStringLiteral("readme.txt"))));
        QCOMPARE(outcome.failed, 1); // before the call returned
        // An empty URL is refused without calling the failure action again.
        QVERIFY(!op->loadImageFromStringURL(QString()));
        QCOMPARE(outcome.failed, 1);
        QVERIFY(!op->getCachedImageView(url(QStringLiteral("readme.txt"))));
        // Gives any request that had been started a chance to reach the server; none did.
        QCoreApplication::processEvents();
        QVERIFY(m_server->requests().isEmpty());

        Outcome plain;
        auto download = makeOperation<AsyncDownloader>(plain);
        QVERIFY(!download->loadFileFromStringURL(QString()));
        // The plain download takes only the served http URL: an empty URL and a file URL are
        // refused.
        QVERIFY(!download->loadFileFromStringURL(QStringLiteral("file:///etc/hostname")));
        QVERIFY(download->loadFileFromStringURL(url(QStringLiteral("readme.txt"))));
        QTRY_COMPARE(plain.succeeded, 1);
        // The cache name of a non-image keeps its lower-cased extension.
        QCOMPARE(QFileInfo(download->getFile()).fileName(),
                 sha256(url(QStringLiteral("readme.txt"))) + QStringLiteral(".txt"));
    }

    // The stand-in announces each file's length; names that are not one plain component are 404.
    void fileServerAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("image") << "/files/notice.png" << 200;
        QTest::newRow("text") << "/files/readme.txt" << 200;
        QTest::newRow("missing") << "/files/none.png" << 404;
        QTest::newRow("hidden name") << "/files/.notice.png" << 404;
        // An encoded slash makes the name more than one component, so it is refused as well.
        QTest::newRow("encoded parent") << "/files/..%2Fserved%2Fnotice.png" << 404;
        QTest::newRow("outside /files/") << "/served/notice.png" << 404;
    }

    void fileServerAnswers()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QUrl address(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        // StrictMode takes the row's percent escapes as already encoded, so "..%2F" is sent as
        // written.
        address.setPath(path, QUrl::StrictMode);
        std::unique_ptr<QNetworkReply> reply(m_network->get(QNetworkRequest(address)));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        const QByteArray body = reply->readAll();
        // The announced length matches the body for error answers as well as for files.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(body.size()));
        if (status == 200)
            QCOMPARE(body, readFile(served(path.section(u'/', -1))));
    }

    // A missing file reaches the failure action and caches nothing.
    void httpErrorIsAFailure()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncDownloader>(outcome);
        QVERIFY(op->loadFileFromStringURL(url(QStringLiteral("missing.png"))));
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(outcome.failed, 1);
        // A failed download leaves no cache file to report.
        QVERIFY(op->getFile().isEmpty());
        QVERIFY(op->isFinished());
    }

    // start / cancel / stop and their announcements; a cancelled download calls no action.
    void operationState()
    {
        Outcome outcome;
        auto op = makeOperation<AsyncDownloader>(outcome);
        QSignalSpy executing(op.get(), &AsyncDownloader::executingChanged);
        QSignalSpy finished(op.get(), &AsyncDownloader::finishedChanged);
        QVERIFY(op->isConcurrent());
        op->start();
        // start alone makes the operation executing; the load started next is cut short by cancel.
        QVERIFY(op->isExecuting());
        QVERIFY(op->loadFileFromStringURL(url(QStringLiteral("notice.png"))));
        op->cancel();
        QVERIFY(op->isCancelled());
        QVERIFY(!op->isExecuting());
        QVERIFY(op->isFinished());
        // One executingChanged from start and one from cancel; finishedChanged only from cancel.
        QCOMPARE(executing.size(), 2);
        QCOMPARE(finished.size(), 1);
        QCoreApplication::processEvents();
        // After the queued events run, a cancelled download has called neither action.
        QCOMPARE(outcome.succeeded + outcome.failed, 0);

        Outcome other;
        auto cancelledFirst = makeOperation<AsyncDownloader>(other);
        cancelledFirst->cancel();
        // Cancelling before start does not finish the operation; the later start finishes it at
        // once without executing.
        QVERIFY(!cancelledFirst->isFinished()); // it was not executing
        cancelledFirst->start();
        QVERIFY(cancelledFirst->isFinished());
        QVERIFY(!cancelledFirst->isExecuting());
    }
};

// QTEST_MAIN sets up a full application object, which the views the image tests create and inspect
// need.
QTEST_MAIN(TestPushDownloads)
#include "tst_push_downloads.moc"
