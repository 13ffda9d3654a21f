#pragma once
// Fonts of the screens: sizes are logical pixels (QFont::setPixelSize), never DPI-scaled points,
// and Korean text uses the Nanum Gothic family when it is installed.
#include <QFont>
#include <QString>

namespace hc::ui {

// The family used for all text: "NanumGothic" when installed, else the platform default. Reads
// the font database (the first call waits for it).
QString koreanFontFamily();
// The regular and bold system font at a pixel size: the Nanum Gothic families, matched at the
// font's first use (making one does not read the font database).
QFont systemFont(int pixelSize);
QFont boldSystemFont(int pixelSize);
// Makes the Korean family the application's default font (16 px). Safe to call more than once.
void installApplicationFont();

} // namespace hc::ui
