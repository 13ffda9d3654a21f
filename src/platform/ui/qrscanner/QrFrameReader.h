#pragma once
// Reads QR codes from a stream of pictures (a camera's frames), one picture at a time on a queue
// of its own: a picture offered while a read runs, or while the reader is stopped, is dropped.
// The first picture with a code is the detection: the reader stops and calls `detected` on its
// queue with that picture's codes, once, until the next start(). stop() may come at any time; a
// read that finishes after it detects nothing. The destructor lets a running read finish.
#include "platform/SerialQueue.h"
#include "platform/ui/QrScanner.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

namespace hc::qr {

class QrFrameReader
{
public:
    using Detected = std::function<void(const QList<ui::QrCodeObject>& codes)>;

    explicit QrFrameReader(Detected detected);
    ~QrFrameReader();

    // Any thread.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // Takes the picture for a read unless stopped or busy; returns whether it was taken.
    bool offer(const QImage& picture);
    // Waits until the reads taken so far have finished (tests).
    void waitForReads();

private:
    const Detected m_detected;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_reading{false};
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace hc::qr
