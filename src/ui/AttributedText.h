#pragma once
// Styled texts for the alerts: a highlighted text (QVTExtensions::makeAttStringWithRed) as the HTML
// that QVTPopupView shows as its styled message. Line breaks stay line breaks; every other
// character is escaped.
#include "model/QVTExtensions.h"

#include <QString>

namespace hc {

QString attributedHtml(const QVTHighlightedText& text);

} // namespace hc
