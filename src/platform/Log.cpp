/*
 * Defines the logging categories declared in Log.h and the helpers that turn login IDs, tokens and
 * bodies into masked log text.
 */
#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcApp, "hc.app")
Q_LOGGING_CATEGORY(lcNet, "hc.net")
Q_LOGGING_CATEGORY(lcModel, "hc.model")
Q_LOGGING_CATEGORY(lcUi, "hc.ui")
Q_LOGGING_CATEGORY(lcAccount, "hc.account")
Q_LOGGING_CATEGORY(lcVisit, "hc.visit")
Q_LOGGING_CATEGORY(lcReport, "hc.report")
Q_LOGGING_CATEGORY(lcPush, "hc.push")
Q_LOGGING_CATEGORY(lcPlatform, "hc.platform")

namespace hc {

QString maskLoginID(const QString& loginID)
{
    constexpr qsizetype kShown = 4;
    // "abc" becomes "***": only the length shows.
    if (loginID.size() <= kShown)
        return QString(loginID.size(), QLatin1Char('*'));
    return QString(loginID.size() - kShown, QLatin1Char('*')) + loginID.right(kShown);
}

QString maskToken(const QString& token)
{
    if (token.size() <= kTokenShownChars)
        return token;
    return token.left(kTokenShownChars) + QStringLiteral("...");
}

QString bodyHeadForLog(const QByteArray& body)
{
    const QString size = QStringLiteral("(%1 bytes)").arg(body.size());
    if (body.isEmpty())
        return size;
    // The head is cut by bytes, so a multi-byte UTF-8 character split at the limit turns into a
    // replacement character instead of failing.
    QString head = QString::fromUtf8(body.left(kLogHeadBytes));
    for (QChar& c : head) {
        const QChar::Category category = c.category();
        // Other_Control covers tab, line feed and carriage return.
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char('.');
    }
    return size + QLatin1Char(' ') + head + (body.size() > kLogHeadBytes ? QStringLiteral("...") : QString());
}

} // namespace hc
