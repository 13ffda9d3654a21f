#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace hc::ui {

namespace {
// The Nanum Gothic families, in the order they are preferred.
const QStringList& koreanFamilies()
{
    static const QStringList families = {QStringLiteral("NanumGothic"), QStringLiteral("Nanum Gothic"),
                                         QStringLiteral("NanumBarunGothic")};
    return families;
}
} // namespace

QString koreanFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : koreanFamilies()) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QApplication::font().family();
    }();
    return family;
}

QFont systemFont(int pixelSize)
{
    // The families are matched when the font is first used, so that a screen without text (the
    // first one) does not wait for the font database to be read.
    QFont font;
    font.setFamilies(koreanFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

QFont boldSystemFont(int pixelSize)
{
    QFont font = systemFont(pixelSize);
    font.setBold(true);
    return font;
}

void installApplicationFont()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::setFont(systemFont(16));
}

} // namespace hc::ui
