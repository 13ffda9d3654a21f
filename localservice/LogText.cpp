#include "localservice/LogText.h"

namespace hc::localservice {
namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Gives the unit in upper-case hex, zero-padded to digits; for example, 0x1B with 2 digits gives
// "1B".
QString hex(char16_t c, int digits)
{
    return QStringLiteral("%1").arg(uint(c), digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString escapeForLog(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The backslash is checked first, so a literal "\x0A" in the input is logged as "\\x0A"
        // and cannot be read as an escaped line feed.
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += QLatin1String("\\x") + hex(c, 2);
        else if (c == 0x2028 || c == 0x2029 || isBidiControl(c))
            out += QLatin1String("\\u") + hex(c, 4);
        else
            out += ch;
    }
    return out;
}

} // namespace hc::localservice
