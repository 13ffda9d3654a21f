#pragma once
// A server page opened by the side menu with the entry's title (the recipient's plan, received
// services, care records). What it does is keyed by the text of its title label, compared exactly:
//
//   "서비스 계획보기"                      speaks "써비스 계획보기 입니다."
//   "서비스 받은 내용보기"                  speaks "써비스 받은 내용보기 입니다."; toast, portrait on back
//   "급여제공기록지 보기"                   speaks "급여제공기록지 보기 입니다."; toast, portrait on back
//   "치매전문교육 교육생 정보(결과) 조회"    speaks "치매전문교육 교육생 정보 결과 조회 보기 입니다.";
//                                          toast, portrait on back
//   any other title                        nothing
//
// The toast is "가로보기가 지원되는 화면입니다.", shown each time the screen appears. Landscape is
// allowed by the app delegate's orientation rule while this exact class is the main stack's top
// screen and the side menu's last entry is 103 or 113. The back button pops first, then turns the
// device to portrait.
#include "ui/QVTBaseWebViewController.h"

namespace hc {

class QVTCommonWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    struct TitleRule
    {
        QString spoken;     // empty: nothing
        bool turns = false; // toast on appearing and portrait on back
    };
    static TitleRule ruleForTitle(const QString& title);

    using QVTBaseWebViewController::QVTBaseWebViewController;

    void backButtonAction() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    TitleRule currentRule() const;
};

} // namespace hc
