#pragma once
// Collects the platform log lines (category "hc.platform") written while it lives, from every
// thread; every message also goes on to the handler that was installed before. One capture at a
// time.
#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class PlatformLogCapture
{
public:
    PlatformLogCapture()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&PlatformLogCapture::handle);
    }
    ~PlatformLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    PlatformLogCapture(const PlatformLogCapture&) = delete;
    PlatformLogCapture& operator=(const PlatformLogCapture&) = delete;

    // The lines that contain part.
    int count(const QString& part) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const QString& line : std::as_const(m_lines))
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    // The lines that match the pattern.
    int countMatching(const QString& pattern) const
    {
        const QRegularExpression re(pattern);
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const QString& line : std::as_const(m_lines))
            n += re.match(line).hasMatch() ? 1 : 0;
        return n;
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        PlatformLogCapture* self = s_self;
        if (self && context.category && QByteArray(context.category) == "hc.platform") {
            std::lock_guard lock(self->m_mutex);
            self->m_lines.append(text);
        }
        if (self && self->m_previous)
            self->m_previous(type, context, text);
    }
    static inline PlatformLogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
