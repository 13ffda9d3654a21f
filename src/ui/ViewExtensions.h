#pragma once
// Small view utilities shared by the screens: rounded corners, borders, the scroll-to-top switch,
// rounded buttons and single-colour images.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace hc {

enum RectCorner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };

namespace ViewExtensions {
// Masks the view with a rounded rectangle over its current bounds, rounding the given corners. The
// mask does not follow later size changes.
void makeRoundCorners(QWidget* view, int corners, qreal radius);
// Border and corner radius of the view's layer: a kit View paints them itself; other widgets get
// them through their style sheet.
void setBorderColor(QWidget* view, const QColor& color);
void setBorderWidth(QWidget* view, qreal width);
void setCornerRadius(QWidget* view, qreal radius);
// Scroll views stop (or start again) scrolling to the top on a status-bar tap. The desktop has no
// status bar; the switch is only recorded (property "hcScrollsToTop") for the views concerned.
void disableScrollsToTopPropertyOnMeAndAllSubviews(QWidget* view);
void enableScrollsToTop(QWidget* view);
} // namespace ViewExtensions

namespace RoundButtonCorner {
// For each button: corner radius, content insets of 10 on all sides, its icon fitted inside.
void roundTheCorner(qreal radius, const QList<QPushButton*>& buttons);
} // namespace RoundButtonCorner

namespace SampleUtils {
// A 10 x 10 image filled with the colour.
QPixmap imageFromColor(const QColor& color);
} // namespace SampleUtils

} // namespace hc
