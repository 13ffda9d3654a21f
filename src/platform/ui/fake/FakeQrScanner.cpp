/*
 * The factory lists its live scanners under a mutex, and each scanner removes itself on
 * destruction. inject() clears the running flag atomically, so only one of several threads
 * injecting at once delivers codes.
 */
#include "platform/ui/fake/FakeQrScanner.h"

#include <QWidget>

namespace hc::ui {

FakeQrScanner::~FakeQrScanner()
{
    // Locks the factory's mutex because last() may run on another thread; this depends on the
    // factory outliving the scanner.
    std::lock_guard lock(m_factory->m_mutex);
    m_factory->m_live.removeAll(this);
}

QWidget* FakeQrScanner::makePreview(QWidget* parent)
{
    ++m_previews;
    auto* preview = new QWidget(parent);
    preview->setObjectName(QStringLiteral("qrScannerPreview"));
    return preview;
}

void FakeQrScanner::startRunning()
{
    ++m_starts;
    m_running = true;
}

void FakeQrScanner::stopRunning()
{
    ++m_stops;
    m_running = false;
}

bool FakeQrScanner::inject(const QList<QrCodeObject>& codes)
{
    // exchange(false) tests and stops in one step: of two concurrent injections only the first
    // delivers, and later ones return false.
    if (!m_running.exchange(false))
        return false;
    deliver(codes);
    return true;
}

std::unique_ptr<QrScanner> FakeQrScannerFactory::create()
{
    auto scanner = std::make_unique<FakeQrScanner>(this);
    std::lock_guard lock(m_mutex);
    m_live.append(scanner.get());
    ++m_made;
    return scanner;
}

FakeQrScanner* FakeQrScannerFactory::last() const
{
    std::lock_guard lock(m_mutex);
    // The last live scanner, in creation order; a scanner already destroyed is no longer listed.
    return m_live.isEmpty() ? nullptr : m_live.last();
}

int FakeQrScannerFactory::made() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

} // namespace hc::ui
