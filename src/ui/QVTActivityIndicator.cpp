/*
 * Provides a spinner label that cycles 13 frame images on a timer, and a helper that puts one on a
 * backdrop over the window. The label stays invisible (alpha 0) except while animating. The helper
 * creates the backdrop and spinner once, then finds them by tag and reuses them; on hide it
 * removes the backdrop.
 */
#include "ui/QVTActivityIndicator.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Images.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace hc {

namespace {
constexpr int kFrames = 13;
constexpr int kCycleMs = 1000;
} // namespace

QVTActivityIndicator::QVTActivityIndicator(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("activityIndicator"));
    resize(kSize, kSize);
    setAlignment(Qt::AlignCenter);
    m_images.resize(kFrames);
    showFrame(0);
    // Integer division gives 76 ms per frame, so a full cycle takes 988 ms rather than exactly one
    // second.
    m_timer.setInterval(kCycleMs / kFrames);
    connect(&m_timer, &QTimer::timeout, this, [this] { showFrame((m_frame + 1) % kFrames); });
    ui::setAlpha(this, 0.0);
}

const QPixmap& QVTActivityIndicator::frameImage(int frame) const
{
    QPixmap& image = m_images[frame];
    // Frames load lazily and stay cached. The index is zero-padded to two digits, so frame 0 loads
    // "progressbar_01" and frame 12 loads "progressbar_13".
    if (image.isNull())
        image = ui::Images::named(QStringLiteral("progressbar_%1").arg(frame + 1, 2, 10, QLatin1Char('0')));
    return image;
}

QList<QPixmap> QVTActivityIndicator::images() const
{
    for (int i = 0; i < kFrames; ++i)
        frameImage(i);
    return m_images;
}

void QVTActivityIndicator::showFrame(int frame)
{
    m_frame = frame;
    // A frame out of range only moves the counter; nothing is drawn.
    if (frame >= 0 && frame < m_images.size())
        setPixmap(frameImage(frame));
}

void QVTActivityIndicator::startAnimating()
{
    ui::setAlpha(this, 1.0);
    m_timer.start();
}

void QVTActivityIndicator::stopAnimating()
{
    m_timer.stop();
    ui::setAlpha(this, 0.0);
}

void setShowActivityIndicator(ui::Window* window, bool show)
{
    if (!window)
        return;
    auto* indicator = qobject_cast<QVTActivityIndicator*>(window->viewWithTag(QVTActivityIndicator::kTag));
    if (show) {
        if (!indicator) {
            auto* backdrop = new ui::View;
            backdrop->setObjectName(QStringLiteral("activityBackdrop"));
            ui::setTag(backdrop, QVTActivityIndicator::kBackdropTag);
            backdrop->setBackgroundColor(ui::backdropColor(0.0));
            ui::setFillsParent(backdrop);
            backdrop->setGeometry(window->rect());
            indicator = new QVTActivityIndicator(backdrop);
            ui::setTag(indicator, QVTActivityIndicator::kTag);
            const QRect screen = window->rect();
            indicator->move((screen.width() - indicator->width()) / 2,
                            (screen.height() - indicator->height()) / 2);
            window->addSubview(backdrop);
        }
        indicator->startAnimating();
        // The fade to 0.8 runs on every show, even when the spinner is already showing.
        if (auto* backdrop = qobject_cast<ui::View*>(indicator->parentWidget());
            backdrop && ui::tag(backdrop) == QVTActivityIndicator::kBackdropTag)
            ui::Animation(0.3).backgroundColor(backdrop, ui::backdropColor(0.8)).start();
        return;
    }
    if (!indicator)
        return;
    indicator->stopAnimating();
    if (auto* backdrop = qobject_cast<ui::View*>(indicator->parentWidget());
        backdrop && backdrop != window && ui::tag(backdrop) == QVTActivityIndicator::kBackdropTag) {
        backdrop->setBackgroundColor(Qt::transparent);
        ui::removeFromSuperview(backdrop);
    }
}

} // namespace hc
