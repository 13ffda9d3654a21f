#include "model/QVTImageHelpers.h"

#include "platform/Log.h"

#include <QtEndian>

namespace {

// value x maxOut / 255 rounded to nearest (exact halves cannot occur for 31 and 63).
quint16 scaleChannel(int value, int maxOut)
{
    return static_cast<quint16>((2 * value * maxOut + 255) / 510);
}

} // namespace

std::optional<QByteArray> QVTImageHelpers::RGB565Data(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    // The bitmap has the image's own size, so drawing the image over its transparent start is the
    // conversion of every pixel to premultiplied 32-bit ARGB.
    const QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull() || bitmap.size() != image.size()) {
        qCWarning(lcModel, "Context not created!");
        return std::nullopt;
    }

    QByteArray pixels(qsizetype(width) * height * 2, Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(pixels.data());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x]; // premultiplied: channels as stored
            const quint16 word =
                static_cast<quint16>((scaleChannel(qRed(pixel), 31) << 11) |
                                     (scaleChannel(qGreen(pixel), 63) << 5) | scaleChannel(qBlue(pixel), 31));
            qToLittleEndian(word, out);
            out += 2;
        }
    }
    return pixels;
}

QImage QVTImageHelpers::imageFromRGB565(const QByteArray& pixels, qint32 width, qint32 height)
{
    if (width < 1 || height < 1)
        return QImage();
    const qint64 needed = qint64(width) * qint64(height) * 2;
    if (pixels.size() < needed)
        return QImage();
    QImage image(width, height, QImage::Format_RGB16);
    if (image.isNull())
        return QImage();
    const auto* in = reinterpret_cast<const uchar*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qFromLittleEndian<quint16>(in);
            in += 2;
        }
    }
    return image;
}
