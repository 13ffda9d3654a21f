/*
 * Builds the shared report-screen widgets on the owning screen's view and runs the behaviour that
 * every report screen repeats. Builders create the title bar, header, tabs, bottom button, check
 * buttons and remark. They return the widgets and keep no pointers to them, except the progress
 * bar handed to startReportTime and the number-pad bar. Report-time tics arrive through the
 * notification centre and drive the progress bar and the time-out popup. Closing goes through
 * closeStack, both from askCancel and from the time-out popup. remarkEdited diffs the text before
 * and after an edit and lets the form's change callback accept it or roll it back.
 */
#include "report/ReportScreenCommon.h"

#include "platform/Log.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "report/QVTSignatureViewController.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QMouseEvent>

namespace hc {

namespace {
// The only button of the time-out popup; its answer index is ignored.
const QStringList kReportScreenOk = {QStringLiteral("확인")};
// A press-to-release horizontal distance of at least this many points counts as a swipe in
// viewTouch.
constexpr int kSwipeDistance = 60;
// Colour of the active tab's title text and underline in showTab.
const QColor kActive(239, 64, 49);
} // namespace

QPushButton* ReportScreenCommon::makeTitleBar(int width, const QString& text, const QString& cancelName)
{
    // The bar is parented to the screen's view, so the view owns it and every child created below.
    auto* titleBar = new ui::View(m_screen->view());
    titleBar->setBackgroundColor(QColor(142, 18, 14));
    titleBar->setGeometry(0, 0, width, kTitleHeight);
    auto* title = new QLabel(text, titleBar);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ui::boldSystemFont(18));
    title->setStyleSheet(QStringLiteral("color: white"));
    title->setGeometry(0, 0, width, kTitleHeight);
    // The screen keeps the label as its title label.
    m_screen->setLbTitle(title);
    auto* cancel = new QPushButton(QStringLiteral("취소"), titleBar);
    cancel->setObjectName(cancelName);
    // The button sits 70 points in from the right edge with an 8-point margin above and below,
    // e.g. width 320 gives x 250, width 62, height 34.
    cancel->setGeometry(width - 70, 8, 62, kTitleHeight - 16);
    return cancel;
}

ReportScreenCommon::Header ReportScreenCommon::makeHeader(int width, const QVTBeaconProcess_End& info,
                                                          const QString& leftTime, int progressHeight)
{
    QWidget* root = m_screen->view();
    auto* header = new QWidget(root);
    header->setGeometry(0, kTitleHeight, width, kHeaderHeight);
    const auto caption = [header](const QString& text, const QRect& rect) {
        auto* label = new QLabel(text, header);
        label->setGeometry(rect);
        label->setFont(ui::systemFont(15));
        return label;
    };
    // Same as caption but also sets an object name, so the label can be found by name.
    const auto headerLabel = [&caption](const char* name, const QString& text, const QRect& rect) {
        QLabel* label = caption(text, rect);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    // The recipient fills the left half, and the minutes caption and value fill the right half,
    // e.g. width 320 puts the caption at x 160 and the value at x 260.
    headerLabel("LabelUserName", info.reciverName(), QRect(10, 4, width / 2 - 10, 22));
    caption(QStringLiteral("남은 시간(분)"), QRect(width / 2, 4, 100, 22));
    QLabel* labelLeftTime = headerLabel("LabelLeftTime", leftTime, QRect(width / 2 + 100, 4, 60, 22));
    headerLabel("LabelStartDate", info.time_start_Date(), QRect(10, 28, 110, 20));
    headerLabel("LabelStartTime", info.time_start_Time(), QRect(120, 28, 80, 20));
    headerLabel("LabelEndDate", info.time_end_Date(), QRect(10, 48, 110, 20));
    headerLabel("LabelEndTime", info.time_end_Time(), QRect(120, 48, 80, 20));
    auto* progress = new QProgressBar(root);
    progress->setObjectName(QStringLiteral("TimeprogressBar"));
    // 600 is the same upper bound that reportTimeTic clamps the timer count to.
    progress->setRange(0, 600);
    progress->setTextVisible(false);
    // The bar is a child of root, not of header, and overlaps the bottom progressHeight points of
    // the header: y = 50 + 70 - progressHeight.
    progress->setGeometry(0, kTitleHeight + kHeaderHeight - progressHeight, width, progressHeight);
    return {labelLeftTime, progress};
}

void ReportScreenCommon::makeTabs(int width, std::span<const char* const> titles,
                                  std::span<const char* const> names, std::span<const char* const> lineNames,
                                  std::span<QPointer<QPushButton>> buttons,
                                  std::span<QPointer<QWidget>> lines, const std::function<void(int)>& onTab)
{
    QWidget* root = m_screen->view();
    const int tabTop = kTitleHeight + kHeaderHeight;
    const int count = int(buttons.size());
    // buttons must hold at least one entry because count is the divisor, and titles, names and
    // lineNames must be at least as long. Integer division leaves the remainder unused at the
    // right, e.g. 320 / 3 = 106 each.
    const int tabWidth = width / count;
    for (int i = 0; i < count; ++i) {
        auto* tab = new QPushButton(QString::fromUtf8(titles[std::size_t(i)]), root);
        tab->setObjectName(QLatin1String(names[std::size_t(i)]));
        tab->setFlat(true);
        tab->setGeometry(i * tabWidth, tabTop, tabWidth, kTabHeight - 3);
        // i is captured by value so each button reports its own index, and the connection ends
        // with m_screen.
        QObject::connect(tab, &QPushButton::clicked, m_screen, [onTab, i] { onTab(i); });
        buttons[std::size_t(i)] = tab;
        auto* line = new ui::View(root);
        line->setObjectName(QLatin1String(lineNames[std::size_t(i)]));
        // The 3-point underline sits under the 37-point-high button, filling the kTabHeight row.
        line->setGeometry(i * tabWidth, tabTop + kTabHeight - 3, tabWidth, 3);
        lines[std::size_t(i)] = line;
    }
}

QPushButton* ReportScreenCommon::makeBottomButton(int width, int screenHeight, const QString& text,
                                                  const QString& name)
{
    auto* button = new QPushButton(text, m_screen->view());
    button->setObjectName(name);
    // A 6-point margin on every side inside the bottom strip: y = screenHeight - 48, height 42.
    button->setGeometry(10, screenHeight - kBottomHeight + 6, width - 20, kBottomHeight - 12);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border-radius: 5px; background: #8e120e }"));
    return button;
}

QPushButton* ReportScreenCommon::makeCheckButton(QWidget* parent, const QString& text, const QString& name,
                                                 const QRect& rect, bool checked)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    showChecked(button, checked);
    button->setGeometry(rect);
    return button;
}

void ReportScreenCommon::showChecked(QPushButton* button, bool checked)
{
    button->setChecked(checked);
    // The mark is carried as the imageName property beside the checked state, so the two must be
    // set together, as here.
    button->setProperty("imageName",
                        checked ? QStringLiteral("icon_check_on") : QStringLiteral("icon_check"));
}

QString ReportScreenCommon::switchIndicatorStyle(double scale)
{
    // Both sides are rounded separately, e.g. scale 0.7 gives 36 x 22 (35.7 and 21.7).
    return QStringLiteral("QCheckBox::indicator { width: %1px; height: %2px }")
        .arg(qRound(51 * scale))
        .arg(qRound(31 * scale));
}

QPlainTextEdit* ReportScreenCommon::makeRemark(QWidget* parent, int width)
{
    auto* remark = new QPlainTextEdit(parent);
    remark->setObjectName(QStringLiteral("TV_Remark"));
    remark->setGeometry(16, 16, width - 32, 160);
    return remark;
}

QWidget* ReportScreenCommon::frontContentView(const QWidget* mainView)
{
    if (!mainView)
        return nullptr;
    // raise() moves a widget to the end of its parent's child list, so the last direct child is
    // the one on top.
    const QList<QWidget*> children = mainView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.last();
}

void ReportScreenCommon::startReportTime(QProgressBar* progress)
{
    m_progress = progress;
    // Without a delegate no timer starts, but the bar is still reset and the tic observer is still
    // added.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->startReportTimer();
    // progress must be non-null here because it is used directly.
    m_progress->setValue(0);
    // The observer is tied to m_screen, so tics stop reaching reportTimeTic once the screen is
    // gone.
    ui::Services::notifications().addObserver(AppTimers::kReportTimeTic, m_screen,
                                              [this](const QVariantMap&) { reportTimeTic(); });
}

void ReportScreenCommon::closeStack()
{
    QPointer<ui::NavigationController> stack = m_screen->navigationController();
    if (!stack)
        return;
    // The delegate's reference to the report stack is cleared only after the dismissal completes.
    stack->dismiss(true, [] {
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->setReportNavigationController(nullptr);
    });
}

void ReportScreenCommon::askCancel()
{
    // self turns null if the screen is destroyed before the alert is answered, so the callback
    // then does nothing.
    QPointer<QVTBaseViewController> self = m_screen;
    m_screen
        ->showAlertWithTitle(QVTBaseViewController::kAlertTitle, kCancelQuestion,
                             {QStringLiteral("아니요"), QStringLiteral("예")})
        ->open([self, this](int index) {
            // Index 1 is "예", the second button; "아니요" or any other index keeps the report open.
            if (!self || index != 1)
                return;
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->stopReportTimer();
            closeStack();
        });
}

void ReportScreenCommon::reportTimeTic()
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate || !m_progress)
        return;
    const int count = delegate->reportTimerCnt();
    // The count is clamped to the bar's range, e.g. 650 shows as 600 and -3 as 0.
    m_progress->setValue(qBound(0, count, 600));
    ui::NavigationController* stack = m_screen->navigationController();
    // The time-out alert appears only once the count is zero or below and this screen is the top
    // of its stack, so screens pushed over it are not interrupted.
    if (count > 0 || !stack || stack->topViewController() != m_screen)
        return;
    QPointer<QVTBaseViewController> self = m_screen;
    m_screen->showAlertWithTitle(QVTBaseViewController::kAlertTitle, kTimeOutText, kReportScreenOk)
        ->open([self, this](int) {
            if (self)
                closeStack();
        });
}

void ReportScreenCommon::pushSignature(int serviceType, const QVariantMap& params)
{
    auto* signature =
        new QVTSignatureViewController(QVTSignatureViewController::QVTSignType_Worker, serviceType);
    signature->setParamDic(params);
    // With no stack to take ownership, the new controller is deleted here.
    if (ui::NavigationController* stack = m_screen->navigationController())
        stack->pushViewController(signature, true);
    else
        delete signature;
}

void ReportScreenCommon::endEditing()
{
    // Clearing focus sends FocusOut, which is how field editors finish their edit.
    if (QWidget* focus = m_screen->view()->focusWidget())
        focus->clearFocus();
}

void ReportScreenCommon::showNumberPadBar()
{
    QWidget* view = m_screen->view();
    // deleteLater defers removal, so the old bar may exist briefly beside the new one.
    if (m_numberPadBar)
        m_numberPadBar->deleteLater();
    auto* bar = new ui::View(view);
    bar->setObjectName(QStringLiteral("numberPadBar"));
    bar->setBackgroundColor(QColor(247, 247, 247));
    // The bar is at least 320 points wide even on a narrower view.
    bar->setGeometry(0, view->height() - 50, qMax(320, view->width()), 50);
    auto* done = new QPushButton(QStringLiteral("확인"), bar);
    done->setObjectName(QStringLiteral("numberPadDone"));
    done->setFocusPolicy(Qt::NoFocus); // pressing it must not end the edit by itself
    done->setFont(ui::boldSystemFont(17));
    done->setGeometry(bar->width() - 80, 5, 72, 40);
    QObject::connect(done, &QPushButton::clicked, m_screen, [this] { endEditing(); });
    bar->show();
    // raise() puts the bar above the content created earlier on the view.
    bar->raise();
    m_numberPadBar = bar;
}

void ReportScreenCommon::hideNumberPadBar()
{
    if (m_numberPadBar)
        m_numberPadBar->deleteLater();
    // Cleared at once because deleteLater is deferred and the QPointer would otherwise still
    // return the old bar until the event loop deletes it.
    m_numberPadBar = nullptr;
}

void ReportScreenCommon::showTab(int tab, std::span<const QPointer<QWidget>> contents,
                                 std::span<const QPointer<QPushButton>> tabButtons,
                                 std::span<const QPointer<QWidget>> lines, QPushButton* done,
                                 const QString& doneCaption, const std::optional<QString>& word)
{
    // tab must be a valid index into contents, and a destroyed content view is skipped.
    if (QWidget* content = contents[std::size_t(tab)])
        content->raise();
    for (std::size_t i = 0; i < tabButtons.size(); ++i) {
        const bool active = int(i) == tab;
        tabButtons[i]->setStyleSheet(
            QStringLiteral("color: %1").arg(active ? kActive.name() : QStringLiteral("black")));
        // lines must hold the ui::View objects built by makeTabs, because the cast is unchecked,
        // and must be as long as tabButtons.
        static_cast<ui::View*>(lines[i].data())->setBackgroundColor(active ? kActive : QColor(Qt::white));
    }
    done->setText(doneCaption);
    if (word) {
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->textToSpeech(*word);
    }
}

std::optional<bool> ReportScreenCommon::viewTouch(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press never yields a swipe; it records the start point and ends any edit.
        m_dragStart = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QWidget* focus = m_screen->view()->focusWidget())
            focus->clearFocus(); // a touch on the screen ends editing
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const int dx = static_cast<QMouseEvent*>(event)->position().toPoint().x() - m_dragStart.x();
        // A negative dx means the finger moved left, e.g. press at x 200 and release at x 130
        // gives -70, answered true; dx 40 is no swipe.
        if (qAbs(dx) >= kSwipeDistance)
            return dx < 0;
    }
    return std::nullopt;
}

void ReportScreenCommon::remarkEdited(
    QPlainTextEdit* remark, const QString& before,
    const std::function<ReportFormBase::RemarkChange(int, int, const QString&)>& change)
{
    using RemarkChange = ReportFormBase::RemarkChange;
    const QString after = remark->toPlainText();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The suffix is bounded so that it never overlaps the common prefix, e.g. "aa" to "aaa" gives
    // prefix 2, suffix 0 and "a" inserted at 2.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    // e.g. "abc" to "abXc": prefix 2, suffix 1, length 0, inserted "X", so nothing is replaced and
    // X is inserted at 2.
    const int length = int(before.size() - prefix - suffix);
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    const RemarkChange answer = change(int(prefix), length, inserted);
    // Only lengths and positions are logged, never the text; EndEditing is logged as "refused".
    qCDebug(lcReport).noquote() << QStringLiteral("remark change: %1 characters at %2, %3 inserted: %4")
                                       .arg(length)
                                       .arg(prefix)
                                       .arg(inserted.size())
                                       .arg(answer == RemarkChange::Accept ? QStringLiteral("accepted")
                                                                           : QStringLiteral("refused"));
    if (answer == RemarkChange::Accept)
        return;
    // Blocking signals keeps setPlainText from firing textChanged and re-entering this handler.
    const QSignalBlocker block(remark);
    remark->setPlainText(before);
    QTextCursor cursor = remark->textCursor();
    // The cursor goes back to where the change began, clamped to the restored text's length.
    cursor.setPosition(int(qMin<qsizetype>(prefix, before.size())));
    remark->setTextCursor(cursor);
    if (answer == RemarkChange::EndEditing)
        remark->clearFocus();
}

} // namespace hc
