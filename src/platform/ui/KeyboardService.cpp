/*
 * Keeps the keyboard's shown state and signals its changes. The desktop service drives that state
 * from focus events seen through an application-wide event filter. announceShown and
 * announceHidden emit only when the state changes, so moving focus between text inputs emits a
 * single didShow.
 */
#include "platform/ui/KeyboardService.h"

#include "platform/ui/MainLoop.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hc::ui {

void KeyboardService::announceShown(int height)
{
    // A second show while already shown is ignored, so the height stays at the first value until a
    // hide.
    if (m_shown)
        return;
    m_shown = true;
    m_height = height;
    Q_EMIT didShow(height);
}

void KeyboardService::announceHidden()
{
    if (!m_shown)
        return;
    // willHide is emitted before the flag clears, so handlers still see isShown() true and the old
    // height.
    Q_EMIT willHide();
    m_shown = false;
}

DesktopKeyboardService::DesktopKeyboardService(int height, QObject* parent)
    : KeyboardService(parent), m_keyboardHeight(height)
{
    // A filter on the application object sees events for every object; without an application
    // nothing is watched.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

DesktopKeyboardService::~DesktopKeyboardService()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DesktopKeyboardService::isTextInput(const QObject* object)
{
    if (auto* line = qobject_cast<const QLineEdit*>(object))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(object))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(object))
        return !plain->isReadOnly();
    return false;
}

bool DesktopKeyboardService::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && isTextInput(watched)) {
        announceShown(m_keyboardHeight);
    } else if (event->type() == QEvent::FocusOut && isTextInput(watched)) {
        // The focus may move straight to another text input: decide once it has settled.
        MainLoop::next(
            [this] {
                // Focus that settled on another editable input keeps the keyboard shown; a
                // read-only edit or no focus widget hides it.
                if (!isTextInput(QApplication::focusWidget()))
                    announceHidden();
            },
            this);
    }
    // The event is never consumed here.
    return KeyboardService::eventFilter(watched, event);
}

} // namespace hc::ui
