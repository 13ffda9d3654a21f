/*
 * Turns the device profile's "qrImages" list into scanners that read those image files. The
 * factory functions check the JSON and make each path absolute against the profile's folder, and
 * every scanner made by a factory gets the same paths and decoder. A scan reads all images on the
 * scanner's serial queue and delivers their codes together; a scan number and the running flag
 * drop the codes of a stopped or superseded scan.
 */
#include "platform/ui/qrscanner/ProfileQrScanner.h"

#include "platform/Log.h"
#include "platform/ProfileDeviceSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace hc::qr {
namespace {

ProfileQrScannerFactory::LoadResult failure(const QString& error)
{
    // Every error from here carries the prefix, e.g. "device profile: \"qrImages\" must be a
    // list".
    return {nullptr, QStringLiteral("device profile: ") + error};
}

} // namespace

ProfileQrScannerFactory::LoadResult
ProfileQrScannerFactory::fromJson(const QJsonValue& qrImages, const QString& baseDir, QrDecoder decode)
{
    QStringList paths;
    // An absent member is not an error: it gives a factory with no images, whose scans detect
    // nothing.
    if (qrImages.isUndefined())
        return {std::make_shared<ProfileQrScannerFactory>(paths, decode), {}};
    if (!qrImages.isArray())
        return failure(QStringLiteral("\"qrImages\" must be a list"));
    const QJsonArray list = qrImages.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue entry = list.at(i);
        // Checking stops at the first bad entry, counted from 0; e.g. ["a.png", 3] fails naming
        // entry 1.
        if (!entry.isString() || entry.toString().isEmpty())
            return failure(QStringLiteral("\"qrImages\" entry %1 must be the path of an image file").arg(i));
        // An absolute entry stays as it is and a relative one is joined to baseDir, e.g.
        // "qr/a.png" with baseDir /etc/dev gives /etc/dev/qr/a.png.
        paths.append(QDir(baseDir).absoluteFilePath(entry.toString()));
    }
    return {std::make_shared<ProfileQrScannerFactory>(paths, decode), {}};
}

ProfileQrScannerFactory::LoadResult ProfileQrScannerFactory::fromProfile(const QString& profilePath,
                                                                         QrDecoder decode)
{
    // The base is the profile file's own folder, so relative image paths do not depend on the
    // working directory.
    const QString baseDir = QFileInfo(profilePath).absolutePath();
    QString error;
    const std::optional<QJsonObject> profile = readDeviceProfile(profilePath, &error);
    // Errors from reading the profile are passed on as they are, without the prefix that failure()
    // adds.
    if (!profile)
        return {nullptr, error};
    return fromJson(profile->value(QLatin1String("qrImages")), baseDir, std::move(decode));
}

std::unique_ptr<ui::QrScanner> ProfileQrScannerFactory::create()
{
    return std::make_unique<ProfileQrScanner>(m_imagePaths, m_decode);
}

ProfileQrScanner::ProfileQrScanner(QStringList imagePaths, QrDecoder decode)
    : m_imagePaths(std::move(imagePaths)), m_decode(std::move(decode)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("qr.profile")))
{
}

ProfileQrScanner::~ProfileQrScanner()
{
    m_running = false;
    // m_running is cleared first, so a read still on the queue finishes without delivering.
    m_queue.reset(); // runs what was posted (it only reads files) and ends the thread
}

QWidget* ProfileQrScanner::makePreview(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("qrScannerPreview"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: black; color: white;"));
    // value(0) gives an empty path for an empty list, and the isEmpty check then skips read(). A
    // file that cannot be read also falls back to the text "QR".
    QImageReader reader(m_imagePaths.value(0));
    const QImage first = m_imagePaths.isEmpty() ? QImage() : reader.read();
    if (first.isNull())
        label->setText(QStringLiteral("QR"));
    else
        label->setPixmap(QPixmap::fromImage(first.scaled(240, 240, Qt::KeepAspectRatio)));
    return label;
}

void ProfileQrScanner::startRunning()
{
    m_running = true;
    // Each start takes a new number; the read posted below carries it and compares it before
    // delivering.
    const int scan = ++m_scan;
    qCInfo(lcPlatform) << "QR scan on the device profile's" << m_imagePaths.size() << "images";
    m_queue->async([this, scan] {
        QList<ui::QrCodeObject> codes;
        for (const QString& path : m_imagePaths) {
            QImageReader reader(path);
            const QImage image = reader.read();
            // An unreadable file is logged and skipped; the other images are still read.
            if (image.isNull()) {
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("QR image %1: %2").arg(path, reader.errorString());
                continue;
            }
            // Without a decoder every image yields no codes, so the scan never delivers.
            const QList<ui::QrCodeObject> found = m_decode ? m_decode(image) : QList<ui::QrCodeObject>();
            if (found.isEmpty())
                qCInfo(lcPlatform).noquote() << QStringLiteral("QR image %1: no QR code").arg(path);
            // Codes are appended in the profile's order; all images together form one detection.
            codes += found;
        }
        // Nothing found leaves the scanner running, as a camera seeing no code would; a newer
        // start() makes this read's result stale.
        if (codes.isEmpty() || scan != m_scan)
            return;
        bool running = true;
        // The exchange from true to false both stops the scanner and lets only one read deliver; a
        // stopRunning() that came first makes it fail.
        if (m_running.compare_exchange_strong(running, false))
            deliver(codes);
    });
}

void ProfileQrScanner::stopRunning()
{
    m_running = false;
}

} // namespace hc::qr
