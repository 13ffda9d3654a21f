/*
 * Builds the system PC/SC table, whose entries forward to a module loaded lazily from
 * moduleFolder, and turns PC/SC result codes and reader lists into text.
 */
#include "platform/pcsc/PcscApi.h"

#include "platform/PlatformModule.h"

namespace hc {
namespace {

using PcscModule = ModuleSlot<PcscApi>;

// An entry of the table that loads the module on its first call and forwards to the module's own.
template <typename Member> auto forwarded(const std::shared_ptr<PcscModule>& module, Member member)
{
    // One module slot is shared by every entry of a table, so the module loads once; when it
    // cannot load, each call answers SCARD_E_NO_SERVICE.
    return [module, member](auto... args) -> LONG {
        const PcscApi* api = module->api();
        return api ? (api->*member)(args...) : LONG(SCARD_E_NO_SERVICE);
    };
}

} // namespace

PcscApi PcscApi::system(const QString& moduleFolder)
{
    auto module = std::make_shared<PcscModule>(moduleFolder, kPcscModuleFile, kPcscModuleEntry);
    PcscApi api;
    api.establishContext = forwarded(module, &PcscApi::establishContext);
    api.releaseContext = forwarded(module, &PcscApi::releaseContext);
    api.listReaders = forwarded(module, &PcscApi::listReaders);
    api.getStatusChange = forwarded(module, &PcscApi::getStatusChange);
    api.connect = forwarded(module, &PcscApi::connect);
    api.transmit = forwarded(module, &PcscApi::transmit);
    api.disconnect = forwarded(module, &PcscApi::disconnect);
    api.cancel = forwarded(module, &PcscApi::cancel);
    api.errorText = [module](LONG code) {
        const PcscApi* loaded = module->api();
        return loaded && loaded->errorText ? loaded->errorText(code) : QString();
    };
    // An empty string means the module loaded; otherwise the string carries the load error.
    api.unusable = [module] { return module->api() ? QString() : module->error(); };
    return api;
}

QString pcscResultText(const PcscApi& api, LONG code)
{
    // Example: code 0x1A with no error text gives "0x0000001A", that is, eight hex digits,
    // zero-padded and in upper case.
    const QString value = QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper();
    const QString text = api.errorText ? api.errorText(code) : QString();
    return text.isEmpty() ? QStringLiteral("0x%1").arg(value) : QStringLiteral("%1 (0x%2)").arg(text, value);
}

QStringList pcscReaderNames(const QByteArray& multiString)
{
    QStringList names;
    // The list is NUL-separated and ends in an extra NUL; for example, the bytes A, NUL, B, NUL,
    // NUL give "A" and "B", and the empty pieces are dropped.
    for (const QByteArray& name : multiString.split('\0')) {
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
    return names;
}

} // namespace hc
