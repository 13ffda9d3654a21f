/*
 * Turns a highlighted text into HTML: valid runs become styled spans, and the text around them is
 * escaped.
 */
#include "ui/AttributedText.h"

#include <QStringList>

#include <algorithm>

namespace hc {

namespace {
QString escaped(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}
} // namespace

QString attributedHtml(const QVTHighlightedText& text)
{
    QList<QVTHighlightedText::Run> runs = text.runs;
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QString html;
    qsizetype at = 0;
    for (const QVTHighlightedText::Run& run : std::as_const(runs)) {
        // Example: text "abcdef" with runs at 1 length 2 and at 2 length 2. The first gives "a"
        // and a span for "bc", leaving the cursor at 3. The second starts at 2 < 3 and is skipped,
        // so "def" follows as plain text.
        if (run.start < at || run.start + run.length > text.text.size() || run.length <= 0)
            continue; // overlapping or out of range: shown as plain text
        html += escaped(text.text.mid(at, run.start - at));
        QStringList style;
        if (run.bold)
            style << QStringLiteral("font-weight:bold");
        if (run.color.isValid())
            style << QStringLiteral("color:%1").arg(run.color.name());
        // The size is always written, even when no other style is set.
        style << QStringLiteral("font-size:%1pt").arg(run.pointSize);
        html += QStringLiteral("<span style=\"%1\">%2</span>")
                    .arg(style.join(QLatin1Char(';')), escaped(text.text.mid(run.start, run.length)));
        at = run.start + run.length;
    }
    html += escaped(text.text.mid(at));
    // Blanks stay as they are (a line may start with one).
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(html);
}

} // namespace hc
