#pragma once
// The terms-agreement page of the first set-up. The page answers by navigating to the app URL
// "vemo://?result=" + the escaped text "<code>^<value>":
//   "00"  agreed: the signature screen for the agreement (sign type 900000, service type 400000)
//         is pushed with {"agree": value in upper case}
//   "99"  alert "필수 약관은 동의해야 합니다." [확인]
//   "98"  alert "약관 내용을 확인하세요." [확인]
//   other nothing
// The answer is taken only from a URL whose scheme is "vemo", navigated by the page's main frame
// (a sub-frame's app URL is refused by the web base, and so is any app URL while the page holds a
// frame from another host, which the base never loads), and only while the page showing is on the
// service's own server; an app URL is never loaded.
//
// A link whose URL holds the terms link text opens the terms detail page in a pushed web screen
// titled "약관 상세보기", posted with the web body of work code "Z1" (which carries the app's
// encrypted header and session id), but only when the link points to the service's own server
// under its base path; any other URL holding that text is an ordinary link.
//
// Appearing speaks "필수약관은 동의해야 이용 가능합니다."; the exit button asks "종료할까요?" and logs out
// on "예" (exitApp); the confirm button runs "set_param()" in the page.
#include "ui/QVTBaseWebViewController.h"

#include <QPointer>
#include <QPushButton>

namespace hc {

class QVTTermsAgreeWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    static inline const QString kResultPrefix = QStringLiteral("vemo://?result=");
    static inline const QString kDetailTitle = QStringLiteral("약관 상세보기");
    static inline const QString kDetailWorkCode = QStringLiteral("Z1");
    static inline const QString kRequiredTermsText = QStringLiteral("필수 약관은 동의해야 합니다.");
    static inline const QString kReadTermsText = QStringLiteral("약관 내용을 확인하세요.");
    static inline const QString kSpokenGuide = QStringLiteral("필수약관은 동의해야 이용 가능합니다.");
    static constexpr int kSignTypeTerms = 900000;
    static constexpr int kServiceTypeNone = 400000;
    static constexpr int kBottomBarHeight = 60;

    using QVTBaseWebViewController::QVTBaseWebViewController;

    // Not read or set by this page.
    bool isStartFirst() const { return m_isStartFirst; }
    void setIsStartFirst(bool value) { m_isStartFirst = value; }

    QPushButton* exitButton() const { return m_exitButton; }
    QPushButton* confirmButton() const { return m_confirmButton; }
    void exitButtonAction();
    void confirmButtonAction();

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type) override;

    // The code and value of an app URL text: the whole text percent-decoded (UTF-8), every
    // "vemo://?result=" removed, split on "^"; a missing value is "".
    static QPair<QString, QString> parseResult(const QString& urlText);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int bottomBarHeight() const override { return kBottomBarHeight; }

private:
    void handleResult(const QString& text);
    bool m_isStartFirst = false;
    QPointer<QPushButton> m_exitButton;
    QPointer<QPushButton> m_confirmButton;
};

} // namespace hc
