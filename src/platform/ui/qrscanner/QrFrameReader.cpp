/*
 * Runs the frame reader on two atomic flags and a serial queue. m_running gates both taking
 * pictures and delivering a detection, and m_reading turns pictures away while one is taken but
 * not yet decoded.
 */
#include "platform/ui/qrscanner/QrFrameReader.h"

#include "platform/ui/qrscanner/QrImageCodec.h"

namespace hc::qr {

QrFrameReader::QrFrameReader(Detected detected)
    : m_detected(std::move(detected)), m_queue(std::make_unique<SerialQueue>(QStringLiteral("qr.frames")))
{
}

QrFrameReader::~QrFrameReader()
{
    m_running = false;
    m_queue.reset();
}

void QrFrameReader::start()
{
    m_running = true;
}

void QrFrameReader::stop()
{
    m_running = false;
}

bool QrFrameReader::offer(const QImage& picture)
{
    // exchange tests and claims the busy flag in one step, so two threads offering at once cannot
    // both queue a read.
    if (!m_running || picture.isNull() || m_reading.exchange(true))
        return false;
    m_queue->async([this, picture] {
        const QList<ui::QrCodeObject> codes = decodeQrImage(picture);
        // Cleared right after decoding, before delivery, so the next frame can be taken while the
        // callback still runs.
        m_reading = false;
        if (codes.isEmpty())
            return;
        bool running = true;
        // Clearing m_running from true makes the detection happen once; a stop() in between makes
        // the exchange fail and the codes are dropped.
        if (m_running.compare_exchange_strong(running, false) && m_detected)
            m_detected(codes);
    });
    return true;
}

void QrFrameReader::waitForReads()
{
    // The empty task returns only after every earlier task on the serial queue has run.
    m_queue->sync([] {});
}

} // namespace hc::qr
