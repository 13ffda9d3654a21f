#include "localservice/FormViewerPages.h"

#include "localservice/FormBody.h"

#include <QUrlQuery>

namespace hc::localservice {
namespace {

const QString kViewerPrefix = QStringLiteral("/ClipReport4/");
const QString kKeyViewPath = QStringLiteral("/ClipReport4/crtRptKeyView.do");
const QString kPdfViewPath = QStringLiteral("/ClipReport4/pdfView.do");
const QString kKeyViewForm = QStringLiteral("RE0001");

const char kFormPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title></head>
<body>
<h1>%1</h1>
<p>서식번호: <span id="formCode">%2</span></p>
%3<p>서식의 빈칸을 채운 뒤 제출하거나 인쇄하여 가까운 지사에 내세요.</p>
</body>
</html>
)";

const char kMissingPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>서식 없음</title></head>
<body>
<h1>요청한 서식을 찾을 수 없습니다.</h1>
</body>
</html>
)";

const char kTermPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title></head>
<body>
<h1>%1</h1>
<p>%2</p>
</body>
</html>
)";

FormViewerAnswer missing(const QString& why)
{
    FormViewerAnswer answer;
    answer.status = 404;
    answer.html = QByteArray(kMissingPage);
    answer.outcome = QStringLiteral("no such form: %1").arg(why);
    return answer;
}

const ViewerForm* findForm(const QString& code)
{
    for (const ViewerForm& form : viewerForms()) {
        if (form.code == code)
            return &form;
    }
    return nullptr;
}

} // namespace

bool isFormViewerPath(const QString& path)
{
    return path.startsWith(kViewerPrefix);
}

const QList<ViewerForm>& viewerForms()
{
    static const QList<ViewerForm> forms = {
        {QStringLiteral("RE0001"), QStringLiteral("교육환불신청서")},
        {QStringLiteral("UB0001"), QStringLiteral("장기요양 제공시기 예외 적용 신청서")},
        {QStringLiteral("UE0001"), QStringLiteral("로미안 수급자격 확인요청서(수급자용, 수급자가족용)")},
        {QStringLiteral("UE0002"), QStringLiteral("로미안 수급자격 확인요청서(장기기관용)")},
        {QStringLiteral("IA0001"), QStringLiteral("복지용구 급여확인서")},
        {QStringLiteral("IA0002"), QStringLiteral("복지용구 추가 급여 신청서")},
        {QStringLiteral("UG0001"), QStringLiteral("본인일부부담금 감경신청서")},
        {QStringLiteral("RJ0001"), QStringLiteral("원거리 교통비 적용신청서(도서지역)")},
        {QStringLiteral("RJ0002"), QStringLiteral("원거리 교통비 적용신청서(육지지역)")},
        {QStringLiteral("UB0002"), QStringLiteral("장기요양 등급 포기 신청서")},
        {QStringLiteral("UB0003"), QStringLiteral("장기요양 등급 포기에 대한 취소 신청서")},
        {QStringLiteral("UB0004"), QStringLiteral("장기요양 인정서")},
        {QStringLiteral("UB0005"), QStringLiteral("장기요양 인정신청 취소신청서")},
        {QStringLiteral("UB0006"), QStringLiteral("장기요양 인정신청서")},
        {QStringLiteral("RJ0003"), QStringLiteral("주야간보호기관 이동서비스 적용신청서")},
        {QStringLiteral("BA0001"), QStringLiteral("표준장기요양이용계획서")},
        {QStringLiteral("BA0002"), QStringLiteral("표준장기요양이용계획서 제공요청서")},
    };
    return forms;
}

FormViewerAnswer formViewerAnswer(const QString& path, const QString& query)
{
    const QUrlQuery items(query);
    const auto value = [&items](const char* key) {
        return items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    QString code;
    QString requester;
    QString pageKey;
    if (path == kKeyViewPath) {
        pageKey = QStringLiteral("formKeyView");
        code = value("docFormCd");
        requester = value("dmndNo");
        if (code != kKeyViewForm)
            return missing(QStringLiteral("key view of \"%1\"").arg(code));
        if (requester.isEmpty())
            return missing(QStringLiteral("key view without a requester"));
    } else if (path == kPdfViewPath) {
        pageKey = QStringLiteral("formPdfView");
        code = value("file");
        if (code == kKeyViewForm)
            return missing(QStringLiteral("\"%1\" opens in the key view").arg(code));
    } else {
        return missing(QStringLiteral("unknown viewer path"));
    }
    const ViewerForm* form = findForm(code);
    if (!form)
        return missing(QStringLiteral("\"%1\"").arg(code));

    FormViewerAnswer answer;
    answer.status = 200;
    answer.pageKey = pageKey;
    const QString requesterLine =
        requester.isEmpty()
            ? QString()
            : QStringLiteral("<p>요청번호: <span id=\"dmndNo\">%1</span></p>\n").arg(htmlEscape(requester));
    answer.html = QString::fromUtf8(kFormPage)
                      .arg(htmlEscape(form->title), htmlEscape(form->code), requesterLine)
                      .toUtf8();
    answer.outcome = QStringLiteral("form %1 served").arg(form->code);
    return answer;
}

const QList<FixedPage>& termTextPages()
{
    static const QList<FixedPage> pages = [] {
        const struct
        {
            const char* title;
            const char* text;
        } terms[] = {
            {"서비스 이용약관", "이 약관은 방문 서비스 앱의 이용 조건과 절차를 정합니다."},
            {"개인정보 수집 및 이용 동의",
             "서비스 제공을 위해 휴대폰 번호와 생년월일을 수집하여 이용합니다."},
            {"개인정보 제3자 제공 동의", "서비스 기록은 소속 기관과 공단에 제공됩니다."},
        };
        QList<FixedPage> out;
        int n = 1;
        for (const auto& term : terms) {
            const QString number = QStringLiteral("%1").arg(n++, 2, 10, QLatin1Char('0'));
            out << FixedPage{QStringLiteral("termsText") + number,
                             QStringLiteral("/vemona/hyWeb/vezarud_view%1.jsp").arg(number),
                             QString::fromUtf8(kTermPage)
                                 .arg(QString::fromUtf8(term.title), QString::fromUtf8(term.text))
                                 .toUtf8()};
        }
        return out;
    }();
    return pages;
}

} // namespace hc::localservice
