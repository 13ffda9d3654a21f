// The trainee's attendance end to end, inside the real application delegate against the in-process
// stand-in answering from its development fixture: the trainee logs in with the PIN, the day shows
// no attendance, the QR button presents the scanner, which reads the stand-in's first attendance
// code from a QR image made with the writer (the device-profile scanner, so the reading is real),
// the stand-in accepts the code ("63") and records the attendance, the trainee signs ("64"), and
// logged in again the day shows the first mark.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "account/QVTLoginViewController.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "localservice/LocalService.h"
#include "localservice/TraineeBook.h"
#include "model/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"
#include "platform/ui/qrscanner/QrImageCodec.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTMainViewController.h"
#include "visit/TraineeAttendance.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestTraineeEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    std::unique_ptr<QVTAppDelegate> m_delegate;
    QTemporaryDir m_dir;

    QVTPopupView* lastPopup() const { return test::lastPopupOf(*m_delegate); }
    QString lastMessage() const { return test::popupMessage(lastPopup()); }
    QVTMainViewController* logIn()
    {
        return test::logInThroughDelegate(*m_delegate, QStringLiteral("01044445555"),
                                          QStringLiteral("314159"));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.95"));
        m_app->service->reachability->setKind(NetworkKind::Cellular);
        // The device profile's QR image: the stand-in's first attendance code.
        const QString image = m_dir.filePath(QStringLiteral("attendance.png"));
        QVERIFY(qr::encodeQrImage(localservice::TraineeBook::kFirstCode, 240).save(image));
        ui::Services::setQrScanners(
            std::make_unique<qr::ProfileQrScannerFactory>(QStringList{image}, qr::decodeQrImage));
        installBuiltScreens(QVTScreenFactory::shared());
    }
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
        TraineeAttendance::setQrSent(false);
    }

    void traineeScansSignsAndTheDayShowsTheMark()
    {
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        QVERIFY(m_app->service->setUpSession());
        m_delegate = std::make_unique<QVTAppDelegate>(QVTAppDelegate::Dependencies());
        m_delegate->didFinishLaunchingWithOptions();
        settle(30);

        QVTMainViewController* main = logIn();
        QVERIFY(main);
        QVERIFY(!main->btnQR()->isHidden());
        // The day: nothing recorded yet, nothing shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("62")).size(), 1, 10000);
        settle();
        QVERIFY(!lastPopup());

        // The scan reads the image; the stand-in accepts the code and records the attendance.
        main->btnQR()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("63")),
                                  QStringList{localservice::TraineeBook::kFirstCode}, 10000);
        QCOMPARE(
            m_app->service->service->trainees().marks(QStringLiteral("01044445555"), QDate::currentDate()),
            1);
        QVTSignatureViewController* sign = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sign = qobject_cast<QVTSignatureViewController*>(
                                      m_delegate->mainNavigationController()->topViewController())),
                                 10000);
        settle();
        QCOMPARE(sign->signType(), TraineeAttendance::kSignTypeTrainee);
        QVERIFY(!main->traineeAttendance()->scannerStack()); // dismissed

        // The trainee signs; the stand-in keeps the signature.
        SignaturePadView* pad = sign->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(150, 90));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(150, 90));
        sign->btnConfirm()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("64")),
                                  QStringList{localservice::TraineeBook::kFirstCode + QLatin1Char('^')},
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(lastPopup(), 10000);
        QCOMPARE(m_app->service->service->visitEnds().traineeSignatures(), 1);
        lastPopup()->buttons().at(0)->click(); // the success alert logs out
        settle();

        // Logged in again, the day shows the first attendance.
        main = logIn();
        QVERIFY(main);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("62")).size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(lastPopup(), 10000);
        auto* first = lastPopup()->findChild<QLabel*>(QStringLiteral("studentValue1"));
        auto* second = lastPopup()->findChild<QLabel*>(QStringLiteral("studentValue2"));
        QVERIFY(first && second);
        QCOMPARE(first->text(), QStringLiteral("O"));
        QCOMPARE(second->text(), QString());
        QVERIFY(lastMessage().startsWith(localservice::TraineeBook::kTraining + QLatin1Char(' ')));
    }
};

QTEST_MAIN(TestTraineeEndToEnd)
#include "tst_trainee_e2e.moc"
