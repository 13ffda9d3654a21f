/*
 * Builds the account screens' widgets with fixed geometry taken from the root widget's current
 * size, so every builder must run after that size is final. makeScreenFrame resizes the screen's
 * view first, then calls makeTitleBar and makeScrollView, and hands the title label, back button
 * and scroll view to the screen controller. The other builders fill the scroll content. makePinRow
 * lays a transparent button over a read-only field. endEditing, endEditingAndKeypad and
 * keypadToolbarStep manage focus and the screen's number keypad.
 */
#include "account/AccountForm.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTTextField.h"
#include "ui/ScrollView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace hc::AccountForm {

TitleBar makeTitleBar(QWidget* root, const QString& title, int titleX)
{
    TitleBar parts;
    const int width = root->width();
    parts.bar = new ui::View(root);
    parts.bar->setObjectName(QStringLiteral("titleBar"));
    parts.bar->setBackgroundColor(kTitleBarColor);
    parts.bar->setGeometry(0, 0, width, kTitleBarHeight);

    parts.titleView = new ui::View(parts.bar);
    parts.titleView->setObjectName(QStringLiteral("topTitleView"));
    // The title view's width is clamped at zero. With a root 360 wide and titleX 60 it spans x 60
    // to 300 (240 wide); with titleX 200 the raw width is -40, so it becomes 0.
    parts.titleView->setGeometry(titleX, 0, qMax(0, width - 2 * titleX), kTitleBarHeight);
    parts.title = new QLabel(title, parts.titleView);
    parts.title->setObjectName(QStringLiteral("lbTitle"));
    parts.title->setFont(ui::boldSystemFont(18));
    parts.title->setAlignment(Qt::AlignCenter);
    parts.title->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    // This is set after the title view has its final geometry, so the label exactly covers it.
    parts.title->setGeometry(parts.titleView->rect());

    parts.back = new QPushButton(QStringLiteral("이전"), parts.bar);
    parts.back->setObjectName(QStringLiteral("btnBack"));
    parts.back->setFont(ui::systemFont(15));
    parts.back->setFlat(true);
    parts.back->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: none }"));
    // The button is inset 4 px on each side: 48 wide and 44 - 8 = 36 high at (4, 4).
    parts.back->setGeometry(4, 4, 48, kTitleBarHeight - 8);
    return parts;
}

ScrollView* makeScrollView(QWidget* root, int top)
{
    auto* scroll = new ScrollView(root);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is clamped at zero. A root 640 high with top 44 gives a 596-high scroll view.
    scroll->setGeometry(0, top, root->width(), qMax(0, root->height() - top));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollContent"));
    // The content widget starts exactly as large as the scroll view, so nothing scrolls until a
    // screen resizes it.
    inner->resize(scroll->width(), scroll->height());
    scroll->setWidget(inner);
    return scroll;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& frame)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ui::systemFont(15));
    // Text wraps inside the given frame; the frame is not enlarged to fit longer text.
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent"));
    label->setGeometry(frame);
    return label;
}

QVTTextField* makeTextField(QWidget* parent, const QString& name, const QString& placeholder,
                            const QRect& frame)
{
    auto* field = new QVTTextField(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setFont(ui::systemFont(16));
    field->setPadding(8);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid #b4b4b4; border-radius: 3px }"));
    field->setGeometry(frame);
    return field;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& title, const QRect& frame,
                        const QColor& background)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(ui::boldSystemFont(15));
    // QColor::name() gives the "#rrggbb" form, so any alpha in the background colour has no effect
    // on the button.
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border-radius: 4px; background: %1 }")
                              .arg(background.name()));
    button->setGeometry(frame);
    return button;
}

PinRow makePinRow(QWidget* parent, const QString& fieldName, const QString& buttonName,
                  const QString& placeholder, const QRect& frame)
{
    PinRow row;
    row.field = makeTextField(parent, fieldName, placeholder, frame);
    // Read-only and never focusable, so the field cannot be typed into; only code, such as the
    // keypad, fills it.
    row.field->setReadOnly(true);
    row.field->setFocusPolicy(Qt::NoFocus);
    row.field->setEchoMode(QLineEdit::Password);
    row.button = new QPushButton(parent);
    row.button->setObjectName(buttonName);
    row.button->setFlat(true);
    row.button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none }"));
    // Screen readers announce the placeholder on the button, because the button is the control
    // that receives the tap.
    row.button->setAccessibleName(placeholder);
    row.button->setGeometry(frame);
    // The field was created first, so without raise() it could stack above the button and take the
    // clicks meant for it.
    row.button->raise();
    return row;
}

void endEditing(QWidget* view)
{
    // A null view does nothing.
    if (!view)
        return;
    QWidget* focus = QApplication::focusWidget();
    // Focus is cleared only when it sits in view or one of its descendants; focus elsewhere in the
    // app is left alone.
    if (focus && (focus == view || view->isAncestorOf(focus)))
        focus->clearFocus();
}

ScreenFrame makeScreenFrame(QVTBaseViewController* screen, const QString& title, int titleX, int formHeight)
{
    QWidget* root = screen->view();
    const QRect bounds = ui::mainScreenBounds();
    // The resize must come first, because makeTitleBar and makeScrollView read root's width and
    // height.
    root->resize(bounds.size());

    ScreenFrame frame;
    frame.bar = makeTitleBar(root, title, titleX);
    screen->setLbTitle(frame.bar.title);
    // Using screen as the context object drops this connection when the screen is destroyed.
    QObject::connect(frame.bar.back, &QPushButton::clicked, screen, [screen] { screen->backButtonAction(); });

    frame.scroll = makeScrollView(root, kTitleBarHeight);
    frame.content = frame.scroll->widget();
    screen->setScrollViewForVisible(frame.scroll);

    frame.contents = new ui::View(frame.content);
    frame.contents->setObjectName(QStringLiteral("contentsView"));
    // bounds.width() equals root's width after the resize above. With formHeight 0 the contents
    // view takes no height.
    frame.contents->setGeometry(0, 0, bounds.width(), formHeight);
    return frame;
}

void openPinKeypad(QVTBaseViewController* screen, QLineEdit* field, QWidget* scrollView)
{
    // Clearing first makes keypad entry start from an empty field, not append to an earlier PIN.
    field->clear();
    screen->showNumKeyForViewMode(field, scrollView);
}

void endEditingAndKeypad(QVTBaseViewController* screen, ScrollView* scrollView)
{
    // Focus is cleared before the keypad is hidden.
    endEditing(screen->view());
    screen->hideNumKeyForViewMode(scrollView);
}

void keypadToolbarStep(QVTBaseViewController* screen, ScrollView* scrollView, int type,
                       const std::function<void()>& previous, const std::function<void()>& next)
{
    // When getFilter() is false, no toolbar type has any effect; neither previous nor next runs.
    if (!screen->getFilter())
        return;
    switch (type) {
    case QVTBaseViewController::kToolbarConfirm:
        screen->hideNumKeyForViewMode(scrollView);
        break;
    case QVTBaseViewController::kToolbarPrev:
        previous();
        break;
    case QVTBaseViewController::kToolbarNext:
        next();
        break;
    default:
        break;
    }
}

} // namespace hc::AccountForm
