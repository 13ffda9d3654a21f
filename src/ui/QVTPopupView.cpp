/*
 * Builds a fixed-width popup (250 wide, or 285 with a content view) with a coloured title strip,
 * an optional message, an optional content view and a grey bar of buttons, and presents and
 * dismisses it. presentOnWindow() centres the popup on a tagged backdrop added to the window.
 * open() stores the result block and animates the popup in while the backdrop darkens. The first
 * button tap runs bottomButtonAction(), which animates both out, removes them and then calls the
 * block with that button's index.
 */
#include "ui/QVTPopupView.h"

#include "platform/Log.h"
#include "platform/ui/AccessibilityService.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "ui/ViewExtensions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>

namespace hc {

namespace {
constexpr double kPopupSlideSeconds = 0.3;
constexpr int kScreenMargin = 20; // kept free above and below a popup that would not fit

QString buttonStyle(const QColor& background)
{
    // The colour is inserted by its #rrggbb name; the text is always white.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: white; border: none; border-radius: 5px; }")
        .arg(background.name());
}
} // namespace

// Builds nothing: no layout, no buttons.
QVTPopupView::QVTPopupView(QWidget* parent) : ui::View(parent) {}

QVTPopupView::QVTPopupView(const QString& title, const QString& message, const QString& attMessage,
                           const QStringList& buttonTitles, QWidget* contentView, QWidget* parent)
    : ui::View(parent), m_title(title), m_message(message), m_buttonTitles(buttonTitles)
{
    setObjectName(QStringLiteral("popupView"));
    qCDebug(lcUi).noquote() << QStringLiteral("title: %1").arg(title);
    qCDebug(lcUi).noquote() << QStringLiteral("message: %1 characters").arg(message.size());
    for (int i = 0; i < buttonTitles.size(); ++i)
        qCDebug(lcUi).noquote() << QStringLiteral("_buttonTitles[%1]: %2").arg(i).arg(buttonTitles.at(i));
    // layout() builds every child, so the popup's size is final when the constructor returns.
    layout(contentView, attMessage);
}

void QVTPopupView::layout(QWidget* contentView, const QString& attMessage)
{
    const int width = contentView ? 285 : 250;
    // The message is 25 narrower than the popup and sits 12 from its left edge.
    const int textWidth = width - 25;
    setBackgroundColor(Qt::white);

    auto* titleLabel = new QLabel(m_title, this);
    titleLabel->setObjectName(QStringLiteral("popupTitle"));
    titleLabel->setGeometry(0, 0, width, kTitleHeight);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(ui::boldSystemFont(21));
    titleLabel->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(199, 81, 16); color: white; }"));

    // Heights other than the message's are fixed; the message gets what is left of the screen.
    const int fixed = kTitleHeight + 20 + 20 + kBarHeight + (contentView ? contentView->height() + 20 : 0);
    // The height the whole popup may take is the screen height less both margins.
    const int screenRoom = ui::mainScreenBounds().height() - 2 * kScreenMargin;

    // The message starts at 71; with no message, the content or the bar starts there instead.
    int y = 71;
    const bool hasMessage = !m_message.isEmpty() || !attMessage.isEmpty();
    if (hasMessage) {
        auto* label = new ui::TextLabel;
        label->setObjectName(QStringLiteral("popupMessage"));
        label->setLabelFont(ui::systemFont(16));
        label->setTextColor(Qt::black);
        // HTML in attMessage takes precedence over the plain message.
        if (!attMessage.isEmpty())
            label->setHtml(attMessage);
        else
            label->setPlainText(m_message);
        int h = qMin(999, label->heightForTextWidth(textWidth));
        // Text under 40 high is centred and given 60, so short messages get a steady height.
        if (h < 40) {
            label->setAlignment(Qt::AlignHCenter);
            h = 60;
        }
        // Room never drops below 60. Example: an 800-high screen gives screenRoom 760, and room is
        // 760 minus the fixed heights.
        const int room = qMax(60, screenRoom - fixed);
        if (h > room) {
            auto* scroll = new QScrollArea(this);
            scroll->setObjectName(QStringLiteral("popupMessageScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: "
                                                 "transparent; }"));
            // Inside the scroll area the label is laid out 8 narrower and at its full height; only
            // the area is limited to room.
            label->resize(textWidth - 8, label->heightForTextWidth(textWidth - 8));
            scroll->setWidget(label);
            scroll->setGeometry(12, y, textWidth, room);
            h = room;
        } else {
            label->setParent(this);
            label->setGeometry(12, y, textWidth, h);
        }
        // Leaves 20 below the message: a 60-high message ends at 131, so the next part starts at
        // 151.
        y = 91 + h;
    }
    if (contentView) {
        contentView->setParent(this);
        // The content keeps its own x; only its y is set.
        contentView->move(contentView->x(), y);
        contentView->show();
        y += contentView->height() + 20;
    }

    auto* bar = new ui::View(this);
    bar->setObjectName(QStringLiteral("popupButtonBar"));
    bar->setBackgroundColor(QColor(207, 207, 207));
    bar->setGeometry(0, y, width, kBarHeight);

    QStringList titles = m_buttonTitles;
    // With no titles, a single default button is made.
    if (titles.isEmpty())
        titles.append(QStringLiteral("확인"));
    const int count = static_cast<int>(titles.size());
    const int gap = 8;
    // Buttons share the width left after 12 at each side and 8 between buttons: at width 250, two
    // buttons get (250 - 24 - 8) / 2 = 109 each, and one button gets 225.
    const int buttonWidth = count == 1 ? width - 25 : (width - 24 - gap * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(bar);
        button->setObjectName(QStringLiteral("popupButton_%1").arg(i));
        // The tag holds the index that bottomButtonAction() passes to the result block.
        ui::setTag(button, i);
        button->setFont(ui::boldSystemFont(19));
        // Only the last button gets the dark red colour; the others are dark grey.
        const bool accepting = i == count - 1;
        button->setStyleSheet(buttonStyle(accepting ? QColor(142, 18, 14) : QColor(64, 64, 64)));
        button->setGeometry(12 + i * (buttonWidth + gap), 12, buttonWidth, 40);
        const QString full = titles.at(i);
        // The shown title is elided to 10 less than the button width, while the accessible name
        // keeps the full text.
        button->setText(QFontMetrics(button->font()).elidedText(full, Qt::ElideRight, buttonWidth - 10));
        button->setAccessibleName(full);
        connect(button, &QPushButton::clicked, this, [this, button] { bottomButtonAction(button); });
        m_buttons.append(button);
    }

    // The total height is the bar's top plus its height, applied before the corners are rounded.
    m_totalHeight = y + kBarHeight;
    resize(width, static_cast<int>(m_totalHeight));
    ViewExtensions::makeRoundCorners(this, AllCorners, 5);
}

QList<QPushButton*> QVTPopupView::buttons() const
{
    QList<QPushButton*> list;
    // Null entries are skipped.
    for (const auto& b : m_buttons) {
        if (b)
            list.append(b);
    }
    return list;
}

ui::View* QVTPopupView::backdrop() const
{
    // The backdrop is the ui::View the popup sits in, unless that parent is a window; a popup with
    // no parent, or one placed on a window, has none.
    QWidget* parent = parentWidget();
    if (!parent || qobject_cast<ui::Window*>(parent))
        return nullptr;
    return qobject_cast<ui::View*>(parent);
}

void QVTPopupView::open(ResultBlock block)
{
    // The popup starts invisible and 10% enlarged, shrinks to normal size at 0.8 opacity while the
    // backdrop darkens, and is set to full opacity at the end; backdrop() finds the backdrop only
    // after presentOnWindow().
    m_resultBlock = std::move(block);
    ui::setAlpha(this, 0.0);
    ui::setScale(this, 1.1);
    ui::Animation animation(kPopupSlideSeconds);
    animation.scale(this, 1.0).alpha(this, 0.8);
    if (ui::View* back = backdrop())
        animation.backgroundColor(back, ui::backdropColor(0.8));
    QPointer<QVTPopupView> self = this;
    animation.start([self] {
        if (self)
            ui::setAlpha(self, 1.0);
    });
}

void QVTPopupView::bottomButtonAction(QPushButton* button)
{
    // m_closing is never reset, so only the first tap counts, and every button is disabled as
    // well.
    if (m_closing || !button)
        return;
    m_closing = true;
    const int index = ui::tag(button);
    for (QPushButton* b : buttons())
        b->setEnabled(false);
    ui::Animation animation(kPopupSlideSeconds);
    animation.scale(this, 0.9).alpha(this, 0.0);
    QPointer<ui::View> back = backdrop();
    if (back)
        animation.backgroundColor(back, Qt::transparent);
    QPointer<QVTPopupView> self = this;
    // Copied now, so the completion still has the block if the popup is deleted before then.
    ResultBlock block = m_resultBlock;
    // The backdrop and the popup are removed before the block runs.
    animation.start([self, back, block, index] {
        if (back)
            ui::removeFromSuperview(back);
        if (self)
            ui::removeFromSuperview(self);
        if (block)
            block(index);
    });
}

QVTPopupView* QVTPopupView::presentOnWindow(ui::Window* window, QVTPopupView* popup, QWidget* backgroundView)
{
    // Without a window or a popup, nothing is built and the popup is returned unchanged.
    if (!window || !popup)
        return popup;
    auto* backdrop = new ui::View;
    backdrop->setObjectName(QStringLiteral("popupBackdrop"));
    ui::setTag(backdrop, kBackdropTag);
    backdrop->setBackgroundColor(ui::backdropColor(0.0));
    ui::setFillsParent(backdrop);
    backdrop->setGeometry(window->rect());
    if (backgroundView) {
        // The optional background view fills the backdrop under the popup.
        backgroundView->setParent(backdrop);
        backgroundView->setGeometry(window->rect());
        backgroundView->show();
    }
    popup->setParent(backdrop);
    const QRect screen = window->rect();
    // Centred in the window: a 250-wide popup in a 400-wide window goes to x 75.
    popup->move((screen.width() - popup->width()) / 2, (screen.height() - popup->height()) / 2);
    popup->show();
    // The backdrop is added clear, after its children; open() darkens it.
    window->addSubview(backdrop);
    ui::Services::accessibility().announceScreenChanged(popup);
    return popup;
}

} // namespace hc
