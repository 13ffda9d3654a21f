#pragma once
// Loads an image from a URL for one image view: shows a placeholder at once, then the image from
// the disk cache (FTWCache, keyed by the MD5 of the URL text) or, failing that, from the network
// on a background thread. The view connects imageChanged() and shows what it receives.
//
// Lives on the main thread. The download runs on the global thread pool; the image reaches the
// view on the main thread while the download thread waits, and only when the view's imageURL()
// still equals the URL it downloaded.
#include "model/FTWCache.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QVTNetworkImage : public QObject
{
    Q_OBJECT
public:
    // Blocking download of a URL's bytes; none when it fails. Called on a background thread.
    using Fetcher = std::function<std::optional<QByteArray>(const QUrl&)>;

    explicit QVTNetworkImage(QObject* parent = nullptr);
    QVTNetworkImage(FTWCache cache, Fetcher fetcher, QObject* parent = nullptr);
    ~QVTNetworkImage() override;

    // The URL being loaded into this view; empty when no load is under way. Thread-safe.
    QUrl imageURL() const;
    void setImageURL(const QUrl& url);

    // Shows the placeholder, then the cached image at once, or starts the download.
    void loadImageFromURL(const QUrl& url, const QImage& placeholderImage);

    // The image last shown.
    QImage image() const { return m_image; }

    // A fetcher that downloads with QNetworkAccessManager (60 s transfer timeout).
    static Fetcher networkFetcher();

Q_SIGNALS:
    void imageChanged(const QImage& image);

private:
    struct Shared;
    void show(const QImage& image);

    std::shared_ptr<Shared> m_shared;
    FTWCache m_cache;
    Fetcher m_fetcher;
    QImage m_image;
};
