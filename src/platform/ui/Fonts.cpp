#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace hc::ui {

QString koreanFontFamily()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("NanumGothic"), QStringLiteral("Nanum Gothic"),
                                         QStringLiteral("NanumBarunGothic")}) {
            if (families.contains(candidate))
                return candidate;
        }
        return QApplication::font().family();
    }();
    return family;
}

QFont systemFont(int pixelSize)
{
    QFont font(koreanFontFamily());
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
