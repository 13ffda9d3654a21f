#pragma once
// The download operation for an image (AsyncDownloader) that also shows it: the image is decoded
// when the download ends and shown in an image view that fills the operation's container view.
//
// Only URLs of an image format (AsyncDownloader::isImageFormat) are loaded: the image loads of
// another URL call the failure action at once and give false. Cache names are the downloader's
// (the URL's SHA-256 hex) with the checked, lower-cased image extension. The end of a download
// (not cancelled) replaces the view's first child by an image view showing the decoded image
// (scaled to fill, following the view's size, corners rounded by cornerRadius when
// isRoundingCorner), caches the image, calls the success action and drops the data.
//
// The cached lookups (getCachedImage, getCachedImageData, getCachedImageView) read the cache only
// and give none when the URL is not an image format or nothing is cached. The container view is
// the operation's until a caller gives it a parent; UI thread only.
#include "push/AsyncDownloader.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace hc::ui {
class View;
}

namespace hc::push {

// Shows one image scaled to its whole size, corners optionally rounded.
class ScaledImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ScaledImageView(const QImage& image, QWidget* parent = nullptr);
    const QImage& image() const { return m_image; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    qreal m_cornerRadius = 0;
};

class AsyncImageViewQueue : public AsyncDownloader
{
    Q_OBJECT
public:
    // An empty container view, or one with the frame.
    explicit AsyncImageViewQueue(QNetworkAccessManager* network, QObject* parent = nullptr);
    AsyncImageViewQueue(QNetworkAccessManager* network, const QRect& frame, QObject* parent = nullptr);
    ~AsyncImageViewQueue() override;

    // "" when the URL is not an image format, else the cache name.
    static QString getImageFileName(const QString& urlText);
    QString getImageFilePath(const QString& name) const { return getFilePath(name); }
    bool cacheImage() { return cacheFile(); }

    // From the cache only: image() / imageData() are set, and the view shows the image.
    QWidget* getCachedImageView(const QString& urlText);
    std::optional<QImage> getCachedImage(const QString& urlText);
    std::optional<QByteArray> getCachedImageData(const QString& urlText);

    bool loadImageFromStringURL(const QString& urlText);
    bool loadImageFromURL(const QUrl& url);

    QWidget* view() const;
    const QImage& image() const { return m_image; }
    const QByteArray& imageData() const { return m_imageData; }
    bool isRoundingCorner() const { return m_roundingCorner; }
    void setRoundingCorner(bool on) { m_roundingCorner = on; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    uint tag() const { return m_tag; }
    void setTag(uint tag) { m_tag = tag; }

protected:
    QString cacheFileName(const QString& urlText) const override { return getImageFileName(urlText); }
    void didFinishLoading() override;

private:
    void showImage(bool rounded);

    QPointer<ui::View> m_view;
    QImage m_image;
    QByteArray m_imageData;
    bool m_roundingCorner = false;
    double m_cornerRadius = 0;
    uint m_tag = 0;
};

} // namespace hc::push
