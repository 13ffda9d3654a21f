#pragma once
// A text field with horizontal padding: the text and editing areas are the bounds inset by padding
// on the left and on the right (not top or bottom).
#include <QLineEdit>

namespace hc {

class QVTTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit QVTTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}
    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);
    QRect textRectForBounds(const QRect& bounds) const;
    QRect editingRectForBounds(const QRect& bounds) const { return textRectForBounds(bounds); }

private:
    qreal m_padding = 0;
};

} // namespace hc
