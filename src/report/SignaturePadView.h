#pragma once
// The drawing area of the signature screen: a widget that turns presses, drags and releases (mouse
// or synthesized touch) into strokes on its SignatureCanvas, with the widget's size as the drawing
// size, and paints the drawing (nothing while there is none, so the hint behind it shows).
// touchBegan() is emitted at each press (the screen hides its hint). Main thread only.
#include "report/SignatureImage.h"

#include <QWidget>

namespace hc {

class SignaturePadView : public QWidget
{
    Q_OBJECT
public:
    explicit SignaturePadView(QWidget* parent = nullptr);

    SignatureCanvas& canvas() { return m_canvas; }
    const QImage& image() const { return m_canvas.image(); }
    void clear();

Q_SIGNALS:
    void touchBegan();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SignatureCanvas m_canvas;
    bool m_pressed = false;
};

} // namespace hc
