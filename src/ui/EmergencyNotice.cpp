/*
 * Shows a server page in a tagged overlay on the delegate's window. The overlay is found again by
 * tag rather than kept in a member. Showing builds the overlay only when none is found, fades it
 * in and loads the page once the fade ends. Closing marks the overlay, fades the shared dimmed
 * view and removes the overlay, and can end the app afterwards. Callbacks that run after an
 * animation or a click check a weak copy of m_alive and a QPointer to the overlay, since either
 * may be gone by then.
 */
#include "ui/EmergencyNotice.h"

#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/AccessibilityService.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/DimmedView.h"
#include "ui/WebRequestFactory.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace hc {

namespace {
constexpr int kNoticeTitleHeight = 51;
constexpr int kWebX = 10;
constexpr int kWebWidth = 265;
constexpr int kWebHeight = 304;
constexpr int kBarHeight = 65;
} // namespace

EmergencyNotice::EmergencyNotice(AppDelegateInterface& delegate, BodyMaker body)
    : m_delegate(delegate), m_body(std::move(body))
{
    if (!m_body) {
        // The default asks the shared HTTP client for the body at call time; a caller can pass its
        // own maker instead.
        m_body = [](const QString& workCode, const QString& data) {
            return QVTHTTPClient::sharedQVTHTTPClient().getURLBodyStringWithWorkCode(workCode, data);
        };
    }
}

ui::View* EmergencyNotice::overlay() const
{
    ui::Window* window = m_delegate.window();
    // Looked up by tag on each call: the overlay belongs to the window's widget tree, not to this
    // object.
    return window ? qobject_cast<ui::View*>(window->viewWithTag(kTag)) : nullptr;
}

ui::WebView* EmergencyNotice::webView() const
{
    ui::View* view = overlay();
    QWidget* web = view ? ui::viewWithTag(view, kWebViewTag) : nullptr;
    // The tag sits on the web view's widget, and the WebView object is then searched for among
    // that widget's children.
    return web ? web->findChild<ui::WebView*>() : nullptr;
}

ui::View* EmergencyNotice::buildOverlay(bool exitYn)
{
    ui::Window* window = m_delegate.window();
    const QRect screen = ui::mainScreenBounds();

    auto* overlay = new ui::View;
    overlay->setObjectName(QStringLiteral("emergencyNotice"));
    ui::setTag(overlay, kTag);
    // Starts fully clear, so the show animation fades it up from nothing.
    overlay->setBackgroundColor(QColor(0, 0, 0, 0));
    overlay->setGeometry(screen);

    auto* box = new ui::View(overlay);
    box->setObjectName(QStringLiteral("emergencyNoticeBox"));
    ui::setTag(box, kBoxTag);
    box->setBackgroundColor(Qt::white);
    box->setCornerRadius(5);
    box->setGeometry((screen.width() - kBoxWidth) / 2, (screen.height() - kBoxHeight) / 2, kBoxWidth,
                     kBoxHeight);

    auto* title = new QLabel(QStringLiteral("안내"), box);
    title->setObjectName(QStringLiteral("emergencyNoticeTitle"));
    title->setGeometry(0, 0, kBoxWidth, kNoticeTitleHeight);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ui::boldSystemFont(21));
    title->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(199, 81, 16); color: white; }"));

    ui::WebView* web = ui::Services::webViews().create(box);
    QWidget* webWidget = web->widget();
    ui::setTag(webWidget, kWebViewTag);
    // Vertical layout of the 440-high box: title 0 to 51, a 10 gap, web view 61 to 365, a 10 gap,
    // bar 375 to 440. Across, the web view's 265 plus 10 on each side fills the 285 width.
    webWidget->setGeometry(kWebX, kNoticeTitleHeight + 10, kWebWidth, kWebHeight);

    auto* bar = new ui::View(box);
    bar->setObjectName(QStringLiteral("emergencyNoticeBar"));
    bar->setBackgroundColor(QColor(207, 207, 207));
    bar->setGeometry(0, kNoticeTitleHeight + 10 + kWebHeight + 10, kBoxWidth, kBarHeight);

    auto* close = new QPushButton(QStringLiteral("닫기"), bar);
    close->setObjectName(QStringLiteral("emergencyNoticeClose"));
    close->setGeometry(12, 12, 260, 40); // 12.5 in points, rounded to whole pixels
    close->setFont(ui::boldSystemFont(19));
    close->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(142, 18, 14); color: white; "
                                        "border: none; border-radius: 5px; }"));
    close->setProperty("hcExitYn", exitYn);
    std::weak_ptr<int> alive = m_alive;
    // The close action is fixed here from exitYn; a later show that reuses this overlay does not
    // change it.
    QObject::connect(close, &QPushButton::clicked, close, [this, alive, exitYn] {
        if (alive.expired())
            return;
        if (exitYn)
            hideEmergencyNoticeViewAndTerminate();
        else
            hideEmergencyNoticeView();
    });

    if (window)
        window->addSubview(overlay);
    overlay->show();
    return overlay;
}

void EmergencyNotice::showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                              bool exitYn)
{
    ui::Window* window = m_delegate.window();
    // Without a window nothing is built or shown, and the body maker is not called.
    if (!window)
        return;
    ui::View* view = overlay();
    if (!view)
        view = buildOverlay(exitYn);
    qCInfo(lcApp).noquote() << QStringLiteral("emergency notice: code %1").arg(code.value_or(QString()));

    QPointer<ui::View> guard = view;
    // The body is made now, before the fade, so the request waits only on the animation; a missing
    // or empty code loads the URL without a body.
    const std::optional<QByteArray> body =
        code && !code->isEmpty() ? std::optional<QByteArray>(m_body(QStringLiteral("00"), *code))
                                 : std::nullopt;
    std::weak_ptr<int> alive = m_alive;
    // A reused overlay fades from whatever colour it has at that moment; a second show of an
    // already dimmed overlay therefore keeps its colour and only reloads the page.
    ui::Animation(0.3).backgroundColor(view, ui::backdropColor(0.8)).start([this, alive, guard, url, body] {
        if (!guard || alive.expired())
            return;
        // The web view is looked up after the fade instead of being captured; this goes through
        // this object, which is why alive is checked first.
        if (ui::WebView* web = webView())
            web->load(makeWebRequestWithURL(url, body));
        if (QWidget* box = ui::viewWithTag(guard, kBoxTag))
            ui::Services::accessibility().announceScreenChanged(box);
    });
}

void EmergencyNotice::hideEmergencyNoticeView()
{
    hide(false);
}

void EmergencyNotice::hideEmergencyNoticeViewAndTerminate()
{
    hide(true);
}

void EmergencyNotice::hide(bool terminate)
{
    ui::View* view = overlay();
    // The flag lives on the overlay itself, so a newly built overlay starts without it.
    if (!view || view->property("hcClosing").toBool())
        return; // a second press while closing does nothing
    view->setProperty("hcClosing", true);
    QPointer<ui::View> guard = view;
    AppDelegateInterface* delegate = &m_delegate;
    ui::Animation animation(0.3);
    // Only the shared dimmed view's colour is animated; the overlay keeps its colour until it is
    // removed.
    if (ui::View* dimmed = DimmedView::shared())
        animation.backgroundColor(dimmed, Qt::transparent);
    animation.start([guard, delegate, terminate] {
        if (guard)
            ui::removeFromSuperview(guard);
        // The delegate pointer is captured instead of this, so the exit still runs if this object
        // is destroyed during the fade or the 0.1 s wait; the delegate has to outlive that wait.
        if (terminate)
            ui::MainLoop::after(0.1, [delegate] { delegate->terminateApp(); });
    });
}

} // namespace hc
