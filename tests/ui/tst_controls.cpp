/*
 * Unit tests for the shared controls: the activity indicator, the item and date picker sheets, the
 * input toolbar, the padded text field and the view helpers. initTestCase sets the animation time
 * scale to 0 and installs a fake accessibility service before the one shared window is created and
 * shown. After each action that animates, settle() runs, so delayed effects such as fades, sheet
 * removal and delegate callbacks have finished before the checks. The geometry checks expect a
 * window 667 pixels high and 375 wide, as the sheet's starting position at y 667 shows.
 */
#include "ui/support/Settle.h"

#include "platform/ui/MainLoop.h"
#include "platform/ui/Services.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeAccessibilityService.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTInputAccView.h"
#include "ui/QVTMultiPickerView.h"
#include "ui/QVTTextField.h"
#include "ui/ViewExtensions.h"

#include <QtTest>

using namespace hc;
using hc::test::settle;

namespace {
// Records each dismissed date and whether the picker pointer was still non-null when the callback
// ran.
class DateDelegate : public QObject, public QVTDatePickerDelegate
{
public:
    void dismissedDatePicker(QCalendarWidget* picker, const QDate& date) override
    {
        dates << date;
        sheetStillThere = picker != nullptr;
    }
    QList<QDate> dates;
    bool sheetStillThere = false;
};

// Records each dismissed row index in the order of the calls.
class ItemDelegate : public QObject, public QVTPickerDelegate
{
public:
    void dismissedPicker(QListWidget*, int index) override { indices << index; }
    QList<int> indices;
};
} // namespace

class TestControls : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ui::Window> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        // At factor 0 animations need no real waiting, so settle() is enough to finish them.
        ui::TimeScale::setFactor(0);
        // Installed before any window is created.
        ui::Services::setAccessibility(std::make_unique<ui::FakeAccessibilityService>());
        m_window = std::make_unique<ui::Window>();
        m_window->makeKeyAndVisible();
    }

    void cleanupTestCase() { m_window.reset(); }

    // Two shows followed by a single hide leave nothing behind, so the indicator does not count
    // its callers.
    void indicatorIsNotReferenceCounted()
    {
        setShowActivityIndicator(m_window.get(), true);
        setShowActivityIndicator(m_window.get(), true);
        auto* indicator =
            qobject_cast<QVTActivityIndicator*>(m_window->viewWithTag(QVTActivityIndicator::kTag));
        QVERIFY(indicator);
        QVERIFY(indicator->isAnimating());
        // 13 frame images and a 42x42 size; the centre must lie within 2 pixels (Manhattan
        // distance) of the window's centre.
        QCOMPARE(indicator->images().size(), 13);
        QCOMPARE(indicator->size(), QSize(42, 42));
        QVERIFY((indicator->geometry().center() - m_window->rect().center()).manhattanLength() <= 2);
        // The indicator sits on a backdrop with its own tag, and hiding removes both.
        auto* backdrop = qobject_cast<ui::View*>(m_window->viewWithTag(QVTActivityIndicator::kBackdropTag));
        QCOMPARE(indicator->parentWidget(), backdrop);
        // The backdrop colour and full opacity reach their final values only after the fade-in has
        // run.
        settle();
        QCOMPARE(backdrop->backgroundColor(), ui::backdropColor(0.8));
        QCOMPARE(ui::alpha(indicator), 1.0);

        setShowActivityIndicator(m_window.get(), false); // once is enough
        QCOMPARE(m_window->viewWithTag(QVTActivityIndicator::kTag), nullptr);
        QCOMPARE(m_window->viewWithTag(QVTActivityIndicator::kBackdropTag), nullptr);
        setShowActivityIndicator(m_window.get(), false); // harmless
        settle();
    }

    void indicatorCyclesItsFramesOnlyWhileAnimating()
    {
        QVTActivityIndicator indicator;
        // Starts fully transparent and goes back to alpha 0 when stopped. QTRY keeps the event
        // loop running until the frame index moves past 0.
        QCOMPARE(ui::alpha(&indicator), 0.0);
        indicator.startAnimating();
        QTRY_VERIFY(indicator.currentFrame() > 0);
        indicator.stopAnimating();
        QVERIFY(!indicator.isAnimating());
        QCOMPARE(ui::alpha(&indicator), 0.0);
    }

    void itemWheelStartsAtRowZeroAndReportsTheChosenRow()
    {
        ItemDelegate delegate;
        const QStringList items{"요양", "목욕", "간호"};
        QPointer<QVTMultiPickerView> sheet = new QVTMultiPickerView(items, &delegate, m_window.get());
        QCOMPARE(sheet->selectedPickerIndex(), 0);
        QCOMPARE(sheet->picker()->currentRow(), 0);
        QCOMPARE(sheet->picker()->count(), 3);
        // Starts just below the 667-pixel window: a 44-pixel toolbar above a 216-pixel wheel, 260
        // in all. Opening moves it up to y 407 (667 − 260).
        QCOMPARE(sheet->geometry(), QRect(0, 667, 375, 260));
        QCOMPARE(sheet->accView()->geometry(), QRect(0, 0, 375, 44));
        QCOMPARE(sheet->picker()->geometry(), QRect(0, 44, 375, 216));
        sheet->selectRow(2);
        QCOMPARE(sheet->selectedPickerIndex(), 2);
        // An out-of-range row is ignored, and the selection stays at 2.
        sheet->selectRow(7); // no such row
        QCOMPARE(sheet->selectedPickerIndex(), 2);
        // Setting the row on the list directly also changes selectedPickerIndex, so a turn of the
        // wheel counts.
        sheet->picker()->setCurrentRow(1); // the user turns the wheel
        QCOMPARE(items.at(sheet->selectedPickerIndex()), QStringLiteral("목욕"));
        sheet->openView();
        QVERIFY(sheet->isOpen());
        settle();
        QCOMPARE(sheet->y(), 667 - 260);
        // Done closes the sheet at once, but the delegate call and the deletion wait for settle.
        // The delegate gets 1, the row last set on the list, not 2.
        sheet->accView()->doneButton()->click();
        QVERIFY(!sheet->isOpen());
        QVERIFY(delegate.indices.isEmpty());
        settle();
        QCOMPARE(delegate.indices, QList<int>{1});
        QVERIFY(sheet.isNull());
    }

    // Rows: with no latest date the maximum is today, and a date 30 days ahead is pulled back to
    // today. A date inside the range is kept. A date before the earliest is raised to the
    // earliest.
    void dateWheelKeepsToItsBounds_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDate>("latest"); // invalid: none given
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("maximum");
        const QDate today = QDate::currentDate();
        QTest::newRow("no latest means today") << today.addDays(30) << QDate() << QDate() << today << today;
        QTest::newRow("inside") << QDate(2024, 5, 10) << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                << QDate(2024, 5, 10) << QDate(2024, 12, 31);
        QTest::newRow("before earliest") << QDate(2023, 5, 10) << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                         << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    }

    void dateWheelKeepsToItsBounds()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, earliest);
        QFETCH(QDate, latest);
        QFETCH(QDate, shown);
        QFETCH(QDate, maximum);
        QVTMultiPickerView sheet(date, earliest,
                                 latest.isValid() ? std::optional<QDate>(latest) : std::nullopt, nullptr);
        QCOMPARE(sheet.datePicker()->selectedDate(), shown);
        QCOMPARE(sheet.datePicker()->maximumDate(), maximum);
        // The minimum is checked only when the row gives an earliest date.
        if (earliest.isValid())
            QCOMPARE(sheet.datePicker()->minimumDate(), earliest);
        // Asking for one day past the maximum must leave the selection at or before it.
        sheet.datePicker()->setSelectedDate(maximum.addDays(1));
        QVERIFY(sheet.datePicker()->selectedDate() <= maximum);
        QCOMPARE(sheet.backgroundColor(), QColor(Qt::white));
    }

    void dateSheetClosesWithItsBackdropAndTellsTheDate()
    {
        DateDelegate delegate;
        // Puts the sheet on a tagged backdrop in the window and opens it. After done and settle,
        // the delegate has the date and both QPointers are null.
        QPointer<QVTMultiPickerView> sheet = QVTMultiPickerView::openDatePicker(
            m_window.get(), QDate(2024, 3, 15), QDate(2024, 1, 1), QDate(2024, 12, 31), &delegate);
        QPointer<ui::View> backdrop =
            qobject_cast<ui::View*>(m_window->viewWithTag(QVTMultiPickerView::kBackdropTag));
        QVERIFY(backdrop);
        QCOMPARE(sheet->parentWidget(), backdrop.data());
        QVERIFY(sheet->isOpen());
        settle();
        QCOMPARE(backdrop->backgroundColor(), ui::backdropColor(0.8));
        QCOMPARE(sheet->y(), 667 - 260);
        sheet->datePicker()->setSelectedDate(QDate(2024, 3, 20));
        sheet->accView()->doneButton()->click();
        QVERIFY(!sheet->isOpen());
        settle();
        QCOMPARE(delegate.dates, QList<QDate>{QDate(2024, 3, 20)});
        // The picker pointer is still non-null when the delegate runs, so the callback comes
        // before the sheet is deleted.
        QVERIFY(delegate.sheetStillThere);
        QVERIFY(sheet.isNull());
        QVERIFY(backdrop.isNull());
        QCOMPARE(m_window->viewWithTag(QVTMultiPickerView::kBackdropTag), nullptr);
    }

    void targetSheetRunsItsActions()
    {
        QList<QDate> changes;
        int done = 0;
        std::unique_ptr<QVTMultiPickerView> sheet(
            QVTMultiPickerView::withTarget([&](const QDate& d) { changes << d; }, [&] { ++done; }));
        QCOMPARE(sheet->datePicker()->maximumDate(), QDate::currentDate());
        sheet->datePicker()->setSelectedDate(QDate::currentDate().addDays(-3));
        // Setting a date three days back fires the change action once, before any event-loop turn.
        QCOMPARE(changes.size(), 1);
        sheet->accView()->doneButton()->click();
        QCOMPARE(done, 1);
    }

    void inputToolbarAndTextField()
    {
        int done = 0;
        QVTInputAccView bar([&] { ++done; });
        // The done title keeps its trailing space; the toolbar is 375x44.
        QCOMPARE(bar.doneButton()->text(), QStringLiteral("완료 "));
        QCOMPARE(bar.size(), QSize(375, 44));
        bar.doneButton()->click();
        QCOMPARE(done, 1);

        QVTTextField field;
        field.setPadding(10);
        QCOMPARE(field.textMargins(), QMargins(10, 0, 10, 0));
        // Padding 10 on each side: bounds 200x40 give a 180-wide rect at x 10, for both text and
        // editing.
        QCOMPARE(field.textRectForBounds(QRect(0, 0, 200, 40)), QRect(10, 0, 180, 40));
        QCOMPARE(field.editingRectForBounds(QRect(0, 0, 200, 40)), QRect(10, 0, 180, 40));
    }

    void viewUtilities()
    {
        // Returns a 10x10 pixmap filled with the colour.
        const QPixmap image = SampleUtils::imageFromColor(QColor(80, 76, 72));
        QCOMPARE(image.size(), QSize(10, 10));
        QCOMPARE(image.toImage().pixelColor(5, 5), QColor(80, 76, 72));

        QWidget box;
        box.resize(100, 50);
        // Only the top corners are rounded with radius 10. The top-left corner pixel is cut from
        // the mask, while the bottom-left pixel and the centre stay inside.
        ViewExtensions::makeRoundCorners(&box, TopLeft | TopRight, 10);
        QVERIFY(!box.mask().contains(QPoint(0, 0))); // rounded
        QVERIFY(box.mask().contains(QPoint(0, 49))); // square
        QVERIFY(box.mask().contains(QPoint(50, 25)));
        ui::View view;
        // The values are read back as doubles through the view's own getters. The border colour is
        // set but not read back.
        ViewExtensions::setBorderWidth(&view, 1);
        ViewExtensions::setBorderColor(&view, Qt::gray);
        ViewExtensions::setCornerRadius(&view, 5);
        QCOMPARE(view.borderWidth(), 1.0);
        QCOMPARE(view.cornerRadius(), 5.0);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
