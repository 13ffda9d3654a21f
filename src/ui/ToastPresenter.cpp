/*
 * Builds each toast as a fresh label on the window and chains the fade-in, a delayed hide and the
 * fade-out with removal, each step guarded against the label being gone.
 */
#include "ui/ToastPresenter.h"

#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"

#include <QLabel>
#include <QPointer>

namespace hc {

QLabel* ToastPresenter::showToastView(const QString& text)
{
    ui::Window* window = m_delegate.window();
    if (!window)
        return nullptr;
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("toastView"));
    ui::setTag(label, kTag);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::systemFont(16));
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: black; color: white; }"));
    label->resize(kWidth, kHeight);
    const QRect bounds = window->bounds();
    // Centres by half sizes: for window bounds (0, 0, 375, 667) the centre is (187, 333), so the
    // toast lands at (57, 318).
    label->move(bounds.center().x() - kWidth / 2, bounds.center().y() - kHeight / 2);
    ui::setAlpha(label, 0.0);
    window->addSubview(label);
    label->show();

    // The animation and the delayed call keep only a guarded pointer, so a label removed early is
    // skipped instead of touched.
    QPointer<QLabel> guard = label;
    ui::Animation(0.3).alpha(label, 1.0).start([guard] {
        if (!guard)
            return;
        ui::MainLoop::after(
            1.5, [guard] { hideToast(guard); }, guard);
    });
    return label;
}

void ToastPresenter::hideToast(QLabel* label)
{
    if (!label)
        return;
    QPointer<QLabel> guard = label;
    // The label leaves the window only once the fade-out has finished; a label destroyed meanwhile
    // is skipped.
    ui::Animation(0.3).alpha(label, 0.0).start([guard] {
        if (guard)
            ui::removeFromSuperview(guard);
    });
}

} // namespace hc
