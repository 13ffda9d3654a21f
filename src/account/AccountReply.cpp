#include "account/AccountReply.h"

#include "model/QVTResponse_Header.h"
#include "net/QVTHTTPClient.h"

namespace hc {

bool isSuccessReply(const std::optional<QVTOrderedDictionary>& dictionary)
{
    if (!dictionary)
        return false;
    const std::optional<QVariant> value = replyValue(*dictionary, QStringLiteral("H"));
    const QString text = value ? value->toString() : QString();
    if (text.isEmpty())
        return false;
    QVTResponse_Header header;
    return header.initWithString(text) && header.isSuccess();
}

} // namespace hc
