/*
 * Provides the scanner used when there is no camera. Its preview is a centred white-on-black
 * label, start and stop only flip a flag, and it never calls deliver(), so its handler never runs.
 * The factory returns a new instance on each call.
 */
#include "platform/ui/QrScanner.h"

#include <QLabel>

namespace hc::ui {
namespace {

class NoCameraQrScanner : public QrScanner
{
public:
    QWidget* makePreview(QWidget* parent) override
    {
        auto* label = new QLabel(QStringLiteral("카메라를 사용할 수 없습니다."), parent);
        label->setObjectName(QStringLiteral("qrScannerPreview"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: black; color: white;"));
        return label;
    }
    void startRunning() override { m_running = true; }
    void stopRunning() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    QString description() const override { return QStringLiteral("no camera"); }

private:
    bool m_running = false;
};

} // namespace

std::unique_ptr<QrScanner> NoCameraQrScannerFactory::create()
{
    return std::make_unique<NoCameraQrScanner>();
}

} // namespace hc::ui
