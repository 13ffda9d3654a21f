#pragma once
// The on-screen keyboard's "did show" and "will hide" notifications. On the desktop they are
// synthesised: the keyboard counts as shown while an editable text input has the focus, with a
// fixed height. didShow carries the keyboard's start-frame height, which screens use for insets.
#include <QObject>

namespace hc::ui {

class KeyboardService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 216;

    using QObject::QObject;
    bool isShown() const { return m_shown; }
    int height() const { return m_shown ? m_height : 0; }

Q_SIGNALS:
    void didShow(int startHeight);
    void willHide();

protected:
    void announceShown(int height);
    void announceHidden();

private:
    bool m_shown = false;
    int m_height = 0;
};

// Watches the focus of the whole application: an editable QLineEdit, QTextEdit or QPlainTextEdit
// gaining the focus shows the keyboard; the focus leaving text inputs altogether hides it.
class DesktopKeyboardService : public KeyboardService
{
    Q_OBJECT
public:
    explicit DesktopKeyboardService(int height = kDefaultHeight, QObject* parent = nullptr);
    ~DesktopKeyboardService() override;

    static bool isTextInput(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_keyboardHeight;
};

} // namespace hc::ui
