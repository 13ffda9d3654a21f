#pragma once
// A one-line title that always fits its label: a text wider than the label is drawn in a smaller
// font, down to kMinimumPixelSize, and what is still too wide is elided at its end ("…"). text()
// stays the whole title, and so does the accessible name. Main thread only.
#include <QLabel>

namespace hc {

class TitleLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kMinimumPixelSize = 13;

    using QLabel::QLabel;

    // The font and the text as drawn at the label's current width.
    QFont fittedFont() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace hc
