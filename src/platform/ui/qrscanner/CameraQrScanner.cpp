/*
 * Builds a camera QR scanner from QtMultimedia parts and feeds the camera's frames to a
 * QrFrameReader. Frames reach frameArrived through the video sink; each is drawn into the preview
 * and offered to the reader, which drops it while busy or stopped. On a detection, the reader's
 * callback posts the camera stop to the scanner's thread and delivers the codes from the reader's
 * queue. A camera error logs and stops both.
 */
#include "platform/ui/qrscanner/CameraQrScanner.h"

#include "platform/Log.h"

#include <QCamera>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace hc::qr {

QCameraDevice CameraQrScannerFactory::preferredCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        // The first back-facing camera in the list wins; with none, the default input is used,
        // which is a null device when there is no camera at all.
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    return QMediaDevices::defaultVideoInput();
}

std::unique_ptr<ui::QrScanner> CameraQrScannerFactory::create()
{
    return std::make_unique<CameraQrScanner>(preferredCamera());
}

CameraQrScanner::CameraQrScanner(const QCameraDevice& device) : m_device(device)
{
    m_reader = std::make_unique<QrFrameReader>([this](const QList<ui::QrCodeObject>& codes) {
        // The camera is stopped on the main thread, where it lives; the reader's queue ends before
        // the scanner does.
        QMetaObject::invokeMethod(
            this, [this] { m_camera->stop(); }, Qt::QueuedConnection);
        deliver(codes);
    });
    // Camera, session and sink are children of the scanner, so Qt deletes them with it.
    m_camera = new QCamera(m_device, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraQrScanner::frameArrived);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("camera %1: %2").arg(m_device.description(), text);
        stopRunning();
    });
}

CameraQrScanner::~CameraQrScanner()
{
    // The reader is reset first, so no read is still running on its queue, where the detection
    // callback uses this scanner, when the camera is stopped and the members go.
    m_reader.reset();
    m_camera->stop();
}

QString CameraQrScanner::description() const
{
    return QStringLiteral("camera ") + m_device.description();
}

QWidget* CameraQrScanner::makePreview(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("qrScannerPreview"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: black;"));
    m_preview = label;
    return label;
}

void CameraQrScanner::startRunning()
{
    m_reader->start();
    // The reader is started before the camera, so the first frames are not dropped as arriving
    // while stopped.
    m_camera->start();
    qCInfo(lcPlatform).noquote() << QStringLiteral("QR scan on %1").arg(description());
}

void CameraQrScanner::stopRunning()
{
    m_reader->stop();
    m_camera->stop();
}

void CameraQrScanner::frameArrived(const QVideoFrame& frame)
{
    // Frames that arrive while stopped are neither shown nor read.
    if (!m_reader->isRunning())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    // The preview is a QPointer: once its widget is deleted, frames are still read but no longer
    // drawn.
    if (m_preview)
        m_preview->setPixmap(
            QPixmap::fromImage(image.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    // offer's answer is ignored: a frame refused because a read is running has still been shown.
    m_reader->offer(image);
}

} // namespace hc::qr
