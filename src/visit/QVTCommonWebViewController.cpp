/*
 * Web screen whose behaviour comes from its title label's text: ruleForTitle looks that text up in
 * a fixed table. currentRule applies the result on every appearance (speech, toast) and on back
 * (portrait).
 */
#include "visit/QVTCommonWebViewController.h"

#include "visit/WebScreenCommon.h"

#include <QLabel>

namespace hc {

QVTCommonWebViewController::TitleRule QVTCommonWebViewController::ruleForTitle(const QString& title)
{
    // The table is built once; the first entry speaks but does not turn.
    static const struct
    {
        QString title;
        TitleRule rule;
    } rules[] = {
        {QStringLiteral("서비스 계획보기"), {QStringLiteral("써비스 계획보기 입니다."), false}},
        {QStringLiteral("서비스 받은 내용보기"), {QStringLiteral("써비스 받은 내용보기 입니다."), true}},
        {QStringLiteral("급여제공기록지 보기"), {QStringLiteral("급여제공기록지 보기 입니다."), true}},
        {QStringLiteral("치매전문교육 교육생 정보(결과) 조회"),
         {QStringLiteral("치매전문교육 교육생 정보 결과 조회 보기 입니다."), true}},
    };
    for (const auto& entry : rules) {
        if (entry.title == title)
            return entry.rule;
    }
    // A title not in the table gives the default rule: nothing spoken, no toast, no portrait turn.
    return {};
}

QVTCommonWebViewController::TitleRule QVTCommonWebViewController::currentRule() const
{
    // A missing title label counts as an empty title, which matches no entry.
    return ruleForTitle(lbTitle() ? lbTitle()->text() : QString());
}

void QVTCommonWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    WebScreenCommon::addBackButton(this);
}

void QVTCommonWebViewController::viewWillAppear(bool animated)
{
    QVTBaseWebViewController::viewWillAppear(animated);
    // Runs on every appearance, also when returning from a pushed screen, so the text is spoken
    // again each time.
    const TitleRule rule = currentRule();
    if (!rule.spoken.isEmpty())
        WebScreenCommon::speak(rule.spoken);
}

void QVTCommonWebViewController::viewDidAppear(bool animated)
{
    QVTBaseWebViewController::viewDidAppear(animated);
    if (currentRule().turns)
        WebScreenCommon::showToast(WebScreenCommon::kLandscapeToast);
}

void QVTCommonWebViewController::backButtonAction()
{
    // The rule is read before the base action pops the screen, so the portrait decision rests on
    // the title as it was while shown.
    const bool turns = currentRule().turns;
    QVTBaseWebViewController::backButtonAction();
    if (turns)
        WebScreenCommon::forcePortrait();
}

} // namespace hc
