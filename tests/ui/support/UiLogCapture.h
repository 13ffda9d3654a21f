#pragma once
// Collects the messages of the category "hc.ui" (the screens' log) while it lives; every other
// message goes on to the handler that was installed before. Main thread.
#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace hc::test {

class UiLogCapture
{
public:
    UiLogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&UiLogCapture::handle);
    }
    ~UiLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    UiLogCapture(const UiLogCapture&) = delete;
    UiLogCapture& operator=(const UiLogCapture&) = delete;

    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && context.category && std::strcmp(context.category, "hc.ui") == 0)
            s_current->m_lines.append(message);
        else if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    inline static UiLogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace hc::test
