// Renders the shared controls on a phone-sized window into PNG files in the build folder
// (<test binary folder>/grabs), so that a person can look at them. Not committed.
#include "ui/support/Settle.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeAccessibilityService.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTMultiPickerView.h"
#include "ui/QVTPopupView.h"
#include "ui/ToastPresenter.h"
#include "ui/fake/FakeAppDelegate.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestGrabs : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ui::Window> m_window;
    std::unique_ptr<ui::ViewController> m_screen;
    QDir m_dir;

    // Runs pending events first, so animations and layout finish before the grab.
    void save(const QString& name)
    {
        settle();
        saveNow(name);
    }

    // Grabs without running the event loop (for views that go away on the next turn at scale 0).
    void saveNow(const QString& name)
    {
        // The window grab includes every overlay on it. A null image or a failed save fails the
        // test, and the message names the path.
        const QImage image = m_window->grab().toImage();
        QVERIFY(!image.isNull());
        const QString path = m_dir.filePath(name);
        QVERIFY2(image.save(path), qPrintable(path));
        // Prints each written path, so the files can be found from the test log.
        qInfo("%s", qPrintable(path));
    }

    // Deletes every view carrying one of the three overlay tags, repeating while any remain, so
    // each test starts from the bare screen; cleanup runs it after every test.
    void clearOverlays()
    {
        for (int tag : {QVTPopupView::kBackdropTag, QVTActivityIndicator::kBackdropTag,
                        QVTMultiPickerView::kBackdropTag})
            while (QWidget* w = m_window->viewWithTag(tag))
                delete w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui::TimeScale::setFactor(0);
        ui::Services::setAccessibility(std::make_unique<ui::FakeAccessibilityService>());
        // Output goes to a grabs folder next to the test binary, created if missing. The heading
        // gives the screen something behind the overlays.
        m_dir = QDir(QCoreApplication::applicationDirPath());
        QVERIFY(m_dir.mkpath(QStringLiteral("grabs")));
        QVERIFY(m_dir.cd(QStringLiteral("grabs")));
        m_window = std::make_unique<ui::Window>();
        m_screen = std::make_unique<ui::ViewController>();
        auto* heading = new QLabel(QStringLiteral("방문 일정 확인"), m_screen->view());
        heading->setFont(ui::boldSystemFont(20));
        heading->setGeometry(20, 40, 335, 30);
        m_window->setRootViewController(m_screen.get());
        m_window->makeKeyAndVisible();
        settle();
    }

    void cleanup() { clearOverlays(); }

    void cleanupTestCase()
    {
        m_screen.reset();
        m_window.reset();
    }

    void koreanFontIsNanum()
    {
        // Skipped when the Korean family is not a Nanum font; otherwise the 16-point system font
        // must resolve to a Nanum family.
        if (!ui::koreanFontFamily().startsWith(QStringLiteral("Nanum")))
            QSKIP("the Nanum fonts are not installed (fonts-nanum)");
        QCOMPARE(QFontInfo(ui::systemFont(16)).family().left(5), QStringLiteral("Nanum"));
    }

    void popup()
    {
        // The popup is placed on the window, then opened before the grab. It has two buttons.
        auto* popup = QVTPopupView::presentOnWindow(
            m_window.get(),
            new QVTPopupView(QStringLiteral("알림"),
                             QStringLiteral("서버 연결이 원활하지 못합니다. 잠시후 다시 이용하십시오."),
                             QString(), {QStringLiteral("닫기"), QStringLiteral("안내")}, nullptr));
        popup->open();
        save(QStringLiteral("popup.png"));
    }

    void longPopup()
    {
        auto* popup = QVTPopupView::presentOnWindow(
            m_window.get(),
            new QVTPopupView(
                QStringLiteral("알림"),
                QStringLiteral("장시간 입력이 없어 어플을 종료합니다. 1분 후에 앱 종료됩니다. ").repeated(30),
                QString(), {QStringLiteral("확인")}, nullptr));
        popup->open();
        save(QStringLiteral("popup_long.png"));
    }

    void indicator()
    {
        setShowActivityIndicator(m_window.get(), true);
        save(QStringLiteral("indicator.png"));
        setShowActivityIndicator(m_window.get(), false);
    }

    void toast()
    {
        FakeAppDelegate delegate;
        // The presenter works through the delegate, so the delegate is given the test window.
        delegate.windowObject = m_window.get();
        ToastPresenter toasts(delegate);
        QLabel* label = toasts.showToastView(QStringLiteral("테스트 서버에 연결되었습니다."));
        QVERIFY(label);
        // After the grab, settle lets the toast go away before the next test.
        saveNow(QStringLiteral("toast.png")); // shown at once at scale 0, gone after the next turns
        settle();
    }

    void dateSheet()
    {
        // No latest date and no delegate, so nothing receives the chosen date.
        QVTMultiPickerView::openDatePicker(m_window.get(), QDate(2024, 3, 15), QDate(2024, 1, 1),
                                           std::nullopt, nullptr);
        save(QStringLiteral("datesheet.png"));
    }

    void keypad()
    {
        auto* pin = new QLineEdit(m_screen->view());
        pin->setEchoMode(QLineEdit::Password);
        pin->setPlaceholderText(QStringLiteral("비밀번호 6자리"));
        pin->setGeometry(20, 100, 335, 40);
        pin->show();
        // A three-button toolbar is attached to the keypad. Each press reports encrypted bytes and
        // a dummy string; an empty dummy clears the field, and otherwise the decrypted text
        // replaces it.
        auto* keypad = new ui::SecureKeypad;
        auto* bar = new ui::KeypadToolbar;
        bar->addButton(5, QStringLiteral("이전"), QColor(126, 116, 107), Qt::AlignLeft);
        bar->addButton(4, QStringLiteral("다음"), QColor(126, 116, 107), Qt::AlignLeft);
        bar->addButton(0, QStringLiteral("확인"), QColor(110, 46, 46), Qt::AlignRight);
        keypad->setToolbar(bar);
        connect(keypad, &ui::SecureKeypad::pressed, pin,
                [pin, keypad](const QByteArray& enc, const QString&, const QString& dummy, const QString&) {
                    // A failed decryption gives empty text through value_or.
                    pin->setText(dummy.isEmpty()
                                     ? QString()
                                     : QString::fromUtf8(keypad->decrypt(enc).value_or(QByteArray())));
                });
        keypad->showIn(m_screen->view());
        // The check right after the loop expects each click to update the field at once, with no
        // event-loop turn.
        for (int d : {1, 2, 3, 4})
            keypad->digitKey(d)->click();
        QCOMPARE(pin->text(), QStringLiteral("1234"));
        QVERIFY(!pin->displayText().contains(QStringLiteral("1"))); // dots, never digits
        save(QStringLiteral("keypad.png"));
    }
};

QTEST_MAIN(TestGrabs)
#include "tst_grabs.moc"
