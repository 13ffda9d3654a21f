#pragma once
// Where the helpers read "now". Production code uses QVTClock::system(); tests pass a QVTFixedClock
// so that dates, cache ages and the like never depend on the real time.
#include <QDateTime>

class QVTClock
{
public:
    virtual ~QVTClock() = default;
    // The current instant (in any zone; callers convert to local time themselves).
    virtual QDateTime now() const = 0;

    // The real clock. Thread-safe, lives for the whole program.
    static const QVTClock& system();
};

// A clock that always answers the instant it was given (or last set to).
class QVTFixedClock : public QVTClock
{
public:
    explicit QVTFixedClock(QDateTime instant) : m_instant(std::move(instant)) {}
    QDateTime now() const override { return m_instant; }
    void setNow(const QDateTime& instant) { m_instant = instant; }

private:
    QDateTime m_instant;
};
