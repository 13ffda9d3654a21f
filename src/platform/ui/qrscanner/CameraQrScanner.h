#pragma once
// QR scanner on a camera (QtMultimedia): QCamera -> QMediaCaptureSession -> QVideoSink; each frame
// becomes an image that the preview shows and that a QrFrameReader reads on the scanner's own
// queue (frames that arrive while a read runs are only shown). The first frame with a code is the
// detection: the scanner stops and delivers that frame's codes on its queue. The back camera
// is preferred, else the system's default camera. A camera error stops the scan (logged), nothing
// is delivered. Part of the camera module (QrModules.h), so that the app does not link QtMultimedia.
#include "platform/ui/QrScanner.h"
#include "platform/ui/qrscanner/QrFrameReader.h"

#include <QCameraDevice>
#include <QObject>
#include <QPointer>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace hc::qr {

class CameraQrScannerFactory : public ui::QrScannerFactory
{
public:
    // The back camera when there is one, else the default camera; null device when there is none.
    static QCameraDevice preferredCamera();
    std::unique_ptr<ui::QrScanner> create() override;
};

class CameraQrScanner : public QObject, public ui::QrScanner
{
public:
    explicit CameraQrScanner(const QCameraDevice& device);
    ~CameraQrScanner() override;

    QWidget* makePreview(QWidget* parent) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_reader->isRunning(); }
    QString description() const override;

private:
    void frameArrived(const QVideoFrame& frame);

    const QCameraDevice m_device;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<QLabel> m_preview;
    std::unique_ptr<QrFrameReader> m_reader;
};

} // namespace hc::qr
