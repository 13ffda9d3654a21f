/*
 * Converts between Qt images and ZXing. Decoding hands ZXing a grayscale view of the image's bytes
 * and collects the text of each valid QR result. Encoding draws ZXing's bit matrix as black and
 * white pixels. ZXing exceptions are caught and logged, giving no codes or a null image.
 */
#include "platform/ui/qrscanner/QrImageCodec.h"

#include "platform/Log.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace hc::qr {

QList<ui::QrCodeObject> decodeQrImage(const QImage& image)
{
    QList<ui::QrCodeObject> codes;
    if (image.isNull())
        return codes;
    // Grayscale8 matches ZXing's Lum format, one byte per pixel; the view borrows gray's bits, so
    // gray must live until reading ends.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // TryHarder and TryRotate trade speed for finding codes that are small or turned.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    try {
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                codes.append({QString::fromStdString(result.text())});
        }
    } catch (const std::exception& e) {
        qCWarning(lcPlatform) << "QR image could not be read:" << e.what();
        // A failure part-way drops the codes already found, so the caller gets all or none.
        codes.clear();
    }
    return codes;
}

QImage encodeQrImage(const QString& text, int size)
{
    if (size <= 0)
        return {};
    ZXing::BitMatrix matrix;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(4);
        // Width and height both get size, a square request that the returned matrix may exceed.
        matrix = writer.encode(text.toStdWString(), size, size);
    } catch (const std::exception& e) {
        qCInfo(lcPlatform) << "QR image could not be made:" << e.what();
        return {};
    }
    // The image takes the matrix's own size, not the requested one.
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
}

} // namespace hc::qr
