#pragma once
// The QR code scanner component: a camera picture that reports the codes it reads.
//
// One scanner is made (Services::qrScanners().create()) and kept by the screen that scans; for
// every scan a fresh preview widget is made for the presented screen (makePreview()), and
// startRunning() starts reading. The scanner stops by itself after the first detection: one call
// of the handler with every code read in that picture (never an empty list), then nothing until
// the next startRunning(). stopRunning() stops at once and may be called at any time, also when
// the scanner is not running.
//
// Threads: the handler runs on the scanner's own thread (never the main thread), so the screen
// hands what it does over to the main thread. setHandler(), startRunning(), stopRunning() and
// makePreview() are called on the main thread. A scanner whose camera disappears while running
// stops without calling the handler.
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace hc::ui {

// One read code: its text (UTF-8 contents as read).
struct QrCodeObject
{
    QString stringValue;
};

class QrScanner
{
public:
    using Handler = std::function<void(const QList<QrCodeObject>& codes)>;

    virtual ~QrScanner() = default;

    // Main thread, before the first startRunning().
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // A new widget showing what the scanner sees, a child of parent; it may be deleted at any time.
    virtual QWidget* makePreview(QWidget* parent) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
    // Where the codes come from, for the log ("camera <name>", "device profile", ...).
    virtual QString description() const = 0;

protected:
    // Implementations call this on their own thread with the codes of one detection (not empty).
    void deliver(const QList<QrCodeObject>& codes) const
    {
        if (m_handler)
            m_handler(codes);
    }

private:
    Handler m_handler;
};

class QrScannerFactory
{
public:
    virtual ~QrScannerFactory() = default;
    virtual std::unique_ptr<QrScanner> create() = 0;
};

// The default when the app installs none: a scanner without a camera, whose preview says so and
// which never reads a code.
class NoCameraQrScannerFactory : public QrScannerFactory
{
public:
    std::unique_ptr<QrScanner> create() override;
};

} // namespace hc::ui
