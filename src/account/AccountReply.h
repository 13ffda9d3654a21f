#pragma once
// The reply steps the phone certification and PIN screens share: whether a reply succeeded, the
// guarded handler a request is sent with, the common handling around the screen's own success
// step, and the notice "알림" [확인]. Main thread only.
#include "model/QVTDictionaryDescription.h"
#include "ui/QVTBaseViewController.h"

#include <QPointer>

#include <optional>

namespace hc {

// A reply dictionary whose "H" is a non-empty, readable reply header with the response code "00".
// No dictionary, a missing or empty "H", a header of too few fields or any other code: false.
bool isSuccessReply(const std::optional<QVTOrderedDictionary>& dictionary);

namespace AccountReply {

// "알림" with message and the one button "확인".
void showNotice(QVTBaseViewController* screen, const QString& message);

// With a refusal (an input check's message): shows it in showNotice() and answers true, so the
// screen sends nothing. Without one: false.
bool refuse(QVTBaseViewController* screen, const std::optional<QString>& refusal);

// Runs the common reply step (responseAPI) and answers whether the screen goes on with its success
// step: true only for a reply dictionary that isSuccessReply(). Without a reply dictionary but with
// an error text, that text shows in showNotice() first.
bool accept(QVTBaseViewController* screen, const QString& workCode,
            const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error);

// A reply handler for sendRequest() that calls screen's method with the reply, only while the
// screen still exists.
template <class Screen>
QVTBaseViewController::ReplyHandler
to(Screen* screen, void (Screen::*method)(const QString&, const std::optional<QVTOrderedDictionary>&,
                                          const std::optional<QString>&))
{
    QPointer<Screen> self(screen);
    return [self, method](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                          const std::optional<QString>& error) {
        if (self)
            (self.data()->*method)(workCode, dictionary, error);
    };
}

} // namespace AccountReply
} // namespace hc
