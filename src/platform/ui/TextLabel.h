#pragma once
// A multi-line label that measures and draws its text with the same layout: plain text in one
// colour, or rich text (HTML spans) with its own styles. Lines wrap at word boundaries and, for a
// word longer than the width, anywhere. Text shorter than the label is centred vertically.
#include <QColor>
#include <QTextDocument>
#include <QWidget>

namespace hc::ui {

class TextLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    void setHtml(const QString& html);
    QString text() const; // the plain text in both cases
    bool isRichText() const { return m_rich; }
    void setTextColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    void setLabelFont(const QFont& font);

    // The height the text needs at the width, in whole logical pixels.
    int heightForTextWidth(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightForTextWidth(width); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void configure(QTextDocument& document, int width) const;
    QString m_text;
    bool m_rich = false;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace hc::ui
