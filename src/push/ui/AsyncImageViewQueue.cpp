/*
 * Implements the image download operation and the widget that paints its image. Loads start only
 * for image-format URLs, and each load first drops any running connection. A finished download is
 * decoded into m_image and shown in a ScaledImageView that replaces the container's first child;
 * the image is then cached, the success action runs, and the data is cleared. The cached lookups
 * read the file named by getCachedFile and store the result in m_image or m_imageData.
 */
#include "push/ui/AsyncImageViewQueue.h"

#include "platform/Log.h"
#include "platform/ui/View.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace hc::push {

ScaledImageView::ScaledImageView(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {}

void ScaledImageView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

// A rounded clip is applied only when a radius is set. drawImage into the full rect stretches the
// image to the widget's size and does not keep its aspect ratio.
void ScaledImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(QRectF(rect()), m_image); // scaled to fill
}

AsyncImageViewQueue::AsyncImageViewQueue(QNetworkAccessManager* network, QObject* parent)
    : AsyncImageViewQueue(network, QRect(), parent)
{
}

// The container is created without a parent. A default QRect is invalid, so the one-argument
// constructor leaves the geometry unset.
AsyncImageViewQueue::AsyncImageViewQueue(QNetworkAccessManager* network, const QRect& frame, QObject* parent)
    : AsyncDownloader(network, parent), m_view(new ui::View)
{
    if (frame.isValid())
        m_view->setGeometry(frame);
}

// The container is deleted only while no widget has adopted it; once a caller parents it, that
// parent owns it. The QPointer is null if the view was already destroyed.
AsyncImageViewQueue::~AsyncImageViewQueue()
{
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

QWidget* AsyncImageViewQueue::view() const
{
    return m_view;
}

QString AsyncImageViewQueue::getImageFileName(const QString& urlText)
{
    if (urlText.isEmpty() || !isImageFormat(QUrl(urlText)))
        return {};
    return getFileName(urlText);
}

// An empty string cancels any running load but, unlike a non-image URL, does not call the failure
// action.
bool AsyncImageViewQueue::loadImageFromStringURL(const QString& urlText)
{
    if (urlText.isEmpty()) {
        dropConnection();
        return false;
    }
    return loadImageFromURL(QUrl(urlText));
}

bool AsyncImageViewQueue::loadImageFromURL(const QUrl& url)
{
    // The connection is dropped before the format check, so a rejected URL still cancels the load
    // in progress.
    dropConnection();
    if (!isImageFormat(url)) {
        callFailure();
        return false;
    }
    return startLoading(url);
}

std::optional<QByteArray> AsyncImageViewQueue::getCachedImageData(const QString& urlText)
{
    const QString path = getCachedFile(urlText);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    m_imageData = file.readAll();
    return m_imageData;
}

std::optional<QImage> AsyncImageViewQueue::getCachedImage(const QString& urlText)
{
    const QString path = getCachedFile(urlText);
    if (path.isEmpty())
        return std::nullopt;
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    m_image = image;
    return m_image;
}

// The cached image is shown without rounding, even when isRoundingCorner is set.
QWidget* AsyncImageViewQueue::getCachedImageView(const QString& urlText)
{
    if (!getCachedImage(urlText))
        return nullptr;
    showImage(false);
    return m_view;
}

void AsyncImageViewQueue::showImage(bool rounded)
{
    if (!m_view)
        return;
    // Only the first direct child is removed before the new image view is added. setFillsParent
    // keeps the new view sized to the container.
    const QList<QWidget*> children = m_view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (!children.isEmpty())
        ui::removeFromSuperview(children.first());
    auto* imageView = new ScaledImageView(m_image, m_view);
    imageView->setGeometry(m_view->rect());
    ui::setFillsParent(imageView);
    if (rounded)
        imageView->setCornerRadius(m_cornerRadius);
    imageView->show();
    m_view->update();
}

void AsyncImageViewQueue::didFinishLoading()
{
    // A failed decode is only logged; the steps after it still run. clearData comes last, after
    // the image has been shown and cached.
    if (!m_image.loadFromData(data()))
        qCInfo(lcPush).noquote() << "downloaded image does not decode";
    showImage(m_roundingCorner);
    cacheImage();
    callSuccess();
    clearData();
}

} // namespace hc::push
