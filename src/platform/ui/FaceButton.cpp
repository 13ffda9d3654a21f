#include "platform/ui/FaceButton.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace hc::ui {

namespace {
// The palette every button of the face colour paints with (the same palette object, so the
// same cache key for the style).
const QPalette& facePalette(const QWidget* button, const QColor& face)
{
    static QHash<QRgb, QPalette> palettes;
    auto it = palettes.find(face.rgba());
    if (it == palettes.end()) {
        QPalette palette = QApplication::palette(button);
        palette.setColor(QPalette::Button, face);
        palette.setColor(QPalette::Window, face);
        it = palettes.insert(face.rgba(), palette);
    }
    return *it;
}
} // namespace

FaceButton::FaceButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void FaceButton::setFace(const QColor& face)
{
    m_face = face;
    QPalette own = palette();
    own.setColor(QPalette::Button, face);
    own.setColor(QPalette::Window, face);
    setPalette(own);
    update();
}

void FaceButton::paintEvent(QPaintEvent* event)
{
    if (!m_face.isValid()) {
        QPushButton::paintEvent(event);
        return;
    }
    // As QPushButton paints, with the shared palette in the state's colour group.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = facePalette(this, m_face);
    option.palette.setCurrentColorGroup(group);
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace hc::ui
