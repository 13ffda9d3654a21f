/*
 * Checks the popup view's layout, text handling, presentation and closing on one shared window.
 * The layout rows build a popup directly and compare its size, title, message, optional content,
 * button bar and button rectangles with fixed numbers. The presentation tests attach popups to the
 * window through presentOnWindow, which puts each popup under a backdrop that can be found by
 * kBackdropTag. State is read right after open() or a click, and again after settle(). A fake
 * accessibility service, installed once, records announcements, and cleanup() removes any backdrop
 * a test leaves so the next test sees only its own.
 */
#include "ui/support/Settle.h"

#include "platform/ui/MainLoop.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeAccessibilityService.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace hc;
using hc::test::settle;

namespace {
// Builds an empty content widget 285 wide, under the object name the layout test looks for. The
// popup in the content row comes out 285 wide as well, against 250 in the rows without content.
QWidget* content(int height)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("content"));
    view->setGeometry(0, 0, 285, height);
    return view;
}

// Repeated 60 times, this text runs far past the 1000 characters above which
// veryLongTextKeepsTheButtonsOnScreen also requires the message scroll area.
const QString kLongKorean =
    QStringLiteral("장시간 입력이 없어 어플을 종료합니다. 서버 연결이 원활하지 못합니다. ").repeated(60);
} // namespace

class TestPopup : public QObject
{
    Q_OBJECT
private:
    // Shared by every test; popups presented by one test stay on it until cleanup() removes their
    // backdrops.
    std::unique_ptr<ui::Window> m_window;
    // Non-owning: Services owns the fake after the move in initTestCase, and this pointer only
    // reads its recorded announcements.
    ui::FakeAccessibilityService* m_access = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the window or any popup exists, so every animation in these tests runs under
        // this factor.
        ui::TimeScale::setFactor(0);
        auto access = std::make_unique<ui::FakeAccessibilityService>();
        m_access = access.get();
        ui::Services::setAccessibility(std::move(access));
        m_window = std::make_unique<ui::Window>();
        m_window->makeKeyAndVisible();
    }

    void cleanupTestCase() { m_window.reset(); }

    void cleanup()
    {
        // viewWithTag is asked again after each delete until it finds no backdrop, so popups
        // stacked by a failing test are all removed. Deleting a backdrop also deletes its popup,
        // which is a child widget of the backdrop.
        while (QWidget* left = m_window->viewWithTag(QVTPopupView::kBackdropTag))
            delete left;
    }

    // The expected sizes follow from a 51-pixel title, message or content starting at y 71, a
    // 20-pixel gap and a 65-pixel button bar. That gives 71 + 60 + 20 + 65 = 216 with a one-line
    // message, 71 + 100 + 20 + 65 = 256 with content, and 71 + 65 = 136 with neither.
    void layoutFollowsTheRules_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("contentHeight"); // 0: none
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("buttons");

        QTest::newRow("one-line message, one button")
            << QStringLiteral("종료할까요?") << 0 << QStringList{"확인"} << QSize(250, 216)
            << QList<QRect>{QRect(12, 12, 225, 40)};
        // Two buttons share the row with 12-pixel margins and an 8-pixel gap: (250 − 24 − 8) / 2 =
        // 109, and the second button starts at 12 + 109 + 8 = 129.
        QTest::newRow("one-line message, two buttons")
            << QStringLiteral("종료할까요?") << 0 << QStringList{"아니요", "예"} << QSize(250, 216)
            << QList<QRect>{QRect(12, 12, 109, 40), QRect(129, 12, 109, 40)};
        // With content the popup takes the 285 width, so (285 − 24 − 8) / 2 = 126.5 comes out as
        // 126, and the second button starts at 12 + 126 + 8 = 146.
        QTest::newRow("title and content only")
            << QString() << 100 << QStringList{"취소", "확인"} << QSize(285, 256)
            << QList<QRect>{QRect(12, 12, 126, 40), QRect(146, 12, 126, 40)};
        QTest::newRow("title only") << QString() << 0 << QStringList{"확인"} << QSize(250, 136)
                                    << QList<QRect>{QRect(12, 12, 225, 40)};
        // An empty title list still yields one button; its default text is checked at the end of
        // the test.
        QTest::newRow("no titles: one confirm button")
            << QStringLiteral("알림") << 0 << QStringList{} << QSize(250, 216)
            << QList<QRect>{QRect(12, 12, 225, 40)};
        // Three buttons: (250 − 24 − 2·8) / 3 = 70, placed at x 12, 90 and 168.
        QTest::newRow("three titles share the row")
            << QStringLiteral("알림") << 0 << QStringList{"a", "b", "c"} << QSize(250, 216)
            << QList<QRect>{QRect(12, 12, 70, 40), QRect(90, 12, 70, 40), QRect(168, 12, 70, 40)};
        // Empty texts still give one button each, so the button count follows the list and not the
        // text.
        QTest::newRow("empty button texts")
            << QStringLiteral("알림") << 0 << QStringList{"", ""} << QSize(250, 216)
            << QList<QRect>{QRect(12, 12, 109, 40), QRect(129, 12, 109, 40)};
    }

    void layoutFollowsTheRules()
    {
        QFETCH(QString, message);
        QFETCH(int, contentHeight);
        QFETCH(QStringList, titles);
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, buttons);
        QVTPopupView popup(QStringLiteral("알림"), message, QString(), titles,
                           contentHeight ? content(contentHeight) : nullptr);
        QCOMPARE(popup.size(), size);
        QCOMPARE(popup.totalHeight(), qreal(size.height()));
        auto* title = popup.findChild<QLabel*>(QStringLiteral("popupTitle"));
        QCOMPARE(title->geometry(), QRect(0, 0, size.width(), 51));
        QCOMPARE(title->text(), QStringLiteral("알림"));
        QCOMPARE(title->font().pixelSize(), 21);
        auto* label = popup.findChild<ui::TextLabel*>(QStringLiteral("popupMessage"));
        // The message label exists only when there is message text.
        QCOMPARE(label != nullptr, !message.isEmpty());
        if (label) {
            // A one-line message gets a fixed 60-pixel label, centred, with an inset of 12 on the
            // left and 13 on the right of the popup width.
            QCOMPARE(label->geometry(), QRect(12, 71, size.width() - 25, 60));
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        if (contentHeight)
            QCOMPARE(popup.findChild<QWidget*>(QStringLiteral("content"))->geometry(),
                     QRect(0, 71, 285, contentHeight));
        auto* bar = popup.findChild<QWidget*>(QStringLiteral("popupButtonBar"));
        // The bar is pinned to the bottom edge; a popup 216 high puts it at y 151.
        QCOMPARE(bar->geometry(), QRect(0, size.height() - 65, size.width(), 65));
        const QList<QPushButton*> list = popup.buttons();
        QCOMPARE(list.size(), buttons.size());
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i]->geometry(), buttons[i]);
            // Each button's tag is its index in the title list.
            // veryLongTextKeepsTheButtonsOnScreen relies on this to find a button's title.
            QCOMPARE(ui::tag(list[i]), i);
            QCOMPARE(list[i]->objectName(), QStringLiteral("popupButton_%1").arg(i));
            QVERIFY(bar->rect().contains(list[i]->geometry()));
        }
        if (titles.size() == 2)
            QCOMPARE(list[1]->text(), titles[1]);
        if (titles.isEmpty())
            QCOMPARE(list[0]->text(), QStringLiteral("확인"));
    }

    // Text that wraps at the 225-pixel label width is left-aligned, and the label takes the height
    // heightForTextWidth reports. The popup grows with it, to 71 + h + 20 + 65.
    void multiLineMessageIsLeftAlignedAtItsHeight()
    {
        const QString text = QStringLiteral(
            "암호화 오류가 발생하였습니다. 앱을 재실행 해 주세요. 서버 연결이 원활하지 못합니다.");
        QVTPopupView popup(QStringLiteral("알림"), text, QString(), {"확인"}, nullptr);
        auto* label = popup.findChild<ui::TextLabel*>(QStringLiteral("popupMessage"));
        const int h = label->heightForTextWidth(225);
        // Makes sure the text really wraps, so the test checks the multi-line layout and not the
        // fixed one-line case.
        QVERIFY2(h >= 40, "three lines at 16 px");
        QCOMPARE(label->geometry(), QRect(12, 71, 225, h));
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(popup.totalHeight(), qreal(91 + h + 65));
        QCOMPARE(label->text(), text);
    }

    // The third argument carries markup in place of the plain message. The label treats it as rich
    // text, and text() gives only the visible characters, without the span and bold tags.
    void styledMessageKeepsItsText()
    {
        QVTPopupView popup(
            QStringLiteral("알림"), QString(),
            QStringLiteral("<span>방문을 </span><span style=\"color:#fb1e1e\"><b>종료</b></span>"),
            {"취소", "확인"}, nullptr);
        auto* label = popup.findChild<ui::TextLabel*>(QStringLiteral("popupMessage"));
        QVERIFY(label->isRichText());
        QCOMPARE(label->text(), QStringLiteral("방문을 종료"));
    }

    void veryLongTextKeepsTheButtonsOnScreen_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("long Korean message") << kLongKorean << QStringList{"닫기", "안내"};
        QTest::newRow("one unbroken word") << QStringLiteral("가").repeated(3000) << QStringList{"확인"};
        QTest::newRow("long button titles")
            << QStringLiteral("알림")
            << QStringList{QStringLiteral("아니요").repeated(20), QStringLiteral("예").repeated(40)};
    }

    void veryLongTextKeepsTheButtonsOnScreen()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, titles);
        auto* popup = QVTPopupView::presentOnWindow(
            m_window.get(), new QVTPopupView(QStringLiteral("알림"), message, QString(), titles, nullptr));
        popup->open();
        settle();
        // Whatever the text length, the popup must fit inside the window, and every button must
        // lie within the popup.
        QVERIFY(popup->height() <= m_window->height());
        const QRect onWindow(popup->mapTo(m_window.get(), QPoint(0, 0)), popup->size());
        QVERIFY(m_window->rect().contains(onWindow));
        for (QPushButton* b : popup->buttons()) {
            const QRect r(b->mapTo(popup, QPoint(0, 0)), b->size());
            QVERIFY(popup->rect().contains(r));
            // Whatever the popup does with a long title, the text a button shows must fit its
            // width in the button's font.
            QVERIFY(QFontMetrics(b->font()).horizontalAdvance(b->text()) <= b->width());
            // The accessible name is compared with the full title from the data row, found through
            // the button's tag.
            QCOMPARE(b->accessibleName(), titles.at(ui::tag(b)));
        }
        if (message.size() > 1000)
            QVERIFY(popup->findChild<QScrollArea*>(QStringLiteral("popupMessageScroll")));
        // Clicking a button of a popup opened without a block still closes it and removes its
        // backdrop.
        popup->buttons().first()->click();
        settle();
        QCOMPARE(m_window->viewWithTag(QVTPopupView::kBackdropTag), nullptr);
    }

    void blockGetsThePressedIndexAfterClosing_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("press");
        QTest::newRow("second of two") << QStringList{"닫기", "확인"} << 1;
        QTest::newRow("first of two") << QStringList{"닫기", "확인"} << 0;
        QTest::newRow("only button") << QStringList{"확인"} << 0;
    }

    void blockGetsThePressedIndexAfterClosing()
    {
        QFETCH(QStringList, titles);
        QFETCH(int, press);
        // Earlier tests also present popups, so old announcements are dropped to count only this
        // one.
        m_access->announcements.clear();
        QPointer<QVTPopupView> popup = QVTPopupView::presentOnWindow(
            m_window.get(), new QVTPopupView(QStringLiteral("알림"), QStringLiteral("종료할까요?"), QString(),
                                             titles, nullptr));
        // The popup is announced once, at presentation, before open() is called.
        QCOMPARE(m_access->announcements.size(), 1);
        QCOMPARE(m_access->announcements.first().data(), popup.data());
        auto* backdrop = qobject_cast<ui::View*>(m_window->viewWithTag(QVTPopupView::kBackdropTag));
        QVERIFY(backdrop);
        QCOMPARE(popup->parentWidget(), backdrop);
        // Centred on the window within 2 pixels, to allow for rounding.
        QVERIFY((popup->geometry().center() - m_window->rect().center()).manhattanLength() <= 2);
        // The backdrop stays transparent until the popup is opened.
        QCOMPARE(backdrop->backgroundColor().alpha(), 0);

        QList<int> calls;
        bool backdropGoneAtCall = false;
        // The lambda captures locals by reference. It is called during a later settle() in this
        // same function, while they are still alive.
        popup->open([&](int index) {
            calls << index;
            backdropGoneAtCall = m_window->viewWithTag(QVTPopupView::kBackdropTag) == nullptr;
        });
        // Opening starts at full scale but partly transparent; settle() brings alpha to 1 and
        // darkens the backdrop.
        QCOMPARE(ui::scale(popup), 1.0);
        QCOMPARE(ui::alpha(popup), 0.8);
        settle();
        QCOMPARE(ui::alpha(popup), 1.0);
        QCOMPARE(backdrop->backgroundColor(), ui::backdropColor(0.8));

        popup->buttons().at(press)->click();
        popup->buttons().at(press)->click(); // a second press while closing is ignored
        QVERIFY(calls.isEmpty());            // the block waits for the close animation
        QCOMPARE(ui::alpha(popup), 0.0);
        QCOMPARE(ui::scale(popup), 0.9);
        settle();
        // Exactly one call despite the double press, carrying the pressed index. It comes after
        // the backdrop is removed, and the QPointer shows that the popup itself has been deleted.
        QCOMPARE(calls, QList<int>{press});
        QVERIFY(backdropGoneAtCall);
        QVERIFY(popup.isNull());
    }

    void popupsStackNewestOnTop()
    {
        auto* first = QVTPopupView::presentOnWindow(
            m_window.get(),
            new QVTPopupView(QStringLiteral("알림"), QStringLiteral("하나"), QString(), {"확인"}, nullptr));
        auto* second = QVTPopupView::presentOnWindow(
            m_window.get(),
            new QVTPopupView(QStringLiteral("알림"), QStringLiteral("둘"), QString(), {"확인"}, nullptr));
        first->open();
        second->open();
        settle();
        // The popup presented last has its backdrop as the window's last child, which Qt draws
        // above earlier siblings.
        QCOMPARE(m_window->children().last(), second->parentWidget());
        second->buttons().first()->click();
        settle();
        // Closing the top popup leaves the earlier backdrop as the one viewWithTag finds.
        QCOMPARE(m_window->viewWithTag(QVTPopupView::kBackdropTag), first->parentWidget());
        first->buttons().first()->click(); // opened without a block: simply closes
        settle();
        QCOMPARE(m_window->viewWithTag(QVTPopupView::kBackdropTag), nullptr);
    }
};

QTEST_MAIN(TestPopup)
#include "tst_popup.moc"
