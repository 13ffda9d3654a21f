/*
 * Tests FTWCache, a file-per-entry byte store keyed by 32-character lower-case hex strings, which
 * drops and deletes entries more than seven days old according to the clock it is given. Also
 * tests QVTNetworkImage, which first shows a placeholder and then either the entry cached under
 * the MD5 of the URL or bytes from the fetch function it was given. Fetched bytes are stored under
 * that same key. Fetches run off the calling thread, so those tests wait with QTRY or semaphores.
 * A fixed clock lets the expiry rows set file times relative to kNow.
 */
#include "model/FTWCache.h"
#include "model/QVTExtensions.h"
#include "model/QVTNetworkImage.h"
#include "support/OptionalMetaTypes.h"

#include <QtTest>

#include <QBuffer>
#include <QSemaphore>

namespace {
// Has the only key shape the cache accepts: exactly 32 lower-case hex digits.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
// Fixed UTC time given to QVTFixedClock, so the entry ages depend only on setModified.
const QDateTime kNow(QDate(2024, 5, 20), QTime(12, 0), Qt::UTC);

// Encodes a 2×2 image of one colour as PNG, so a decoded pixel can be compared with the colour.
QByteArray pngOf(const QColor& color)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file must be open before Qt can change its modification time.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

class TestFTWCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A second store replaces the first. The 12-byte value with an embedded NUL comes back whole,
    // which shows the value is not cut short at the zero byte.
    void storesAndFindsBytes()
    {
        QTemporaryDir root;
        const QVTFixedClock clock(kNow);
        // The folder (and its parents) is made on the first store.
        const FTWCache cache(root.filePath(QStringLiteral("caches/FTWCaches")), clock);
        QCOMPARE(cache.objectForKey(kKey), OptionalBytes());
        QVERIFY(cache.setObject(QByteArray("first"), kKey));
        QVERIFY(cache.setObject(QByteArray("second\0bytes", 12), kKey));
        QCOMPARE(cache.objectForKey(kKey), OptionalBytes(QByteArray("second\0bytes", 12)));
        // The atomic write leaves nothing but the entry behind.
        QCOMPARE(
            QDir(cache.cacheDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{kKey});
        // resetCache removes the folder itself, and a later read then finds nothing.
        cache.resetCache();
        QVERIFY(!QFileInfo::exists(cache.cacheDirectory()));
        QCOMPARE(cache.objectForKey(kKey), OptionalBytes());
    }

    // The limit is inclusive. 604800 s (7 × 86400) is kept, and one second more is expired. A
    // modification time in the future is kept.
    void expiry_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        QTest::newRow("an hour") << qint64(3600) << true;
        QTest::newRow("exactly seven days") << qint64(604800) << true;
        QTest::newRow("one second more") << qint64(604801) << false;
        QTest::newRow("eight days") << qint64(8 * 86400) << false;
        QTest::newRow("in the future") << qint64(-3600) << true;
    }
    void expiry()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        QTemporaryDir root;
        const QVTFixedClock clock(kNow);
        const FTWCache cache(root.path(), clock);
        QVERIFY(cache.setObject(QByteArray("image"), kKey));
        const QString path = QDir(root.path()).filePath(kKey);
        // Sets the file's time to ageSeconds before kNow. A negative age puts it in the future.
        setModified(path, kNow.addSecs(-ageSeconds));
        QCOMPARE(cache.objectForKey(kKey), kept ? OptionalBytes("image") : OptionalBytes());
        // An expired entry is deleted by the read itself, not just hidden.
        QCOMPARE(QFileInfo::exists(path), kept);
    }

    // Anything but exactly 32 lower-case hex digits is refused. That includes path pieces such as
    // "../" or a leading '/', so a key cannot reach outside the folder.
    void refusesKeysThatAreNotDigests_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("upper-case") << "0123456789ABCDEF0123456789ABCDEF";
        QTest::newRow("31 digits") << "0123456789abcdef0123456789abcde";
        QTest::newRow("33 digits") << "0123456789abcdef0123456789abcdef0";
        QTest::newRow("parent folder") << "../0123456789abcdef0123456789abc";
        QTest::newRow("absolute path") << "/tmp/0123456789abcdef0123456789a";
        QTest::newRow("not hex") << "0123456789abcdef0123456789abcdeg";
        QTest::newRow("empty") << "";
    }
    void refusesKeysThatAreNotDigests()
    {
        QFETCH(QString, key);
        QTemporaryDir root;
        const FTWCache cache(root.filePath(QStringLiteral("c/FTWCaches")));
        QVERIFY(!cache.setObject(QByteArray("x"), key));
        QCOMPARE(cache.objectForKey(key), OptionalBytes());
        // A refused key must not create the cache folder or any of its parents.
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("c"))));
    }

    // A plain file sits where the folder should be, so creating the folder fails. setObject
    // reports false, and the read stays empty.
    void writeErrorsAreIgnored()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("FTWCaches")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        const FTWCache cache(blocker.fileName());
        QVERIFY(!cache.setObject(QByteArray("x"), kKey));
        QCOMPARE(cache.objectForKey(kKey), OptionalBytes());
    }

    // The default folder ends in "/FTWCaches", and a default-constructed cache uses it.
    void defaultFolderIsInUserCaches()
    {
        QVERIFY(FTWCache::defaultCacheDirectory().endsWith(QLatin1String("/FTWCaches")));
        QCOMPARE(FTWCache().cacheDirectory(), FTWCache::defaultCacheDirectory());
    }

    // A cache hit is shown during loadImageFromURL itself. No QTRY is needed: the placeholder
    // comes first, then the cached image. The fetch function is never called, and imageURL is
    // cleared afterwards.
    void loaderShowsCachedImageAtOnce()
    {
        QTemporaryDir root;
        const FTWCache cache(root.path());
        const QUrl url(QStringLiteral("https://example.invalid/a.png"));
        QVERIFY(cache.setObject(pngOf(Qt::red), QVTExtensions::MD5Hash(url.toString())));
        int fetches = 0;
        QVTNetworkImage view(cache, [&](const QUrl&) {
            ++fetches;
            return OptionalBytes();
        });
        QList<QImage> shown;
        connect(&view, &QVTNetworkImage::imageChanged, this,
                [&](const QImage& image) { shown.append(image); });
        QImage placeholder(1, 1, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        view.loadImageFromURL(url, placeholder);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], placeholder);
        QCOMPARE(shown[1].pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(view.imageURL(), QUrl());
        QCOMPARE(fetches, 0);
    }

    // The fetch ends on another thread, so QTRY waits for both the shown image and the cleared
    // URL. The stored bytes are exactly the fetched ones.
    void loaderDownloadsStoresAndShows()
    {
        QTemporaryDir root;
        const FTWCache cache(root.path());
        const QUrl url(QStringLiteral("https://example.invalid/b.png"));
        QVTNetworkImage view(cache, [](const QUrl&) { return OptionalBytes(pngOf(Qt::blue)); });
        view.loadImageFromURL(url, QImage());
        QTRY_COMPARE(view.image().isNull() ? QColor() : view.image().pixelColor(0, 0), QColor(Qt::blue));
        QTRY_COMPARE(view.imageURL(), QUrl());
        QCOMPARE(cache.objectForKey(QVTExtensions::MD5Hash(url.toString())), OptionalBytes(pngOf(Qt::blue)));
    }

    // The semaphore proves that the fetch ran before the checks. A failed fetch leaves the
    // placeholder, clears the URL and stores nothing.
    void loaderFailureKeepsPlaceholder()
    {
        QTemporaryDir root;
        const FTWCache cache(root.path());
        const QUrl url(QStringLiteral("https://example.invalid/c.png"));
        QSemaphore done;
        QVTNetworkImage view(cache, [&](const QUrl&) {
            done.release();
            return OptionalBytes();
        });
        QImage placeholder(1, 1, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        view.loadImageFromURL(url, placeholder);
        QVERIFY(done.tryAcquire(1, 5000));
        QTRY_COMPARE(view.imageURL(), QUrl());
        QCOMPARE(view.image(), placeholder);
        QCOMPARE(cache.objectForKey(QVTExtensions::MD5Hash(url.toString())), OptionalBytes());
    }

    // A download that ends after the view moved on to another URL neither shows its image nor
    // clears the newer URL.
    void loaderDropsStaleDownload()
    {
        QTemporaryDir root;
        const FTWCache cache(root.path());
        const QUrl first(QStringLiteral("https://example.invalid/old.png"));
        const QUrl second(QStringLiteral("https://example.invalid/new.png"));
        QSemaphore release;
        QVTNetworkImage view(cache, [&](const QUrl&) {
            release.acquire();
            return OptionalBytes(pngOf(Qt::red));
        });
        // The fetch blocks on the semaphore, so the URL can change while the first download is
        // still running.
        view.loadImageFromURL(first, QImage());
        view.setImageURL(second);
        release.release();
        const QString firstKey = QVTExtensions::MD5Hash(first.toString());
        // The stale bytes are still stored under the old URL's key; only showing them is skipped.
        QTRY_VERIFY(cache.objectForKey(firstKey).has_value());
        // Waits for the pool to finish, so any image the stale download would show has already
        // been queued.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents(); // delivers a show that was wrongly queued
        QVERIFY(view.image().isNull());
        // The newer URL set in between must survive the stale download finishing.
        QCOMPARE(view.imageURL(), second);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFTWCache)
#include "tst_ftwcache.moc"
