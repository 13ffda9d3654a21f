#pragma once
// Collects the messages of one logging category, from any thread, while it lives. Other messages
// go on to the handler that was installed before; the collected ones too with Forward::All. One
// capture at a time.
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace hc::test {

class LogCapture
{
public:
    enum class Forward { Others, All };

    // category: a category name such as "hc.net"; it must outlive the capture.
    explicit LogCapture(const char* category, Forward forward = Forward::Others)
        : m_category(category), m_forward(forward)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    // The lines that contain part.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    // The lines that match the pattern.
    int countMatching(const QString& pattern) const
    {
        const QRegularExpression re(pattern);
        int n = 0;
        for (const QString& line : lines())
            n += re.match(line).hasMatch() ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_current;
        if (!self)
            return;
        if (context.category && std::strcmp(context.category, self->m_category) == 0) {
            {
                QMutexLocker lock(&self->m_mutex);
                self->m_lines.append(message);
            }
            if (self->m_forward == Forward::Others)
                return;
        }
        if (self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture* s_current = nullptr;
    const char* m_category;
    Forward m_forward;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace hc::test
