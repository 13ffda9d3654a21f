/*
 * Decides success from the reply's "H" header and wraps the screen's shared reply and alert steps,
 * so each screen only writes its success branch.
 */
#include "account/AccountReply.h"

#include "model/QVTResponse_Header.h"
#include "net/QVTHTTPClient.h"
#include "ui/QVTPopupView.h"

namespace hc {

bool isSuccessReply(const std::optional<QVTOrderedDictionary>& dictionary)
{
    if (!dictionary)
        return false;
    const std::optional<QVariant> value = replyValue(*dictionary, QStringLiteral("H"));
    const QString text = value ? value->toString() : QString();
    // An empty or missing "H" fails before any header parsing.
    if (text.isEmpty())
        return false;
    QVTResponse_Header header;
    // A header that does not parse fails even if its code would be a success.
    return header.initWithString(text) && header.isSuccess();
}

namespace AccountReply {

void showNotice(QVTBaseViewController* screen, const QString& message)
{
    screen->showAlertWithTitle(QVTBaseViewController::kAlertTitle, message, {QStringLiteral("확인")})->open();
}

bool refuse(QVTBaseViewController* screen, const std::optional<QString>& refusal)
{
    if (!refusal)
        return false;
    showNotice(screen, *refusal);
    return true;
}

bool accept(QVTBaseViewController* screen, const QString& workCode,
            const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error)
{
    // responseAPI runs for every reply, failed ones included, before success is decided.
    screen->responseAPI(workCode, dictionary, error);
    // With a dictionary present, the error text is not shown even if one was also given.
    if (dictionary)
        return isSuccessReply(dictionary);
    if (error)
        screen->showReplyError(*error);
    return false;
}

} // namespace AccountReply
} // namespace hc
