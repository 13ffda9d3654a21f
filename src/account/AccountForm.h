#pragma once
// The building blocks the phone certification and PIN screens are laid out from: a title bar with a back
// button and a title view, a scroll view with a content widget, labels, text fields, buttons and
// PIN rows (a field that shows the keypad's digits as dots, under a button that opens the keypad).
// Every widget gets the object name it is given, so tests find it. Main thread only.
#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hc {

class QVTBaseViewController;
class QVTTextField;
class ScrollView;

namespace ui {
class View;
}

namespace AccountForm {

inline constexpr int kTitleBarHeight = 44;
inline constexpr int kFieldHeight = 40;
inline const QColor kTitleBarColor = QColor(199, 81, 16);
inline const QColor kConfirmColor = QColor(142, 18, 14);
inline const QColor kPlainColor = QColor(90, 90, 90);

struct TitleBar
{
    ui::View* bar = nullptr;
    ui::View* titleView = nullptr; // at x titleX, as wide as the bar less titleX on both sides
    QLabel* title = nullptr;       // "lbTitle", fills the title view
    QPushButton* back = nullptr;   // "btnBack", at the left end
};
TitleBar makeTitleBar(QWidget* root, const QString& title, int titleX);

// A scroll view from y top to the bottom of root, holding an empty content widget (its widget())
// as wide as the scroll view.
ScrollView* makeScrollView(QWidget* root, int top);

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& frame);
QVTTextField* makeTextField(QWidget* parent, const QString& name, const QString& placeholder,
                            const QRect& frame);
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& title, const QRect& frame,
                        const QColor& background);

struct PinRow
{
    QVTTextField* field = nullptr; // read-only, never focused, shows dots
    QPushButton* button = nullptr; // transparent, over the field
};
// fieldName names the field; the button is named buttonName.
PinRow makePinRow(QWidget* parent, const QString& fieldName, const QString& buttonName,
                  const QString& placeholder, const QRect& frame);

// Ends editing in view: the focused widget inside it, if any, loses the focus.
void endEditing(QWidget* view);

// The frame every certification and PIN screen starts from, on screen's view resized to the main
// screen bounds: the title bar (its label becomes the screen's lbTitle, its back button runs the
// screen's backButtonAction), the scroll view below it (the screen's scrollViewForVisible) and in
// its content widget the "contentsView", as wide as the screen and formHeight high.
struct ScreenFrame
{
    TitleBar bar;
    ScrollView* scroll = nullptr;
    QWidget* content = nullptr; // the scroll view's widget()
    ui::View* contents = nullptr;
};
ScreenFrame makeScreenFrame(QVTBaseViewController* screen, const QString& title, int titleX, int formHeight);

// Empties the PIN field and opens a fresh secure number keypad for it on screen.
void openPinKeypad(QVTBaseViewController* screen, QLineEdit* field, QWidget* scrollView);

// Ends editing in screen's view, then closes its keypad (zeroing scrollView's insets).
void endEditingAndKeypad(QVTBaseViewController* screen, ScrollView* scrollView);

// A keypad toolbar button of a PIN screen, after the base class's step: only while a keypad was
// opened on screen, "확인" (0) closes it, "이전" (5) runs previous and "다음" (4) runs next; any
// other type does nothing.
void keypadToolbarStep(QVTBaseViewController* screen, ScrollView* scrollView, int type,
                       const std::function<void()>& previous, const std::function<void()>& next);

} // namespace AccountForm
} // namespace hc
