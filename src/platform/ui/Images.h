#pragma once
// Named images of the screens. The app's artwork is drawn here in code (no image files ship):
// "progressbar_01" .. "progressbar_13" (spinner frames, 42 x 42), "btn_01" / "btn_01_on" (choice
// marks, 17 x 17), "ios_top_02" (title image), "ios_btn_num_empty.png" (empty keypad key). Other
// images can be registered by name. Unknown names give a null pixmap.
#include <QPixmap>
#include <QString>

namespace hc::ui {

class Images
{
public:
    static QPixmap named(const QString& name);
    static void registerImage(const QString& name, const QPixmap& pixmap);
};

} // namespace hc::ui
