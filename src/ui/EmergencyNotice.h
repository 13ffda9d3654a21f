#pragma once
// The emergency notice: a server page in a full-window overlay (tag 9995) with a white box (tag
// 1111, 285 x 440, centred, radius 5) holding the title "안내", the page's web view (tag 2222,
// 265 x 304) and the close button "닫기".
//
// showEmergencyNoticeView(): when no overlay is on the window, builds one whose close button ends
// the app when exitYn is true (hideEmergencyNoticeViewAndTerminate) and only closes otherwise
// (hideEmergencyNoticeView). An overlay already shown is reused unchanged, with its old close
// action. The overlay's background fades from clear to the backdrop colour over 0.3 s (a painted
// colour: no opacity effect over web content); then the page is loaded by POST, with the web body
// of work code "00" and the notice code as data when the code is a non-empty text, else without a
// body, and the box is announced to accessibility.
//
// Closing fades the shared dimmed view (tag 9999) to clear over 0.3 s, then removes the overlay;
// the terminating close calls the delegate's terminateApp() 0.1 s after that.
//
// The application delegate owns one instance. Main thread only.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hc {

namespace ui {
class View;
class WebView;
} // namespace ui

class AppDelegateInterface;

class EmergencyNotice
{
public:
    static constexpr int kTag = 9995;
    static constexpr int kBoxTag = 1111;
    static constexpr int kWebViewTag = 2222;
    static constexpr int kBoxWidth = 285;
    static constexpr int kBoxHeight = 440;

    // The web page body for a work code and a data text.
    using BodyMaker = std::function<QByteArray(const QString& workCode, const QString& data)>;

    // The delegate answers window() and terminateApp(); it must outlive this object. body: the web
    // page body; empty means QVTHTTPClient::sharedQVTHTTPClient().getURLBodyStringWithWorkCode().
    explicit EmergencyNotice(AppDelegateInterface& delegate, BodyMaker body = {});

    void showEmergencyNoticeView(const std::optional<QString>& code, const QString& url, bool exitYn);
    void hideEmergencyNoticeView();
    void hideEmergencyNoticeViewAndTerminate();

    // The overlay on the delegate's window and its web view, or null.
    ui::View* overlay() const;
    ui::WebView* webView() const;

private:
    ui::View* buildOverlay(bool exitYn);
    void hide(bool terminate);

    AppDelegateInterface& m_delegate;
    BodyMaker m_body;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // late callbacks check it
};

} // namespace hc
