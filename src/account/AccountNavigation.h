#pragma once
// The navigation stack that the phone certification and PIN setting screens move on: the app
// delegate's login stack, or, without a delegate or login stack, the screen's own stack; and the
// ways those two screens leave. Main thread only.
#include <QString>

namespace hc {

class QVTBaseViewController;

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

inline const QString kCancelQuestionText = QStringLiteral("취소할까요?");

ui::NavigationController* loginStackFor(const ui::ViewController* screen);

// "취소할까요?" in "알림" [취소, 확인]; "확인" pops the login stack to its root, while the screen
// still exists.
void askCancelToLoginRoot(QVTBaseViewController* screen);

// The exit button: in the first set-up asks to end the app (exitApp(true)), otherwise acts as the
// screen's back button.
void exitOrGoBack(QVTBaseViewController* screen, bool isStartFirst);

} // namespace hc
