#pragma once
// Reading and writing QR code images with ZXing. Part of the QR codec and camera modules
// (QrModules.h), so that the app does not link ZXing.
#include "platform/ui/QrScanner.h"

#include <QImage>

namespace hc::qr {

// Every QR code found in the image, in ZXing's reading order; none for a null image or one that
// holds no readable QR code. Any thread.
QList<ui::QrCodeObject> decodeQrImage(const QImage& image);

// A QR code of the text (as UTF-8), black on white with a quiet zone, about `size` pixels a side
// (larger when the code needs it); a null image when the text does not fit in a QR code or
// size is not positive. Any thread.
QImage encodeQrImage(const QString& text, int size);

} // namespace hc::qr
