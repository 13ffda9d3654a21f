#include "report/ReportScreenCommon.h"

#include "platform/Log.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "report/QVTSignatureViewController.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

#include <QMouseEvent>

namespace hc {

namespace {
const QStringList kOk = {QStringLiteral("확인")};
constexpr int kSwipeDistance = 60;
} // namespace

void ReportScreenCommon::startReportTime(QProgressBar* progress)
{
    m_progress = progress;
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->startReportTimer();
    m_progress->setValue(0);
    ui::Services::notifications().addObserver(AppTimers::kReportTimeTic, m_screen,
                                              [this](const QVariantMap&) { reportTimeTic(); });
}

void ReportScreenCommon::closeStack()
{
    QPointer<ui::NavigationController> stack = m_screen->navigationController();
    if (!stack)
        return;
    stack->dismiss(true, [] {
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->setReportNavigationController(nullptr);
    });
}

void ReportScreenCommon::askCancel()
{
    QPointer<QVTBaseViewController> self = m_screen;
    m_screen
        ->showAlertWithTitle(QVTBaseViewController::kAlertTitle, kCancelQuestion,
                             {QStringLiteral("아니요"), QStringLiteral("예")})
        ->open([self, this](int index) {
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
    m_progress->setValue(qBound(0, count, 600));
    ui::NavigationController* stack = m_screen->navigationController();
    if (count > 0 || !stack || stack->topViewController() != m_screen)
        return;
    QPointer<QVTBaseViewController> self = m_screen;
    m_screen->showAlertWithTitle(QVTBaseViewController::kAlertTitle, kTimeOutText, kOk)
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
    if (ui::NavigationController* stack = m_screen->navigationController())
        stack->pushViewController(signature, true);
    else
        delete signature;
}

std::optional<bool> ReportScreenCommon::viewTouch(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragStart = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QWidget* focus = m_screen->view()->focusWidget())
            focus->clearFocus(); // a touch on the screen ends editing
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const int dx = static_cast<QMouseEvent*>(event)->position().toPoint().x() - m_dragStart.x();
        if (qAbs(dx) >= kSwipeDistance)
            return dx < 0;
    }
    return std::nullopt;
}

void ReportScreenCommon::remarkEdited(
    QPlainTextEdit* remark, const QString& before,
    const std::function<CareReportForm::RemarkChange(int, int, const QString&)>& change)
{
    using RemarkChange = CareReportForm::RemarkChange;
    const QString after = remark->toPlainText();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    const int length = int(before.size() - prefix - suffix);
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    const RemarkChange answer = change(int(prefix), length, inserted);
    qCDebug(lcReport).noquote() << QStringLiteral("remark change: %1 characters at %2, %3 inserted: %4")
                                       .arg(length)
                                       .arg(prefix)
                                       .arg(inserted.size())
                                       .arg(answer == RemarkChange::Accept ? QStringLiteral("accepted")
                                                                           : QStringLiteral("refused"));
    if (answer == RemarkChange::Accept)
        return;
    const QSignalBlocker block(remark);
    remark->setPlainText(before);
    QTextCursor cursor = remark->textCursor();
    cursor.setPosition(int(qMin<qsizetype>(prefix, before.size())));
    remark->setTextCursor(cursor);
    if (answer == RemarkChange::EndEditing)
        remark->clearFocus();
}

} // namespace hc
