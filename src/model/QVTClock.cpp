/*
 * Supplies the real clock: one static SystemClock answering QDateTime::currentDateTime().
 */
#include "model/QVTClock.h"

namespace {
class SystemClock final : public QVTClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

const QVTClock& QVTClock::system()
{
    static const SystemClock clock;
    return clock;
}
