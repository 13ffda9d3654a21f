#pragma once
// What the secondary web screens share: the back button in the title bar, the landscape toast,
// turning the device back to portrait, speech, and taking over a page's detail links.
//
// A detail link is taken over (opened in a pushed QVTSubWebViewController with a POST that carries
// the app's encrypted header and session id) only when its URL text holds the detail fragment AND
// its scheme, host and port are those of the server base "http://<serverIP>": the app's header and
// session id never go to another server. Any other link, also one holding the fragment, is an
// ordinary link. Main thread only.
#include <QString>
#include <QUrl>

class QPushButton;

namespace hc {

class QVTBaseWebViewController;

namespace WebScreenCommon {

inline const QString kLandscapeToast = QStringLiteral("가로보기가 지원되는 화면입니다.");
inline const QString kBackButtonName = QStringLiteral("btnBack");

// The URL's scheme, host and port equal those of the server base (http, the chosen server's host
// and port, 80 when it names none).
bool isOnServerBase(const QUrl& url);

// Adds the back button "btnBack" at the left end of the screen's title bar (after the base class's
// viewDidLoad); a click calls the screen's backButtonAction().
QPushButton* addBackButton(QVTBaseWebViewController* screen);

// Asks the platform to turn the device to portrait.
void forcePortrait();

void speak(const QString& text);
void showToast(const QString& text);

// The detail rule after the base class's: when the link is a detail link to take over (see
// above), pushes a sub web screen titled title on screen's navigation stack, animated, with a POST
// of the same URL and the web body of workCode with empty data, and answers true (the screen
// refuses the load); otherwise false.
bool takeOverDetailLink(QVTBaseWebViewController& screen, const QUrl& url, const QString& fragment,
                        const QString& workCode, const QString& title);

} // namespace WebScreenCommon
} // namespace hc
