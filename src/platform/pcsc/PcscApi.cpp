#include "platform/pcsc/PcscApi.h"

#include <pcsclite.h>

namespace hc {

PcscApi PcscApi::system()
{
    PcscApi api;
    api.establishContext = [](DWORD scope, SCARDCONTEXT* context) {
        return SCardEstablishContext(scope, nullptr, nullptr, context);
    };
    api.releaseContext = [](SCARDCONTEXT context) { return SCardReleaseContext(context); };
    api.listReaders = [](SCARDCONTEXT context, char* readers, DWORD* length) {
        return SCardListReaders(context, nullptr, readers, length);
    };
    api.getStatusChange = [](SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states, DWORD count) {
        return SCardGetStatusChange(context, timeoutMs, states, count);
    };
    api.connect = [](SCARDCONTEXT context, const char* reader, DWORD shareMode, DWORD preferredProtocols,
                     SCARDHANDLE* card, DWORD* activeProtocol) {
        return SCardConnect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
    };
    api.transmit = [](SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const unsigned char* send,
                      DWORD sendLength, unsigned char* receive, DWORD* receiveLength) {
        return SCardTransmit(card, sendPci, send, sendLength, nullptr, receive, receiveLength);
    };
    api.disconnect = [](SCARDHANDLE card, DWORD disposition) { return SCardDisconnect(card, disposition); };
    api.cancel = [](SCARDCONTEXT context) { return SCardCancel(context); };
    return api;
}

QString pcscResultText(LONG code)
{
    const QString value = QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1 (0x%2)").arg(QString::fromLatin1(pcsc_stringify_error(code)), value);
}

QStringList pcscReaderNames(const QByteArray& multiString)
{
    QStringList names;
    for (const QByteArray& name : multiString.split('\0')) {
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
    return names;
}

} // namespace hc
