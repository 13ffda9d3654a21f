#pragma once
// What every report screen does alike, held by the screen: the report time (starting it, showing
// its tics on the progress bar, the time-out popup "입력시간이 초과되었습니다." when the time is up
// and the screen is on top), cancel (asks "취소하시겠습니까?", on "예" stops the report time),
// closing the report stack (dismissed, then the delegate forgets it) and the hand-over to the
// worker's signature screen (900001) on the same stack. The screen must outlive its common part
// (it holds it as a member). Main thread only.
#include "report/ReportFormBase.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

namespace hc {

class QVTBaseViewController;

class ReportScreenCommon
{
public:
    static inline const QString kCancelQuestion = QStringLiteral("취소하시겠습니까?");
    static inline const QString kTimeOutText = QStringLiteral("입력시간이 초과되었습니다.");

    static constexpr int kTitleHeight = 50;
    static constexpr int kHeaderHeight = 70;
    static constexpr int kTabHeight = 40;
    static constexpr int kBottomHeight = 54;

    struct Header
    {
        QLabel* labelLeftTime;
        QProgressBar* progress;
    };

    explicit ReportScreenCommon(QVTBaseViewController* screen) : m_screen(screen) {}

    // Builds the title bar (kTitleHeight high, width wide) across the top of the screen's view:
    // title as the screen's title label (lbTitle) and a "취소" button named cancelName, returned.
    QPushButton* makeTitleBar(int width, const QString& title, const QString& cancelName);

    // Builds a tabbed screen's header under the title bar (kHeaderHeight high, width wide): the
    // recipient, "남은 시간(분)" with leftTime (LabelLeftTime), start and end, and the report time's
    // bar (TimeprogressBar, progressHeight high) along the header's bottom.
    Header makeHeader(int width, const QVTBeaconProcess_End& info, const QString& leftTime,
                      int progressHeight);
    // Builds the row of tabs under the header: buttons with titles and names, each with its line
    // (lineNames) below; pressing tab i calls onTab(i).
    void makeTabs(int width, std::span<const char* const> titles, std::span<const char* const> names,
                  std::span<const char* const> lineNames, std::span<QPointer<QPushButton>> buttons,
                  std::span<QPointer<QWidget>> lines, const std::function<void(int)>& onTab);

    // Builds the wide button (named name, showing text) along the bottom kBottomHeight of a screen
    // width wide and screenHeight high.
    QPushButton* makeBottomButton(int width, int screenHeight, const QString& text, const QString& name);
    // Builds a check button (named name, showing text) at rect on parent, checked or not.
    static QPushButton* makeCheckButton(QWidget* parent, const QString& text, const QString& name,
                                        const QRect& rect, bool checked);
    // Shows button checked or not: its state and its mark ("icon_check_on" or "icon_check").
    static void showChecked(QPushButton* button, bool checked);
    // The style of the switches' 51 x 31 indicators scaled by scale.
    static QString switchIndicatorStyle(double scale);
    // Builds the remark (TV_Remark) on parent, a tab's content width wide.
    static QPlainTextEdit* makeRemark(QWidget* parent, int width);
    // The content view lying on top in mainView, or null.
    static QWidget* frontContentView(const QWidget* mainView);

    // Starts the report time, resets progress and follows the tics from now on.
    void startReportTime(QProgressBar* progress);
    // Asks before cancelling; on "예" stops the report time and closes the stack.
    void askCancel();
    // Dismisses the screen's stack; afterwards the delegate holds no report stack.
    void closeStack();
    // Pushes the worker's signature screen for serviceType with params on the screen's stack.
    void pushSignature(int serviceType, const QVariantMap& params);

    // Ends all editing on the screen.
    void endEditing();
    // Shows the number-pad bar ("numberPadBar") along the bottom of the screen, in place of any
    // earlier one; its "확인" (numberPadDone) ends all editing. hideNumberPadBar takes it away.
    void showNumberPadBar();
    void hideNumberPadBar();
    QWidget* numberPadBar() const { return m_numberPadBar; }

    // Brings tab forward on a tabbed screen: its content on top, its title and line in the active
    // colour (the others black on white), doneCaption on done; speaks word if there is one.
    static void showTab(int tab, std::span<const QPointer<QWidget>> contents,
                        std::span<const QPointer<QPushButton>> tabButtons,
                        std::span<const QPointer<QWidget>> lines, QPushButton* done,
                        const QString& doneCaption, const std::optional<QString>& word);

    // Follows a touch on the screen's view: a press ends any edit; a release at least 60 points
    // left or right of the press is a swipe, answered as toward the left (true) or not.
    std::optional<bool> viewTouch(QEvent* event);

    // Settles an edit of remark, whose text was before: the change found between before and the
    // new text goes to change; a refused change puts before back (and the cursor at the change),
    // EndEditing also ends the edit. Logs the change by its lengths only.
    static void
    remarkEdited(QPlainTextEdit* remark, const QString& before,
                 const std::function<ReportFormBase::RemarkChange(int, int, const QString&)>& change);

private:
    void reportTimeTic();

    QVTBaseViewController* const m_screen;
    QPointer<QProgressBar> m_progress;
    QPoint m_dragStart;
    QPointer<QWidget> m_numberPadBar;
};

} // namespace hc
