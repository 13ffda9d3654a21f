/*
 * Reads the server-key pin setting: absent or empty text gives no pin, 64 hex digits give their 32
 * decoded bytes, and anything else gives no pin with an error naming the setting.
 */
#include "net/ServerKeyPin.h"

#include "model/Settings.h"

#include <algorithm>

namespace hc {

ServerKeyPin parseServerKeyPin(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    // The length is checked before the digits, so 63 or 65 characters fail at once.
    const bool hex =
        text->size() == 64 && std::all_of(text->cbegin(), text->cend(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
    if (!hex)
        return {std::nullopt,
                QStringLiteral("the setting %1 is not 64 hexadecimal digits (the SHA-256 of the server "
                               "certificate's public key)")
                    .arg(SettingsKey::ServerKeyPin)};
    return {QByteArray::fromHex(text->toLatin1()), QString()};
}

} // namespace hc
