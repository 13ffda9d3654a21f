#pragma once
// The navigation stack that the phone certification and PIN setting screens move on: the app
// delegate's login stack, or, without a delegate or login stack, the screen's own stack.
namespace hc {

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

ui::NavigationController* loginStackFor(const ui::ViewController* screen);

} // namespace hc
