#pragma once
// A long press on a view: a press held for at least minimumPressDuration() seconds and then let go.
// Only the end of such a press is reported (ended()); a press let go earlier, or one that leaves
// the view before the time is up, reports nothing.
//
// The press is timed with the screens' timer service (Services::timers()), so tests drive it by
// hand. The recognizer watches the view's mouse events without consuming them and lives as long
// as the view (it is the view's child). Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace hc::ui {

class RepeatingTimer;

class LongPressRecognizer : public QObject
{
    Q_OBJECT
public:
    static constexpr double kDefaultMinimumPressDuration = 0.5;

    explicit LongPressRecognizer(QWidget* view);
    ~LongPressRecognizer() override;

    QWidget* view() const { return m_view; }
    double minimumPressDuration() const { return m_minimum; }
    void setMinimumPressDuration(double seconds) { m_minimum = seconds; }
    // The press has been held long enough and not yet let go.
    bool isHeld() const { return m_held; }

Q_SIGNALS:
    // The long press ended (the button was let go after the minimum duration).
    void ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void cancel();

    QPointer<QWidget> m_view;
    std::unique_ptr<RepeatingTimer> m_timer;
    double m_minimum = kDefaultMinimumPressDuration;
    bool m_held = false;
};

} // namespace hc::ui
