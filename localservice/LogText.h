#pragma once
// Texts from outside (request paths, queries, form values, decrypted headers, push ids, file
// contents, command-line values) made safe for one log line.

#include <QString>
#include <QStringView>

namespace hc::localservice {

// text with every control character written as an escape, so a value can neither cut a log line
// (NUL), split it (line feed, carriage return) nor drive the terminal (ESC): C0 controls, DEL and
// C1 controls as "\xNN" (upper-case hex), the line and paragraph separators and the
// bidirectional formatting controls as "\uNNNN". A backslash becomes "\\", so an escape in the
// log always stands for a character that was escaped. Everything else (Korean text included)
// is unchanged.
QString escapeForLog(QStringView text);

} // namespace hc::localservice
