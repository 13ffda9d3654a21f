/*
 * Passes left-button presses, drags and releases to the canvas along with the widget's current
 * size, and repaints after each one. This keeps the canvas bitmap the same size as the widget.
 */
#include "report/SignaturePadView.h"

#include <QMouseEvent>
#include <QPainter>

namespace hc {

SignaturePadView::SignaturePadView(QWidget* parent) : QWidget(parent)
{
    // Lets the hint behind the widget show while paintEvent draws nothing.
    setAttribute(Qt::WA_TranslucentBackground);
}

void SignaturePadView::clear()
{
    m_canvas.clear();
    // Clearing during a drag ends it, so later moves draw nothing until the next press.
    m_pressed = false;
    update();
}

void SignaturePadView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_canvas.touchBegan(size(), event->position());
    Q_EMIT touchBegan();
    update();
}

void SignaturePadView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_canvas.touchMoved(size(), event->position());
    update();
}

void SignaturePadView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_canvas.touchEnded(size());
    update();
}

void SignaturePadView::paintEvent(QPaintEvent*)
{
    if (!m_canvas.hasImage())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_canvas.image());
}

} // namespace hc
