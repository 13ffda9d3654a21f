#pragma once
// The intro screen: the splash picture and, at start-up, a spinner, the sentence "시작중입니다."
// and the session step. Without its start-up flag the same screen is the privacy guard that covers
// the app while it is inactive: the splash picture only.
//
// Start-up: load -> 0.5 s -> makeE2ESessionKey(): with a usable stored session (id, key and a
// creation time within the maximum age, StoredSession.h), introFinally() 0.5 s later without any
// request; otherwise (a stored session that is too old or incomplete is discarded first, logged)
// the session set-up of the HTTP client, whose result:
//   reply data        "...시스템 정상" logged, the status line cleared, introFinally() 0.5 s later
//   the server-authentication failure text
//                     alert "알림" [닫기, 안내]: "닫기" ends the app; "안내" opens the notice "A009"
//                     whose closing ends the app
//   anything else     alert "알림" with the error text (or "") [확인], which ends the app; this
//                     includes kStorageFailureText when the device's storage cannot keep the session
// introFinally() removes the spinner, stores the push setting "Y" when it is absent or empty and
// hands over to the login stack (moveToIntroMain).
//
// The splash picture is the first of "480IntroImage", "568IntroImage", "667IntroImage",
// "776IntroImage" whose size equals the main screen's; when none does, the default picture stays.
#include "ui/QVTBaseViewController.h"

#include <QPointer>
#include <QSize>

#include <functional>

class QLabel;
class QVTClock;

namespace hc {

class QVTActivityIndicator;

namespace ui {
class View;
}

class QVTIntroViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static inline const QStringList kSplashNames = {
        QStringLiteral("480IntroImage"), QStringLiteral("568IntroImage"), QStringLiteral("667IntroImage"),
        QStringLiteral("776IntroImage")};
    static inline const QString kStartingText = QStringLiteral("시작중입니다.");
    static inline const QString kNoticeCode = QStringLiteral("A009");
    static constexpr double kStepSeconds = 0.5;

    // isFirst: the start-up intro (true) or the guard (false). moveToIntroMain: the hand-over to
    // the login stack; empty: the installed delegate's moveToLogin().
    explicit QVTIntroViewController(bool isFirst, std::function<void()> moveToIntroMain = {},
                                    QObject* parent = nullptr);

    bool isFirst() const { return m_isFirst; }
    QLabel* introImageView() const { return m_introImageView; }
    QVTActivityIndicator* indicator() const { return m_indicator; }
    QLabel* indicatorText() const { return m_indicatorText; }

    // The clock the stored session's age is measured with; null: QVTClock::system(). Must outlive
    // the screen.
    void setClock(const QVTClock* clock) { m_clock = clock; }

    void makeE2ESessionKey();
    void introFinally();
    void setTextForIndicator(const QString& text);

    // The splash picture's name for a screen size, or "" when none fits. A picture registered
    // under a splash name beforehand is taken at its own size; otherwise the name stands for our
    // own picture of that name's screen size, which the screen draws as it paints (none is kept).
    static QString splashNameForSize(const QSize& size);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void sessionSetUpFinished(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                              const std::optional<QString>& error);
    static void storePushStatusWhenAbsent();

    bool m_isFirst;
    std::function<void()> m_moveToIntroMain;
    QPointer<QLabel> m_introImageView;
    QPointer<QVTActivityIndicator> m_indicator;
    QPointer<ui::View> m_indicatorBackdrop;
    QPointer<QLabel> m_indicatorText;
    bool m_finished = false;
    const QVTClock* m_clock = nullptr;
};

} // namespace hc
