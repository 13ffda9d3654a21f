/*
 * Builds and animates a bottom sheet that holds either a list of items or a calendar under a
 * QVTInputAccView done bar. Every public constructor and factory goes through the private Mode
 * constructor, which places the closed sheet below the screen; the Items constructor or
 * buildDateWheel then adds the wheel under the bar. openView() slides the sheet up, and the bar's
 * button reaches doneAction(), which runs the withTarget callback or calls closeView().
 * closeView() acts once per sheet: it fades and removes the tagged backdrop, slides the sheet
 * down, and then tells the delegate and removes the sheet.
 */
#include "ui/QVTMultiPickerView.h"

#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/QVTInputAccView.h"

namespace hc {

namespace {
// Shared by the slide up, the slide down and the backdrop fade, so these animations run for the
// same time.
constexpr double kPickerSlideSeconds = 0.3;
}

// Only builds the bar and sets the closed position, so m_picker and m_datePicker stay null until a
// wheel is built; the QPointer reads as null once the delegate is deleted.
QVTMultiPickerView::QVTMultiPickerView(Mode mode, QObject* delegate, QWidget* parent)
    : ui::View(parent), m_mode(mode), m_delegate(delegate)
{
    setObjectName(QStringLiteral("multiPickerView"));
    const QRect screen = ui::mainScreenBounds();
    m_accView = new QVTInputAccView([this] { doneAction(); }, this);
    m_accView->setGeometry(0, 0, screen.width(), QVTInputAccView::kHeight);
    // Example: on an 800-high screen the sheet sits at y 800 with height 260 (44 + 216), just out
    // of view.
    setGeometry(0, screen.height(), screen.width(), QVTInputAccView::kHeight + kWheelHeight);
}

QVTMultiPickerView::QVTMultiPickerView(const QDate& date, const QDate& minimumDate,
                                       const std::optional<QDate>& maximumDate, QObject* delegate,
                                       QWidget* parent)
    : QVTMultiPickerView(Mode::Date, delegate, parent)
{
    // buildDateWheel sizes the calendar from width(), which the Mode constructor has already set
    // to the screen width.
    buildDateWheel(date, minimumDate, maximumDate);
    setBackgroundColor(Qt::white);
}

QVTMultiPickerView::QVTMultiPickerView(const QStringList& pickerItems, QObject* delegate, QWidget* parent)
    : QVTMultiPickerView(Mode::Items, delegate, parent)
{
    m_items = pickerItems;
    m_picker = new QListWidget(this);
    m_picker->setObjectName(QStringLiteral("itemWheel"));
    m_picker->setFont(ui::systemFont(20));
    m_picker->setStyleSheet(QStringLiteral("QListWidget { background: white; border: none; }"));
    m_picker->addItems(pickerItems);
    for (int i = 0; i < m_picker->count(); ++i)
        m_picker->item(i)->setTextAlignment(Qt::AlignCenter);
    m_picker->setGeometry(0, QVTInputAccView::kHeight, width(), kWheelHeight);
    // An empty list leaves no current row, while m_selectedIndex keeps its default of 0.
    if (!pickerItems.isEmpty())
        m_picker->setCurrentRow(0);
    // Qt reports -1 when the current row is cleared; that value is ignored, so the last real
    // selection is kept.
    connect(m_picker, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_selectedIndex = row;
    });
}

QVTMultiPickerView* QVTMultiPickerView::withMinimumDate(const QDate& minimumDate,
                                                        const std::optional<QDate>& maximumDate,
                                                        QObject* delegate, QWidget* parent)
{
    auto* sheet = new QVTMultiPickerView(Mode::Date, delegate, parent);
    sheet->buildDateWheel(std::nullopt, minimumDate, maximumDate);
    return sheet;
}

QVTMultiPickerView* QVTMultiPickerView::withTarget(std::function<void(const QDate&)> changeAction,
                                                   std::function<void()> doneAction, QWidget* parent)
{
    auto* sheet = new QVTMultiPickerView(Mode::Date, nullptr, parent);
    // An invalid minimum means no earliest date, and the missing maximum falls back to today.
    sheet->buildDateWheel(std::nullopt, QDate(), std::nullopt);
    // Stored so that doneAction() runs it instead of closing the sheet.
    sheet->m_doneTarget = std::move(doneAction);
    if (changeAction) {
        // This second connection sits beside the logging one made by buildDateWheel and passes
        // every new selection to changeAction.
        connect(sheet->m_datePicker, &QCalendarWidget::selectionChanged, sheet,
                [sheet, changeAction] { changeAction(sheet->m_datePicker->selectedDate()); });
    }
    return sheet;
}

void QVTMultiPickerView::buildDateWheel(const std::optional<QDate>& date, const QDate& minimumDate,
                                        const std::optional<QDate>& maximumDate)
{
    m_datePicker = new QCalendarWidget(this);
    m_datePicker->setObjectName(QStringLiteral("dateWheel"));
    m_datePicker->setLocale(QLocale());
    m_datePicker->setFont(ui::systemFont(14));
    m_datePicker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_datePicker->setGridVisible(false);
    m_datePicker->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget { background-color: white; }"
                       "QCalendarWidget QToolButton { color: black; font-weight: bold; }"));
    // An invalid QDate leaves the calendar's own minimum in place.
    if (minimumDate.isValid())
        m_datePicker->setMinimumDate(minimumDate);
    // A missing or invalid maximum becomes today, so future dates can be picked only when a later
    // maximum is passed.
    const QDate latest = maximumDate && maximumDate->isValid() ? *maximumDate : QDate::currentDate();
    m_datePicker->setMaximumDate(latest);
    m_datePicker->setSelectedDate(date && date->isValid() ? *date : QDate::currentDate());
    m_datePicker->setGeometry(0, QVTInputAccView::kHeight, width(), kWheelHeight);
    connect(m_datePicker, &QCalendarWidget::selectionChanged, this,
            &QVTMultiPickerView::datePickerValueChanged);
}

// Acts only on item sheets; component and animated are accepted but unused. A row outside
// 0..count-1, or a sheet with no list, changes nothing. The index is stored directly, then the row
// is selected and scrolled to the middle.
void QVTMultiPickerView::selectRow(int row, int component, bool animated)
{
    Q_UNUSED(component);
    Q_UNUSED(animated);
    if (!m_picker || row < 0 || row >= m_picker->count())
        return;
    m_selectedIndex = row;
    m_picker->setCurrentRow(row);
    m_picker->scrollToItem(m_picker->item(row), QAbstractItemView::PositionAtCenter);
}

void QVTMultiPickerView::openView()
{
    // Set before the animation starts, so isOpen() is already true during the slide.
    m_open = true;
    qCDebug(lcUi).noquote() << QStringLiteral("top : %1").arg(y());
    qCDebug(lcUi).noquote() << QStringLiteral("height : %1").arg(height());
    show();
    raise();
    // Moves up by its own height from where it is now: from y 800 with height 260 it ends at y
    // 540.
    ui::Animation(kPickerSlideSeconds).position(this, QPoint(x(), y() - height())).start();
}

// Looks for the window in this order: the window of a ViewController delegate, the top-level
// window of a widget delegate, the sheet's own top-level window, and finally ui::Window::main(). A
// step counts only when it yields a ui::Window.
ui::Window* QVTMultiPickerView::delegateWindow() const
{
    if (auto* controller = qobject_cast<ui::ViewController*>(m_delegate.data())) {
        if (ui::Window* w = controller->window())
            return w;
    }
    if (auto* widget = qobject_cast<QWidget*>(m_delegate.data())) {
        if (auto* w = qobject_cast<ui::Window*>(widget->window()))
            return w;
    }
    if (auto* w = qobject_cast<ui::Window*>(window()))
        return w;
    return ui::Window::main();
}

void QVTMultiPickerView::closeView()
{
    // m_closing is never reset, so a second tap on done during the slide does nothing.
    if (m_closing)
        return;
    m_closing = true;
    ui::Window* win = delegateWindow();
    // Without a window or a view carrying the tag, only the sheet itself slides away.
    auto* backdrop = win ? qobject_cast<ui::View*>(win->viewWithTag(kBackdropTag)) : nullptr;
    // The sheet moves onto the window itself, so that removing the backdrop cannot take it along
    // before its own slide ends (the backdrop covers the window, so the place stays the same).
    if (backdrop && parentWidget() == backdrop) {
        const QPoint at = mapTo(win, QPoint(0, 0));
        setParent(win);
        move(at);
        // setParent leaves a widget hidden, so it is shown again and raised above the fading
        // backdrop.
        show();
        raise();
    }
    if (backdrop) {
        // Guarded, so the removal is skipped if the backdrop is deleted before the fade ends.
        QPointer<ui::View> fading = backdrop;
        ui::Animation(kPickerSlideSeconds).backgroundColor(backdrop, Qt::transparent).start([fading] {
            if (fading)
                ui::removeFromSuperview(fading);
        });
    }
    m_open = false;
    QPointer<QVTMultiPickerView> self = this;
    ui::Animation(kPickerSlideSeconds).position(this, QPoint(x(), y() + height())).start([self] {
        if (!self)
            return;
        QObject* delegate = self->m_delegate;
        // A delegate that implements both interfaces receives both calls; on a date sheet the
        // picker passed here is null.
        if (auto* d = dynamic_cast<QVTPickerDelegate*>(delegate))
            d->dismissedPicker(self->m_picker, self->m_selectedIndex);
        // self is checked again because the first delegate call may have deleted the sheet.
        if (self && self->m_delegate) {
            if (auto* d = dynamic_cast<QVTDatePickerDelegate*>(self->m_delegate.data()))
                d->dismissedDatePicker(self->m_datePicker,
                                       self->m_datePicker ? self->m_datePicker->selectedDate() : QDate());
        }
        if (self)
            ui::removeFromSuperview(self);
    });
}

void QVTMultiPickerView::doneAction()
{
    // The sheet stays open here; closing it is left to the target.
    if (m_doneTarget) {
        m_doneTarget();
        return;
    }
    closeView();
}

void QVTMultiPickerView::datePickerValueChanged()
{
    if (m_datePicker)
        qCDebug(lcUi).noquote()
            << QStringLiteral("picker.date : %1").arg(m_datePicker->selectedDate().toString(Qt::ISODate));
}

QVTMultiPickerView* QVTMultiPickerView::openDatePicker(ui::Window* window, const QDate& date,
                                                       const QDate& minimumDate,
                                                       const std::optional<QDate>& maximumDate,
                                                       QObject* delegate)
{
    // Returns null without a window. The backdrop starts clear and darkens to 0.8 over the same
    // 0.3 s in which the sheet rises; closeView() later finds it by its tag.
    if (!window)
        return nullptr;
    auto* backdrop = new ui::View;
    backdrop->setObjectName(QStringLiteral("datePickerBackdrop"));
    ui::setTag(backdrop, kBackdropTag);
    backdrop->setBackgroundColor(ui::backdropColor(0.0));
    ui::setFillsParent(backdrop);
    backdrop->setGeometry(window->rect());
    window->addSubview(backdrop);
    ui::Animation(kPickerSlideSeconds).backgroundColor(backdrop, ui::backdropColor(0.8)).start();
    // The sheet is a child of the backdrop, which fills the window from its origin, so the sheet's
    // start below the screen is measured in window coordinates.
    auto* sheet = new QVTMultiPickerView(date, minimumDate, maximumDate, delegate, backdrop);
    sheet->openView();
    return sheet;
}

} // namespace hc
