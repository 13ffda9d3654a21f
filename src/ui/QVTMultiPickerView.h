#pragma once
// The bottom sheet with a done bar and an item wheel or a date wheel.
//
// The sheet is made closed: its top edge on the bottom edge of the main screen, as wide as the
// screen, the done bar (QVTInputAccView) at its top and the wheel 44 below (216 high). openView()
// slides it up by its height in 0.3 s; closeView() fades away the date-picker backdrop (tag 110000)
// of the delegate's window, slides the sheet down, tells the delegate and removes the sheet. A
// sheet is never reused.
//
// The delegate is any QObject; it is told the result when it implements QVTPickerDelegate and/or
// QVTDatePickerDelegate (both optional).
#include "platform/ui/View.h"

#include <QCalendarWidget>
#include <QDate>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace hc::ui {
class Window;
}

namespace hc {

class QVTInputAccView;

class QVTPickerDelegate
{
public:
    virtual ~QVTPickerDelegate() = default;
    virtual void dismissedPicker(QListWidget* picker, int index) = 0;
};

class QVTDatePickerDelegate
{
public:
    virtual ~QVTDatePickerDelegate() = default;
    virtual void dismissedDatePicker(QCalendarWidget* datePicker, const QDate& date) = 0;
};

class QVTMultiPickerView : public ui::View
{
    Q_OBJECT
public:
    static constexpr int kBackdropTag = 110000;
    static constexpr int kWheelHeight = 216;

    // Date wheel showing date, limited to minimumDate (none when null) and maximumDate (none means
    // today: no future dates), white sheet. The mode the screens use.
    QVTMultiPickerView(const QDate& date, const QDate& minimumDate, const std::optional<QDate>& maximumDate,
                       QObject* delegate, QWidget* parent = nullptr);
    // Item wheel with one row per text; row 0 selected.
    QVTMultiPickerView(const QStringList& pickerItems, QObject* delegate, QWidget* parent = nullptr);
    // Date wheel without an initial date (shows today, clamped to the limits).
    static QVTMultiPickerView* withMinimumDate(const QDate& minimumDate,
                                               const std::optional<QDate>& maximumDate, QObject* delegate,
                                               QWidget* parent = nullptr);
    // Date wheel up to today with no earliest date; done runs doneAction, changes run changeAction
    // (when given); no delegate.
    static QVTMultiPickerView* withTarget(std::function<void(const QDate&)> changeAction,
                                          std::function<void()> doneAction, QWidget* parent = nullptr);

    QObject* delegate() const { return m_delegate; }
    QVTInputAccView* accView() const { return m_accView; }
    QListWidget* picker() const { return m_picker; }
    QCalendarWidget* datePicker() const { return m_datePicker; }
    bool isOpen() const { return m_open; }
    QStringList pickerItems() const { return m_items; }
    int selectedPickerIndex() const { return m_selectedIndex; }
    void selectRow(int row, int component = 0, bool animated = false);

    void openView();
    void closeView();
    void doneAction();
    void datePickerValueChanged();

    // The screens' date sheet: a clear full-window backdrop (tag 110000) fading to the dimmed colour
    // in 0.3 s, the date sheet on it, opened. Returns the sheet.
    static QVTMultiPickerView* openDatePicker(ui::Window* window, const QDate& date, const QDate& minimumDate,
                                              const std::optional<QDate>& maximumDate, QObject* delegate);

private:
    enum class Mode { Items, Date };
    QVTMultiPickerView(Mode mode, QObject* delegate, QWidget* parent);
    void buildDateWheel(const std::optional<QDate>& date, const QDate& minimumDate,
                        const std::optional<QDate>& maximumDate);
    ui::Window* delegateWindow() const;

    Mode m_mode;
    QPointer<QObject> m_delegate;
    QVTInputAccView* m_accView = nullptr;
    QListWidget* m_picker = nullptr;
    QCalendarWidget* m_datePicker = nullptr;
    QStringList m_items;
    int m_selectedIndex = 0;
    bool m_open = false;
    bool m_closing = false;
    std::function<void()> m_doneTarget;
};

} // namespace hc
