#pragma once
// Desktop QR scanner for machines without a camera: it "sees" the QR images listed in the device
// profile (ProfileDeviceSource.h) and reads them with the decoder it is given (the app's: ZXing in
// the QR codec module, see AppQrScanner.h), so the reading is real. The profile member is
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
#include "platform/ui/qrscanner/QrModules.h"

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

    // The "qrImages" member (undefined: none); relative paths are taken from baseDir. The scanners
    // read with decode (unset: they read no code).
    static LoadResult fromJson(const QJsonValue& qrImages, const QString& baseDir, QrDecoder decode = {});
    // The device profile file; a missing file means no images. Errors name the entry.
    static LoadResult fromProfile(const QString& profilePath, QrDecoder decode = {});

    ProfileQrScannerFactory(QStringList imagePaths, QrDecoder decode)
        : m_imagePaths(std::move(imagePaths)), m_decode(std::move(decode))
    {
    }
    const QStringList& imagePaths() const { return m_imagePaths; }
    std::unique_ptr<ui::QrScanner> create() override;

private:
    const QStringList m_imagePaths;
    const QrDecoder m_decode;
};

class ProfileQrScanner : public ui::QrScanner
{
public:
    // decode reads the codes of one image (unset: none).
    ProfileQrScanner(QStringList imagePaths, QrDecoder decode);
    ~ProfileQrScanner() override;

    QWidget* makePreview(QWidget* parent) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_running; }
    QString description() const override { return QStringLiteral("device profile"); }

private:
    const QStringList m_imagePaths;
    const QrDecoder m_decode;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_scan{0}; // the current scan's number; a finished read of an older one is dropped
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace hc::qr
