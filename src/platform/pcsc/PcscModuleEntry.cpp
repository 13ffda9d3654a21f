// The PC/SC module's entries (PcscApi.h): pcsc-lite's own calls.
#include "platform/PlatformModule.h"
#include "platform/pcsc/PcscApi.h"

#include <pcsclite.h>

// Exports the module's version and its one entry, which hands out a PcscApi whose entries forward
// to pcsc-lite's SCard calls. The arguments the table leaves out are passed as null: the reserved
// pointers, the reader groups and the receive protocol information. The table is built on the
// first call and lives in static storage, so every caller gets the same pointer for the life of
// the process.
HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::PcscApi* hc_pcsc_module()
{
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together.
    static const hc::PcscApi api = [] {
        hc::PcscApi a;
        a.establishContext = [](DWORD scope, SCARDCONTEXT* context) {
            return SCardEstablishContext(scope, nullptr, nullptr, context);
        };
        a.releaseContext = [](SCARDCONTEXT context) { return SCardReleaseContext(context); };
        a.listReaders = [](SCARDCONTEXT context, char* readers, DWORD* length) {
            return SCardListReaders(context, nullptr, readers, length);
        };
        a.getStatusChange = [](SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                               DWORD count) {
            return SCardGetStatusChange(context, timeoutMs, states, count);
        };
        a.connect = [](SCARDCONTEXT context, const char* reader, DWORD shareMode, DWORD preferredProtocols,
                       SCARDHANDLE* card, DWORD* activeProtocol) {
            return SCardConnect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
        };
        a.transmit = [](SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const unsigned char* send,
                        DWORD sendLength, unsigned char* receive, DWORD* receiveLength) {
            // The receive protocol information is passed as null, matching the table's transmit(),
            // which has no argument for it.
            return SCardTransmit(card, sendPci, send, sendLength, nullptr, receive, receiveLength);
        };
        a.disconnect = [](SCARDHANDLE card, DWORD disposition) { return SCardDisconnect(card, disposition); };
        a.cancel = [](SCARDCONTEXT context) { return SCardCancel(context); };
        a.errorText = [](LONG code) { return QString::fromLatin1(pcsc_stringify_error(code)); };
        // unusable stays unset, which the table reads as a layer that can be used.
        return a;
    }();
    return &api;
}
