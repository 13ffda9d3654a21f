#pragma once
// Collects the lines written to the model log (category "hc.model") while it lives; every other
// message goes on to the handler that was installed before. One capture at a time.
#include <QStringList>
#include <QtGlobal>

#include <cstring>

class RecordLogCapture
{
public:
    RecordLogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&RecordLogCapture::handle);
    }
    ~RecordLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    RecordLogCapture(const RecordLogCapture&) = delete;
    RecordLogCapture& operator=(const RecordLogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        RecordLogCapture* self = s_current;
        if (self && context.category && std::strcmp(context.category, "hc.model") == 0) {
            self->m_lines.append(message);
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static RecordLogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
