/*
 * SignatureCanvas keeps one bitmap that touch calls paint on. SignatureImageText turns such a
 * bitmap into a Base64 JPEG text under a length limit, and turns that text back into an image. A
 * touch runs touchBegan, any number of touchMoved calls, then touchEnded. Each call passes the
 * current area size, so fitTo can stretch the bitmap before painting. fromImage repeats
 * squareImage and the JPEG write at smaller and smaller sides until the Base64 fits.
 */
#include "report/SignatureImage.h"

#include "model/QVTImageHelpers.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPluginLoader>

namespace hc {

namespace {

const QColor kStrokeColor(0, 0, 255);

// Clamps each side to at least 1, so an area of 0 x 30 gives a 1 x 30 bitmap rather than a null
// image.
QSize atLeastOne(const QSize& area)
{
    return {qMax(1, area.width()), qMax(1, area.height())};
}

QImage whiteBitmap(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::white);
    return image;
}

// Round caps give each segment rounded ends, so consecutive segments meet without notches and a
// single point becomes a dot 2 units across.
QPen strokePen()
{
    return QPen(kStrokeColor, SignatureCanvas::kBrush, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

// It is only reached with a non-null bitmap, because touchMoved makes one first and touchEnded
// returns on null. A changed size redraws the old drawing stretched over the whole new bitmap,
// e.g. a 300 x 100 drawing fitted to 600 x 100 doubles only the widths.
void SignatureCanvas::fitTo(const QSize& area)
{
    const QSize size = atLeastOne(area);
    if (m_image.size() == size)
        return;
    QImage resized = whiteBitmap(size);
    QPainter painter(&resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), m_image);
    m_image = resized;
}

// Resets the swipe flag so touchEnded can tell a tap from a drag, and keeps the start point for
// the first segment.
void SignatureCanvas::touchBegan(const QSize& area, const QPointF& point)
{
    m_mouseSwiped = false;
    m_lastPoint = point;
    if (m_image.isNull())
        m_image = whiteBitmap(atLeastOne(area));
}

// Each move paints one segment from the previous point to this one, and this point becomes the
// start of the next.
void SignatureCanvas::touchMoved(const QSize& area, const QPointF& point)
{
    m_mouseSwiped = true;
    if (m_image.isNull())
        m_image = whiteBitmap(atLeastOne(area));
    fitTo(area);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen());
    painter.drawLine(m_lastPoint, point);
    m_lastPoint = point;
}

// Returns when a move already drew, or when there is no bitmap because no touchBegan came since
// clear.
void SignatureCanvas::touchEnded(const QSize& area)
{
    if (m_mouseSwiped || m_image.isNull())
        return;
    fitTo(area);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen());
    // A zero-length line paints nothing in Qt; a point with the round pen is the dot of a tap.
    painter.drawPoint(m_lastPoint);
}

// Drops the bitmap, so hasImage stays false until the next touch-begin.
void SignatureCanvas::clear()
{
    m_image = QImage();
    m_mouseSwiped = false;
}

QImage SignatureImageText::squareImage(const QImage& image, int side)
{
    if (image.isNull() || side < 1)
        return QImage();
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.setDevicePixelRatio(1.0);
    square.fill(Qt::transparent);
    {
        // The painter's scope ends before the pixels are read, so all drawing is finished by then.
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = image;
        source.setDevicePixelRatio(1.0);
        painter.drawImage(QRect(0, 0, side, side), source);
    }
    // The round trip through RGB565 lowers the colour depth to 16 bits. A failed conversion gives
    // a null image, which fromImage reports as EncodeFailed.
    const std::optional<QByteArray> pixels = QVTImageHelpers::RGB565Data(square);
    if (!pixels)
        return QImage();
    return QVTImageHelpers::imageFromRGB565(*pixels, side, side);
}

SignatureImageText::Result SignatureImageText::fromImage(const QImage& image, int inset)
{
    if (image.isNull())
        return {};
    // With inset 0 the sides run 150, 145, ... 5, which is 30 passes. A negative inset counts as
    // 0, and an inset above 145 skips the loop and gives TooLarge.
    for (int side = kSide - qMax(0, inset); side >= kFloorSide; side -= kStep) {
        const QImage square = squareImage(image, side);
        if (square.isNull())
            return {Status::EncodeFailed, QString(), 0};
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(0);
        if (!writer.write(square)) {
            qCWarning(lcReport).noquote()
                << QStringLiteral("signature image: JPEG write failed (%1)").arg(writer.errorString());
            return {Status::EncodeFailed, QString(), 0};
        }
        const QByteArray base64 = jpeg.toBase64();
        // The limit is checked before escaping, so a 1990-character text with five '+' signs
        // becomes 2000 characters and is still accepted.
        if (base64.size() < kBase64Limit) {
            QString text = QString::fromLatin1(base64);
            text.replace(QLatin1Char('+'), QStringLiteral("%2B"));
            return {Status::Ok, text, side};
        }
    }
    qCWarning(lcReport, "signature image: still too large at the smallest side");
    return {Status::TooLarge, QString(), 0};
}

QImage SignatureImageText::decode(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("%2B"), QStringLiteral("+"), Qt::CaseInsensitive);
    QByteArray kept;
    kept.reserve(plain.size());
    // Keeps only Base64 alphabet characters, dropping spaces, line breaks and any other character.
    for (const QChar c : plain) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
            u == '/' || u == '=')
            kept.append(char(u));
    }
    const auto decoded = QByteArray::fromBase64Encoding(kept);
    // A Base64 decoding error or empty bytes give null; otherwise QImage::fromData picks the
    // format from the bytes.
    if (!decoded || decoded.decoded.isEmpty())
        return QImage();
    return QImage::fromData(decoded.decoded);
}

bool SignatureImageText::jpegWriterAvailable()
{
    // Qt's own look-up (a writer, or the list of formats) loads every image plugin installed to
    // ask each; the start-up check reads the plugins' metadata and loads only the one that names
    // "jpeg". The full look-up stays the answer when no plugin names it that way.
    static const QByteArray kJpeg = QByteArrayLiteral("jpeg");
    // Scans each imageformats folder under the library paths. A plugin counts only if its
    // interface id is the image IO one and its Keys include "jpeg"; only such a plugin is loaded,
    // to check that it can write.
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir plugins(folder + QStringLiteral("/imageformats"));
        for (const QFileInfo& file : plugins.entryInfoList(QDir::Files)) {
            QPluginLoader loader(file.absoluteFilePath());
            const QJsonObject meta = loader.metaData();
            if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(QImageIOHandlerFactoryInterface_iid) ||
                !meta.value(QStringLiteral("MetaData"))
                     .toObject()
                     .value(QStringLiteral("Keys"))
                     .toArray()
                     .contains(QLatin1String(kJpeg)))
                continue;
            const auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
            if (plugin && plugin->capabilities(nullptr, kJpeg).testFlag(QImageIOPlugin::CanWrite))
                return true;
        }
    }
    return QImageWriter::supportedImageFormats().contains(kJpeg);
}

} // namespace hc
