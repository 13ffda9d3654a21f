#pragma once
// Desktop QR scanner for machines without a camera: it "sees" the QR images listed in the device
// profile (ProfileDeviceSource.h) and reads them with ZXing (QrImageCodec.h), so the reading is
// real. The profile member is
//
//   "qrImages": [ "attendance.png", ... ]
//
// each entry the path of an image file (any format Qt reads), relative to the profile's folder
// unless absolute. A missing member means no images. The files are read at each scan.
//
// Behaviour: startRunning() reads every listed image on the scanner's own queue; the codes of all
// images, in the profile's order, are one detection, delivered there while the scanner still runs
// (then it stops). When no code is read (no images, unreadable files, pictures without a code) the
// scanner keeps running and detects nothing, as a camera pointed at nothing would.
#include "platform/SerialQueue.h"
#include "platform/ui/QrScanner.h"

#include <QJsonValue>
#include <QStringList>

#include <atomic>

namespace hc::qr {

class ProfileQrScannerFactory : public ui::QrScannerFactory
{
public:
    struct LoadResult
    {
        std::shared_ptr<ProfileQrScannerFactory> factory; // null on error
        QString error;
    };

    // The "qrImages" member (undefined: none); relative paths are taken from baseDir.
    static LoadResult fromJson(const QJsonValue& qrImages, const QString& baseDir);
    // The device profile file; a missing file means no images. Errors name the entry.
    static LoadResult fromProfile(const QString& profilePath);

    explicit ProfileQrScannerFactory(QStringList imagePaths) : m_imagePaths(std::move(imagePaths)) {}
    const QStringList& imagePaths() const { return m_imagePaths; }
    std::unique_ptr<ui::QrScanner> create() override;

private:
    const QStringList m_imagePaths;
};

class ProfileQrScanner : public ui::QrScanner
{
public:
    explicit ProfileQrScanner(QStringList imagePaths);
    ~ProfileQrScanner() override;

    QWidget* makePreview(QWidget* parent) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_running; }
    QString description() const override { return QStringLiteral("device profile"); }

private:
    const QStringList m_imagePaths;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_scan{0}; // the current scan's number; a finished read of an older one is dropped
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace hc::qr
