#pragma once
// 16-bit RGB565 pixel data of images and back (the signature image travels in this form).
//
// RGB565 pixel data: 2 x width x height bytes, rows top to bottom without padding, each pixel one
// little-endian 16-bit word: red in bits 11-15, green in bits 5-10, blue in bits 0-4.
#include <QByteArray>
#include <QImage>

#include <optional>

class QVTImageHelpers
{
public:
    QVTImageHelpers() = delete;

    // The image at its pixel size drawn into a premultiplied 32-bit bitmap (transparent before
    // drawing), each pixel then reduced to red5 = R x 31 / 255, green6 = G x 63 / 255,
    // blue5 = B x 31 / 255 (rounded to nearest; alpha dropped). None for a null image or when
    // the bitmap cannot be made ("Context not created!" logged as a warning then).
    static std::optional<QByteArray> RGB565Data(const QImage& image);

    // An image of width x height read from RGB565 pixel data (the layout RGB565Data writes).
    // A null image when a side is below 1, the size is too large, or `pixels` holds fewer than
    // 2 x width x height bytes (extra bytes are ignored).
    static QImage imageFromRGB565(const QByteArray& pixels, qint32 width, qint32 height);
};
