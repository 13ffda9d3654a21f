#pragma once
// The PC/SC calls the NFC reader makes, as a table of functions, so that tests can put a fake PC/SC
// layer in place of pcsc-lite. Each entry has the meaning, arguments and result codes of the PC/SC
// call of the same name (see winscard.h), less the arguments the reader never uses (the reserved
// pointers, the reader groups, the card's receive protocol information). PcscApi::system() calls
// pcsc-lite, which talks to the pcscd service, through the PC/SC module (libhc_pcsc.so, see
// PlatformModule.h), loaded on the first call; the app links only pcsc-lite's headers.
#include <winscard.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace hc {

struct PcscApi
{
    std::function<LONG(DWORD scope, SCARDCONTEXT* context)> establishContext;
    std::function<LONG(SCARDCONTEXT context)> releaseContext;
    // The reader names as a multi-string (each name ends with a NUL, the list with one more). With
    // a null buffer only the length needed is stored.
    std::function<LONG(SCARDCONTEXT context, char* readers, DWORD* length)> listReaders;
    std::function<LONG(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states, DWORD count)>
        getStatusChange;
    std::function<LONG(SCARDCONTEXT context, const char* reader, DWORD shareMode, DWORD preferredProtocols,
                       SCARDHANDLE* card, DWORD* activeProtocol)>
        connect;
    std::function<LONG(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const unsigned char* send,
                       DWORD sendLength, unsigned char* receive, DWORD* receiveLength)>
        transmit;
    std::function<LONG(SCARDHANDLE card, DWORD disposition)> disconnect;
    // Ends a getStatusChange() of the context that is waiting on another thread (SCARD_E_CANCELLED).
    std::function<LONG(SCARDCONTEXT context)> cancel;
    // The text of a result code ("Service not available."); may be unset.
    std::function<QString(LONG code)> errorText;
    // Why the PC/SC layer cannot be used at all (its module cannot be loaded), empty when it can;
    // unset: it can. Every call of an unusable layer answers SCARD_E_NO_SERVICE.
    std::function<QString()> unusable;

    // pcsc-lite through the PC/SC module in moduleFolder (as for moduleFolders()), loaded on the
    // first call of any entry.
    static PcscApi system(const QString& moduleFolder = QString());
};

inline constexpr const char* kPcscModuleFile = "libhc_pcsc.so";
// The module's entry answers the table of pcsc-lite's own calls (a const PcscApi*).
inline constexpr const char* kPcscModuleEntry = "hc_pcsc_module";

// A PC/SC result code for the log: its text (api.errorText) and its value, e.g. "Service not
// available. (0x8010001D)".
QString pcscResultText(const PcscApi& api, LONG code);

// The reader names of a listReaders() multi-string; empty names are skipped.
QStringList pcscReaderNames(const QByteArray& multiString);

} // namespace hc
