#pragma once
// QR scanner for tests. The factory keeps the scanners it made; a test injects code arrays into a
// scanner from any thread (a worker thread stands for the scanner's own), as a camera would read
// them:
//
//     auto* factory = new hc::ui::FakeQrScannerFactory;
//     hc::ui::Services::setQrScanners(std::unique_ptr<hc::ui::QrScannerFactory>(factory));
//     ... the screen makes its scanner and starts it ...
//     QtConcurrent::run([&] { factory->last()->inject({{"CODE-1"}}); }).waitForFinished();
//
// inject() calls the handler on the injecting thread, once, while the scanner runs, and stops it
// (the first detection ends the scan); it returns whether the handler was called. The factory
// outlives its scanners.
#include "platform/ui/QrScanner.h"

#include <atomic>
#include <mutex>

namespace hc::ui {

class FakeQrScannerFactory;

class FakeQrScanner : public QrScanner
{
public:
    explicit FakeQrScanner(FakeQrScannerFactory* factory) : m_factory(factory) {}
    ~FakeQrScanner() override;

    QWidget* makePreview(QWidget* parent) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_running; }
    QString description() const override { return QStringLiteral("fake"); }

    // Any thread.
    bool inject(const QList<QrCodeObject>& codes);
    // Any thread: the handler is called even when the scanner is not running (a late callback).
    void injectAnyway(const QList<QrCodeObject>& codes) { deliver(codes); }

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    int previewsMade() const { return m_previews; }

private:
    FakeQrScannerFactory* m_factory;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
    int m_previews = 0;
};

class FakeQrScannerFactory : public QrScannerFactory
{
public:
    std::unique_ptr<QrScanner> create() override;
    // The last scanner made that still exists, else null.
    FakeQrScanner* last() const;
    int made() const;

private:
    friend class FakeQrScanner;
    mutable std::mutex m_mutex;
    QList<FakeQrScanner*> m_live;
    int m_made = 0;
};

} // namespace hc::ui
