#pragma once
// This process's memory as the kernel counts it (Linux /proc; elsewhere nothing), for the
// start-up and soak measurements:
//   anonymousKb()  private anonymous memory: the "Anonymous:" line of /proc/self/smaps_rollup
//                  (heap, stacks, anonymous mappings; not the mapped libraries and files)
//   residentKb()   the resident set: "VmRSS:" of /proc/self/status
//   threads()      the number of threads: "Threads:" of /proc/self/status
// Each is std::nullopt when the file or its line cannot be read. Any thread.
#include <QtGlobal>

#include <optional>

namespace hc::ProcessMemory {

std::optional<qint64> anonymousKb();
std::optional<qint64> residentKb();
std::optional<qint64> threads();

} // namespace hc::ProcessMemory
