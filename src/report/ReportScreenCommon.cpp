#include "report/ReportScreenCommon.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "report/QVTSignatureViewController.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

namespace hc {

namespace {
const QStringList kOk = {QStringLiteral("확인")};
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

} // namespace hc
