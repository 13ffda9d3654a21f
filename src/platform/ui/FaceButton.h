#pragma once
// A push button in the style's own look whose face has a colour of its own (a white or grey
// button among the usual ones).
//
// setFace() sets the button colour of the button's palette (its Button and Window roles). The
// button paints with one palette per face colour, shared by every FaceButton of that colour: the
// style keeps a cached picture of a button for each palette it is painted with, so buttons that
// come and go with their screens then reuse the pictures made for the first one. (A palette set
// per button gives each button its own pictures, and a style sheet's background gives the style
// a fresh palette at every paint; neither picture is asked for again.)
//
// The shared palette is the application's palette for push buttons with the face colour: a
// FaceButton with a face does not take colours its parents set. Without a face it paints as a
// QPushButton.
#include <QColor>
#include <QPushButton>

namespace hc::ui {

class FaceButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FaceButton(const QString& text, QWidget* parent = nullptr);

    void setFace(const QColor& face);
    QColor face() const { return m_face; } // invalid: no face set

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_face;
};

} // namespace hc::ui
