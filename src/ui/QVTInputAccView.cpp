/*
 * Builds the done bar: a light grey row whose stretch pushes its only button, flat and bold, to
 * the right edge, and whose click runs the dismiss action given at construction.
 */
#include "ui/QVTInputAccView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

#include <QHBoxLayout>

namespace hc {

QVTInputAccView::QVTInputAccView(std::function<void()> dismissAction, QWidget* parent) : ui::View(parent)
{
    setObjectName(QStringLiteral("inputAccView"));
    setBackgroundColor(QColor(247, 247, 247));
    resize(ui::mainScreenBounds().width(), kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addStretch(1);
    m_done = new QPushButton(QStringLiteral("완료 "), this);
    m_done->setObjectName(QStringLiteral("inputAccDone"));
    m_done->setFlat(true);
    m_done->setFont(ui::boldSystemFont(17));
    m_done->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(0, 122, 255); border: none; padding: 6px; }"));
    row->addWidget(m_done);
    // The action is copied into the lambda; an empty std::function is skipped, so a bar made
    // without an action does nothing on click.
    connect(m_done, &QPushButton::clicked, this, [dismissAction] {
        if (dismissAction)
            dismissAction();
    });
}

} // namespace hc
