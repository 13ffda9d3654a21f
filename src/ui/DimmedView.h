#pragma once
// The shared dimmed view of the window (tag 9999): one full-window view, made once and reused by
// every screen, that holds a chooser or other content over a backdrop RGB (18, 22, 33) alpha 0.8.
// Main thread only.
#include <QWidget>

namespace hc::ui {
class View;
class Window;
} // namespace hc::ui

namespace hc::DimmedView {

inline constexpr int kTag = 9999;

// The shared view when it exists, else null.
ui::View* shared();
// Makes the shared view once (main screen bounds, tag 9999); then unhides it, makes it clear,
// moves it to the top of the window and fades it to the backdrop colour in 0.3 s.
ui::View* addToWindow(ui::Window* window);
// Takes the view tagged 9999 from the window (when there is one): removes its content at once,
// fades it to clear in 0.3 s and then hides it.
void removeFromWindow(ui::Window* window);
// Centres view on the shared view, adds the shared view to the window (as addToWindow) and puts
// view on it.
void showIn(ui::Window* window, QWidget* view);

} // namespace hc::DimmedView
