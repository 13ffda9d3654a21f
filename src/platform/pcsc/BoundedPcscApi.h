#pragma once
// PC/SC calls that give up on a pcscd that stops answering. pcsc-lite waits for pcscd's answer
// without a time limit: a pcscd that is stopped (SIGSTOP, a debugger) holds every call for as long
// as it stays stopped, SCardCancel and SCardReleaseContext included, and a wait that passed its
// own timeout as well. boundedPcscApi() makes a table whose calls wait for pcscd at most `bound`
// (getStatusChange: its timeout plus `bound`; with INFINITE as long as it takes):
// - each call runs on a thread of its own, on copies of its arguments, and the caller waits for
//   it at most that long; one that has not returned by then answers kPcscNoAnswer and is left to
//   finish on its thread, where its late result is dropped (a context or card handle it made is
//   released there);
// - while a call that was given up still waits, every call answers kPcscNoAnswer at once, so a
//   stopped pcscd holds one thread, not one per call; once pcscd answers it again, calls go
//   through as before.
// errorText(kPcscNoAnswer) says that pcscd did not answer; unusable() is the table's own.
#include "platform/pcsc/PcscApi.h"

#include <chrono>

namespace hc {

// The result of a call that pcscd did not answer in time (not one of pcsc-lite's codes).
inline constexpr LONG kPcscNoAnswer = LONG(0x801000FF);

PcscApi boundedPcscApi(PcscApi api, std::chrono::milliseconds bound);

} // namespace hc
