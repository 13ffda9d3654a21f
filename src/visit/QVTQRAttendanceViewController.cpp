/*
 * Builds the trainee's QR scanner screen on a black view. The scanner's preview and a corner guide
 * both fill the view, a guide label sits near the bottom and a close button at the top left. The
 * scanner runs only between the screen appearing and disappearing, and the close button dismisses
 * the screen.
 */
#include "visit/QVTQRAttendanceViewController.h"

#include "platform/Log.h"
#include "platform/ui/QrScanner.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace hc {
namespace {

// The corner guide: four white corners of a centred square, over the picture.
class CornerGuide : public QWidget
{
public:
    explicit CornerGuide(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through the guide to the preview beneath it, so the overlay never
        // takes a click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("qrCornerGuide"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::white, 4));
        // The square is two thirds of the shorter edge. For a 300×600 view, side is 200, the box
        // starts at (50, 200) and each arm is 33 long.
        const int side = qMin(width(), height()) * 2 / 3;
        const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
        const int arm = side / 6;
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            // Arms point into the box: left corners draw rightwards and right corners leftwards,
            // top corners draw downwards and bottom corners upwards.
            const int dx = corner.x() == box.left() ? arm : -arm;
            const int dy = corner.y() == box.top() ? arm : -arm;
            painter.drawLine(corner, corner + QPoint(dx, 0));
            painter.drawLine(corner, corner + QPoint(0, dy));
        }
    }
};

} // namespace

QVTQRAttendanceViewController::QVTQRAttendanceViewController(ui::QrScanner& scanner, QObject* parent)
    : ui::ViewController(parent), m_scanner(scanner)
{
}

QWidget* QVTQRAttendanceViewController::loadView()
{
    // The base view is cast to ui::View to set its colour. Every child below is placed from the
    // rect the view has at load time.
    auto* view = static_cast<ui::View*>(ui::ViewController::loadView());
    view->setBackgroundColor(Qt::black);
    const QRect bounds = view->rect();

    // The preview is created before the guide, so the guide, as the later sibling, is drawn above
    // the picture.
    QWidget* preview = m_scanner.makePreview(view);
    preview->setGeometry(bounds);
    auto* guide = new CornerGuide(view);
    guide->setGeometry(bounds);

    auto* text = new QLabel(kGuideText, view);
    text->setObjectName(QStringLiteral("qrGuideText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: white;"));
    // The label is 30 high and starts 90 above the bottom edge, full width.
    text->setGeometry(0, bounds.height() - 90, bounds.width(), 30);

    m_btnClose = new QPushButton(kCloseTitle, view);
    m_btnClose->setObjectName(QStringLiteral("btnQRClose"));
    m_btnClose->setFlat(true); // no button borders
    m_btnClose->setStyleSheet(QStringLiteral("color: white; border: none;"));
    m_btnClose->setGeometry(10, 20, 60, 40);
    // The connection's context is the controller, so the click handler goes away with it.
    connect(m_btnClose, &QPushButton::clicked, this, [this] { closeButtonAction(); });
    return view;
}

void QVTQRAttendanceViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    qCInfo(lcVisit).noquote() << QStringLiteral("QR scanner: %1").arg(m_scanner.description());
    // The scanner starts only after the base class's appearance handling and the log line.
    m_scanner.startRunning();
}

void QVTQRAttendanceViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    // Stopping here pairs with the start in viewDidAppear, so the scanner does not run while the
    // screen is hidden.
    m_scanner.stopRunning();
}

void QVTQRAttendanceViewController::closeButtonAction()
{
    dismiss(true);
}

} // namespace hc
