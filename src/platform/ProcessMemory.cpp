#include "platform/ProcessMemory.h"

#include <QByteArray>
#include <QFile>

namespace hc::ProcessMemory {

namespace {
// The number of the line "<label> <n>" (or "<label> <n> kB") of a /proc file.
std::optional<qint64> numberLine(const char* path, const QByteArray& label)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size (atEnd() is true at once): read lines until none comes.
    for (QByteArray line = file.readLine(256); !line.isEmpty(); line = file.readLine(256)) {
        if (!line.startsWith(label))
            continue;
        bool ok = false;
        const qint64 kb = line.mid(label.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? std::optional<qint64>(kb) : std::nullopt;
    }
    return std::nullopt;
}
} // namespace

std::optional<qint64> anonymousKb()
{
    return numberLine("/proc/self/smaps_rollup", QByteArrayLiteral("Anonymous:"));
}

std::optional<qint64> residentKb()
{
    return numberLine("/proc/self/status", QByteArrayLiteral("VmRSS:"));
}

std::optional<qint64> threads()
{
    return numberLine("/proc/self/status", QByteArrayLiteral("Threads:"));
}

} // namespace hc::ProcessMemory
