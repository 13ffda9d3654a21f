#pragma once
// The spinner shown during requests and page loads: 42 x 42, the 13 frames "progressbar_01" ..
// "progressbar_13" once per second, transparent until started. Each frame is fetched when it is
// first shown (or images() is asked for), so the first screen waits for one frame, not thirteen.
//
// setShowActivityIndicator() is the one way screens show it on the window: the indicator (tag
// 100000) lies centred in a full-window backdrop (tag 9998). Not reference-counted: showing twice
// and hiding once leaves none.
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

namespace hc::ui {
class Window;
}

namespace hc {

class QVTActivityIndicator : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kTag = 100000;
    static constexpr int kBackdropTag = 9998;
    static constexpr int kSize = 42;

    explicit QVTActivityIndicator(QWidget* parent = nullptr);
    QList<QPixmap> images() const; // all 13 frames
    void startAnimating(); // alpha 1, then start
    void stopAnimating();  // stop, then alpha 0
    bool isAnimating() const { return m_timer.isActive(); }
    int currentFrame() const { return m_frame; }

private:
    void showFrame(int frame);
    const QPixmap& frameImage(int frame) const;
    mutable QList<QPixmap> m_images; // a null entry: not fetched yet
    QTimer m_timer;
    int m_frame = 0;
};

// Yes: make the indicator and its backdrop on the window when there is none, start it and fade the
// backdrop to the dimmed colour in 0.3 s (again when already shown). No: stop the indicator and
// remove its backdrop at once.
void setShowActivityIndicator(ui::Window* window, bool show);

} // namespace hc
