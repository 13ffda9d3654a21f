#pragma once
// The finger drawing of the signature screen and the short text it travels as.
//
// SignatureCanvas: a white bitmap of the drawing area's size, one pixel per point (device pixel
// ratio 1), made at the first touch-begin (even when nothing is drawn afterwards) and removed by
// clear(). Moves draw anti-aliased pure-blue segments 2 points wide with round caps; a touch that
// ends without moving (a tap) leaves a round dot. A drawing area smaller than 1 x 1 counts as 1 x 1.
//
// SignatureImageText: the drawing stretched to a square (aspect ratio not kept, upright), taken
// through 16-bit RGB565 pixel data and back, written as JPEG at the lowest quality, Base64 (standard
// alphabet, "=" padding, no line breaks). A Base64 text of 2000 characters or more is made again
// from the original drawing with a side 5 pixels smaller (150, 145, ...); below side 5 the result
// is TooLarge. The final text has every "+" replaced by "%2B" (so it may be 2000 characters or
// more). No image gives NoImage with the empty text; a JPEG write failure is EncodeFailed, never an
// empty signature. Main thread or any single thread; no shared state.
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

namespace hc {

class SignatureCanvas
{
public:
    static constexpr double kBrush = 2.0;

    void touchBegan(const QSize& area, const QPointF& point);
    void touchMoved(const QSize& area, const QPointF& point);
    void touchEnded(const QSize& area);
    void clear();

    // Null until the first touch-begin since creation or clear().
    const QImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

private:
    // Makes sure the bitmap has the area's size (a resized area gets the drawing stretched).
    void fitTo(const QSize& area);

    QImage m_image;
    QPointF m_lastPoint;
    bool m_mouseSwiped = false;
};

class SignatureImageText
{
public:
    static constexpr int kSide = 150;
    static constexpr int kStep = 5;
    static constexpr int kFloorSide = 5;
    static constexpr int kBase64Limit = 2000; // a Base64 text this long or longer is shrunk

    enum class Status { Ok, NoImage, EncodeFailed, TooLarge };
    struct Result
    {
        Status status = Status::NoImage;
        QString text; // the escaped text when Ok, "" otherwise
        int side = 0; // the square's side of the accepted pass (0 when not Ok)
    };

    // getImageStrFromImage:withInsetSize: (callers pass inset 0).
    static Result fromImage(const QImage& image, int inset = 0);
    // The square image of one pass before JPEG: stretched, through RGB565 and back. Null for a
    // null image or side < 1.
    static QImage squareImage(const QImage& image, int side);
    // The image of a SignatureImageText (or plain Base64): "%2B" read as "+", characters outside
    // the Base64 alphabet ignored; null when it does not decode to an image.
    static QImage decode(const QString& text);
    // Whether the Qt image writers include "jpeg" (checked at start-up).
    static bool jpegWriterAvailable();
};

} // namespace hc
