#pragma once
// The app's one alert: a title bar, a message (plain or styled), an optional content view and one
// or two buttons; the pressed button's index goes to the result block after the popup has closed.
//
// Layout (W = 285 with a content view, 250 without): title bar 0..51; the message at (12.5, 71),
// W - 25 wide, as high as it needs (a message under 40 is centred in a 60-high area), the next y
// 91 + h, or 71 without a message; the content view at the next y, then 20 more; the 65-high
// button bar; the popup is the bar's y + 65 high. One button: (12.5, 12.5), W - 25 x 40, dark red.
// Two buttons: (W - 32) / 2 wide each, the first at 12.5 dark grey, the second 8 further dark red.
//
// Beyond that: a message too long for the main screen scrolls inside its area, so the popup stays
// on screen with its buttons; more than two titles give one button per title in the row; no title
// at all gives the single button "확인" (a popup without buttons could never be closed); long
// button titles are elided (the full title stays the accessible name); a second press while the
// popup closes is ignored, so the block runs once. The log names the title and the buttons but
// gives the message only by its length (a push message's text holds a recipient's details).
#include "platform/ui/View.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace hc::ui {
class Window;
}

namespace hc {

class QVTPopupView : public ui::View
{
    Q_OBJECT
public:
    using ResultBlock = std::function<void(int index)>;
    static constexpr int kBackdropTag = 9997;
    static constexpr int kTitleHeight = 51;
    static constexpr int kBarHeight = 65;

    // An empty popup (the platform initialiser only).
    explicit QVTPopupView(QWidget* parent = nullptr);
    // attMessage is styled text (HTML); empty means none. contentView may be null; the popup takes
    // it.
    QVTPopupView(const QString& title, const QString& message, const QString& attMessage,
                 const QStringList& buttonTitles, QWidget* contentView, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    qreal totalHeight() const { return m_totalHeight; }
    ResultBlock resultBlock() const { return m_resultBlock; }
    void setResultBlock(ResultBlock block) { m_resultBlock = std::move(block); }
    QList<QPushButton*> buttons() const;

    // Stores the block and animates the popup (and its backdrop) in.
    void open(ResultBlock block = {});
    // Animates out, removes the backdrop (or the popup), then calls the block with the button's tag.
    void bottomButtonAction(QPushButton* button);

    // Puts the popup on a new clear backdrop (tag 9997) over the whole window, with backgroundView
    // (sized to the window) behind it when given, centres it, announces it to accessibility and
    // returns it. The caller then calls open().
    static QVTPopupView* presentOnWindow(ui::Window* window, QVTPopupView* popup,
                                         QWidget* backgroundView = nullptr);

private:
    void layout(QWidget* contentView, const QString& attMessage);
    ui::View* backdrop() const;

    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    qreal m_totalHeight = 0;
    ResultBlock m_resultBlock;
    QList<QPointer<QPushButton>> m_buttons;
    bool m_closing = false;
};

} // namespace hc
