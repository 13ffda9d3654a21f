#pragma once
// Short toasts on the window (tag 9994): a 260 x 30 label centred on the window, black with white
// centred text (16 px). It fades in over 0.3 s, stays 1.5 s, fades out over 0.3 s and is removed.
// Each call makes its own label, so toasts shown close together lie on top of each other. The
// application delegate owns one instance and forwards showToastView() to it. Main thread only.
#include <QString>

class QLabel;

namespace hc {

class AppDelegateInterface;

class ToastPresenter
{
public:
    static constexpr int kTag = 9994;
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 30;

    // The delegate answers window(); it must outlive this object.
    explicit ToastPresenter(AppDelegateInterface& delegate) : m_delegate(delegate) {}

    // The new toast, or null when there is no window.
    QLabel* showToastView(const QString& text);
    // Fades the toast out and removes it (nothing when it is gone already).
    static void hideToast(QLabel* label);

private:
    AppDelegateInterface& m_delegate;
};

} // namespace hc
