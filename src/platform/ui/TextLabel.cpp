/*
 * Lays out the label's text in a fresh QTextDocument on every measure and paint, and configure()
 * sets up both documents the same way, so the measured height matches what is drawn. The setters
 * only store the value and schedule a repaint; no layout is cached between calls.
 */
#include "platform/ui/TextLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

namespace hc::ui {

TextLabel::TextLabel(QWidget* parent) : QWidget(parent) {}

void TextLabel::setPlainText(const QString& text)
{
    m_text = text;
    m_rich = false;
    setAccessibleName(text);
    update();
}

void TextLabel::setHtml(const QString& html)
{
    m_text = html;
    m_rich = true;
    // Uses text() so that rich text gives the accessibility name its plain words rather than the
    // HTML markup.
    setAccessibleName(text());
    update();
}

QString TextLabel::text() const
{
    // For rich text, the HTML is parsed into a temporary document on every call.
    if (!m_rich)
        return m_text;
    QTextDocument document;
    document.setHtml(m_text);
    return document.toPlainText();
}

void TextLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextLabel::setLabelFont(const QFont& font)
{
    setFont(font);
    update();
}

void TextLabel::configure(QTextDocument& document, int width) const
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only the horizontal bits reach the text option. Vertical placement is done by paintEvent.
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    document.setDefaultTextOption(option);
    if (m_rich)
        document.setHtml(m_text);
    else
        document.setPlainText(m_text);
    // A width of zero or less is raised to 1 before layout.
    document.setTextWidth(qMax(1, width));
}

int TextLabel::heightForTextWidth(int width) const
{
    // Empty text needs no height and, in paintEvent, draws nothing.
    if (m_text.isEmpty())
        return 0;
    QTextDocument document;
    configure(document, width);
    return qCeil(document.size().height());
}

void TextLabel::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QTextDocument document;
    configure(document, width());
    const qreal textHeight = document.size().height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Example: a label 100 high with text 40 high gives top = 30. Text taller than the label
    // starts at 0 and is cut off at the bottom.
    const qreal top = textHeight < height() ? (height() - textHeight) / 2 : 0;
    painter.translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_color);
    // The clip is in translated coordinates, so -top maps it back to the widget's own top edge.
    context.clip = QRectF(0, -top, width(), height());
    document.documentLayout()->draw(&painter, context);
}

} // namespace hc::ui
