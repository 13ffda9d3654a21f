#pragma once
// What the phone certification and PIN screens read from a reply once the common reply step
// (QVTBaseViewController::responseAPI) has run: whether it succeeded.
#include "model/QVTDictionaryDescription.h"

#include <optional>

namespace hc {

// A reply dictionary whose "H" is a non-empty, readable reply header with the response code "00".
// No dictionary, a missing or empty "H", a header of too few fields or any other code: false.
bool isSuccessReply(const std::optional<QVTOrderedDictionary>& dictionary);

} // namespace hc
