#pragma once
// The app's three countdowns, each a repeating 1-second timer that exists at most once:
//
// - idle timer: reStartCheckAppEnableTimer() makes it when none runs and sets the count to 600 in
//   every case. Each tick counts down first. At exactly 60 in the foreground the top screen of the
//   window's root stack shows "1분 후에 앱 종료됩니다." [취소] (취소 restarts the timer); in the
//   background that tick shows nothing. Below 0 the timer stops; in the background the app is
//   suspended, blocks 1.0 s and exits with status 0; in the foreground the top screen shows
//   "장시간 입력이 없어 어플을 종료합니다." [확인], whose button calls that screen's terminateApp().
//   So the warning comes 540 ticks after a restart and the end 601 ticks after it.
// - report timer: startReportTimer() makes it when none runs and sets the count to 600. Each tick
//   counts down, posts "reportTimeTic" and, at 0 or below, stops. Stopping keeps the count.
// - certification timer: the same with 300 and "certificationTimeTic".
//
// Timers come from ui::Services::timers() (a fake in tests), notifications go through
// ui::Services::notifications(), the app control through ui::Services::appControl(). The
// application delegate owns one instance and forwards its calls. Main thread only.
#include <QString>

#include <memory>

namespace hc {

namespace ui {
class RepeatingTimer;
}

class AppDelegateInterface;
class QVTBaseViewController;

class AppTimers
{
public:
    static constexpr int kIdleSeconds = 600;
    static constexpr int kIdleWarningSeconds = 60;
    static constexpr int kReportSeconds = 600;
    static constexpr int kCertificationSeconds = 300;
    static inline const QString kReportTimeTic = QStringLiteral("reportTimeTic");
    static inline const QString kCertificationTimeTic = QStringLiteral("certificationTimeTic");
    static inline const QString kIdleWarningText = QStringLiteral("1분 후에 앱 종료됩니다.");
    static inline const QString kIdleExitText = QStringLiteral("장시간 입력이 없어 어플을 종료합니다.");

    // The delegate answers isInBackground() and window(); it must outlive this object.
    explicit AppTimers(AppDelegateInterface& delegate);
    ~AppTimers();
    AppTimers(const AppTimers&) = delete;
    AppTimers& operator=(const AppTimers&) = delete;

    void reStartCheckAppEnableTimer();
    void checkAppEnableTimer(); // the idle timer's tick
    bool isIdleTimerRunning() const;
    int timerCnt() const { return m_timerCnt; }

    void startReportTimer();
    void stopReportTimer();
    void checkReportTimer(); // tick
    bool isReportTimerRunning() const;
    int reportTimerCnt() const { return m_reportTimerCnt; }

    void startCertificationTimer();
    void stopCertificationTimer();
    void checkCertificationTimer(); // tick
    bool isCertificationTimerRunning() const;
    int certificationButtonTimerCnt() const { return m_certificationButtonTimerCnt; }

    // The top screen of the window's root navigation stack (or the root screen itself) when it is
    // a screen of the app, else null.
    static QVTBaseViewController* rootTopScreen(AppDelegateInterface& delegate);

private:
    void showIdleAlert(const QString& message, const QString& button, bool exitOnPress);

    AppDelegateInterface& m_delegate;
    std::unique_ptr<ui::RepeatingTimer> m_timer;
    int m_timerCnt = 0;
    std::unique_ptr<ui::RepeatingTimer> m_reportTimer;
    int m_reportTimerCnt = 0;
    std::unique_ptr<ui::RepeatingTimer> m_certificationButtonTimer;
    int m_certificationButtonTimerCnt = 0;
    std::shared_ptr<int> m_alive; // expires with this object: late popup blocks do nothing
};

} // namespace hc
