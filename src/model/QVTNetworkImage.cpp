/*
 * Shows a placeholder for one view, then an image taken from the cache or from a download on the
 * thread pool. The URL in the shared record marks the load in progress: loadImageFromURL sets it,
 * a cache hit clears it, and the download task compares it with its own URL before showing the
 * image and clears it if it still matches. The task holds the shared record through a shared
 * pointer and the view through a QPointer, so it can finish after the view is destroyed.
 */
#include "model/QVTNetworkImage.h"

#include "model/QVTExtensions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

// State the download thread shares with the view; outlives the view while a download runs.
struct QVTNetworkImage::Shared
{
    mutable QMutex mutex;
    QUrl imageURL;
};

// Uses a default-constructed cache and the network fetcher.
QVTNetworkImage::QVTNetworkImage(QObject* parent) : QVTNetworkImage(FTWCache(), networkFetcher(), parent) {}

QVTNetworkImage::QVTNetworkImage(FTWCache cache, Fetcher fetcher, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_cache(std::move(cache)),
      m_fetcher(std::move(fetcher))
{
}

QVTNetworkImage::~QVTNetworkImage() = default;

QUrl QVTNetworkImage::imageURL() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->imageURL;
}

void QVTNetworkImage::setImageURL(const QUrl& url)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->imageURL = url;
}

void QVTNetworkImage::show(const QImage& image)
{
    m_image = image;
    Q_EMIT imageChanged(image);
}

void QVTNetworkImage::loadImageFromURL(const QUrl& url, const QImage& placeholderImage)
{
    setImageURL(url);
    show(placeholderImage);

    // The key is the MD5 of the fully encoded URL text, the same key the download stores its bytes
    // under.
    const QString key = QVTExtensions::MD5Hash(url.toString(QUrl::FullyEncoded));
    if (const std::optional<QByteArray> cached = m_cache.objectForKey(key)) {
        // A cache hit finishes the load at once, so the URL is cleared. An earlier download of
        // this URL that ends later then finds no match and shows nothing.
        setImageURL(QUrl());
        // Bytes that are no image leave the placeholder in place.
        if (const QImage image = QImage::fromData(*cached); !image.isNull())
            show(image);
        return;
    }
    // Without a fetcher the placeholder stays and imageURL keeps the URL.
    if (!m_fetcher)
        return;

    QPointer<QVTNetworkImage> view(this);
    std::shared_ptr<Shared> shared = m_shared;
    QThreadPool::globalInstance()->start(
        [view, shared, url, key, cache = m_cache, fetcher = m_fetcher]() {
            // Fetched bytes are cached even when they do not form an image; a failed fetch caches
            // nothing.
            const std::optional<QByteArray> bytes = fetcher(url);
            QImage image;
            if (bytes) {
                image = QImage::fromData(*bytes);
                cache.setObject(*bytes, key);
            }
            bool stillWanted = false;
            {
                QMutexLocker lock(&shared->mutex);
                stillWanted = shared->imageURL == url;
            }
            QCoreApplication* app = QCoreApplication::instance();
            // BlockingQueuedConnection runs show on the application object's thread and waits for
            // it, so the URL is cleared only after the image is shown.
            if (!image.isNull() && stillWanted && app) {
                // Show on the main thread and wait for it; the view may be gone by then.
                QMetaObject::invokeMethod(
                    app,
                    [view, image]() {
                        if (view)
                            view->show(image);
                    },
                    Qt::BlockingQueuedConnection);
            }
            // Done with this URL; a newer load of another URL keeps its own.
            QMutexLocker lock(&shared->mutex);
            if (shared->imageURL == url)
                shared->imageURL = QUrl();
        },
        QThread::HighPriority);
}

QVTNetworkImage::Fetcher QVTNetworkImage::networkFetcher()
{
    return [](const QUrl& url) -> std::optional<QByteArray> {
        // Each call creates its own manager and event loop on the calling thread. The loop runs
        // until the reply finishes, or until the 60000 ms transfer timeout ends the reply with an
        // error.
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setTransferTimeout(60000);
        QNetworkReply* reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        std::optional<QByteArray> bytes;
        // Any network error gives none. The reply is deleted before the manager leaves scope.
        if (reply->error() == QNetworkReply::NoError)
            bytes = reply->readAll();
        delete reply;
        return bytes;
    };
}
