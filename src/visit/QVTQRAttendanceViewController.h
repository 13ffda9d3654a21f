#pragma once
// The trainee's QR scanner screen: the root of the stack that the main screen presents for each
// scan. It shows the scanner's picture (ui::QrScanner::makePreview) under a corner guide, with the
// control "닫기" (dismisses the stack), starts the scanner when it has appeared and stops it when it
// disappears. It reads nothing itself: the scanner's handler, set by the owner of the scanner,
// receives the codes. The scanner must outlive the screen. Main thread only.
#include "platform/ui/ViewController.h"

#include <QPointer>

class QPushButton;

namespace hc {

namespace ui {
class QrScanner;
}

class QVTQRAttendanceViewController : public ui::ViewController
{
    Q_OBJECT
public:
    static inline const QString kCloseTitle = QStringLiteral("닫기");
    static inline const QString kGuideText = QStringLiteral("QR 코드를 사각형 안에 맞춰 주세요.");

    explicit QVTQRAttendanceViewController(ui::QrScanner& scanner, QObject* parent = nullptr);

    ui::QrScanner& scanner() const { return m_scanner; }
    QPushButton* btnClose() const { return m_btnClose; }
    // The close control: dismisses the presented stack (or this screen), animated.
    void closeButtonAction();

protected:
    QWidget* loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    ui::QrScanner& m_scanner;
    QPointer<QPushButton> m_btnClose;
};

} // namespace hc
