/*
 * Answers the viewer paths with blank form pages and builds the fixed term pages. formViewerAnswer
 * reads the form code from the query and checks it against the path it arrived on. It then finds
 * the form in viewerForms and passes it to formPage, which takes the form's layout from formLayout
 * and renders each part through formPartHtml and formRow into kFormPage. Every refusal goes
 * through missing, so a caller gets either a 200 with a page key and the form HTML, or a 404 with
 * a fixed page and a reason in outcome. The form list and the term pages are function statics
 * built on first use and shared by every later call.
 */
#include "localservice/FormViewerPages.h"

#include "localservice/FormBody.h"

#include <QUrlQuery>

namespace hc::localservice {
namespace {

// isFormViewerPath accepts anything under this prefix, but formViewerAnswer serves only the two
// exact paths below, so any other path under the prefix gets the missing page.
const QString kViewerPrefix = QStringLiteral("/ClipReport4/");
const QString kKeyViewPath = QStringLiteral("/ClipReport4/crtRptKeyView.do");
const QString kPdfViewPath = QStringLiteral("/ClipReport4/pdfView.do");
// The only form the key view serves, and the one form the PDF view refuses, so each form opens
// through exactly one of the two paths.
const QString kKeyViewForm = QStringLiteral("RE0001");

// Placeholders: %1 is the title (used for both the title tag and the heading), %2 the part tables,
// %3 the statement, %4 the signer and %5 the addressee. formPage fills them in a single
// multi-argument arg call, so a '%' inside an inserted text is not substituted again.
const char kFormPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>body{font-family:sans-serif;margin:1em;line-height:1.5;word-break:keep-all}h1{font-size:1.3em;text-align:center}
table{border-collapse:collapse;width:100%;font-size:.9em;margin-bottom:.8em}
th,td{border:1px solid #888;padding:.35em .3em;text-align:left}th{background:#f2f2f2;width:35%;font-weight:normal}
th.part{background:#e4e4e4;font-weight:bold;text-align:center}td.blank{height:1.4em}
p.date,p.sign,p.to{text-align:right}p.to{font-weight:bold}</style></head>
<body>
<h1>%1</h1>
%2<p>%3</p>
<p class="date">&emsp;&emsp;&emsp;&emsp;년&emsp;&emsp;월&emsp;&emsp;일</p>
<p class="sign">%4&emsp;&emsp;&emsp;&emsp;(서명 또는 인)</p>
<p class="to">%5</p>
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

// %1 is the title, used twice, and %2 the body text; termTextPages fills both.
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

// One part of a blank form: a heading and its fields, each a label and what is printed in its
// blank ("" for an empty one; ideographic spaces keep the room to write in); or, with columns, a
// table of that many empty rows.
struct FormPart
{
    const char* heading;
    QList<QPair<const char*, const char*>> fields;
    // A non-empty columns list switches formPartHtml to the grid layout, which ignores fields.
    QList<const char*> columns = {};
    // The number of empty grid rows; only read when columns is non-empty.
    int rows = 0;
};

// What a form shows below its title: its parts, the sentence above the date, who signs it and to
// whom it goes.
struct FormLayout
{
    QList<FormPart> parts;
    // Has no default, so every layout must spell out its statement; a layout that gives only parts
    // and a statement takes the default signer and addressee below.
    const char* statement;
    const char* signer = "신청인";
    const char* addressee = "국민건강보험공단 이사장 귀하";
};

// Shared parts reused by several layouts below; each layout copies them by value.
const FormPart kRecipientPart{
    "수급자", {{"성명", ""}, {"생년월일", ""}, {"장기요양인정번호", ""}, {"주소", ""}, {"전화번호", ""}}};
const FormPart kApplicantPart{
    "신청인", {{"성명", ""}, {"수급자와의 관계", "□ 본인 □ 가족 □ 기타 (　　　)"}, {"전화번호", ""}}};
const FormPart kAgencyPart{"장기요양기관",
                           {{"기관명", ""}, {"장기요양기관기호", ""}, {"대표자", ""}, {"전화번호", ""}}};

// RJ0001 and RJ0002 differ only in the text printed in the residence blank; signer and addressee
// keep their defaults.
FormLayout distanceLayout(const char* area)
{
    return {{kRecipientPart,
             kAgencyPart,
             {"적용 내용",
              {{"급여 종류", "□ 방문요양 □ 방문목욕 □ 방문간호"},
               {"수급자 거주지", area},
               {"기관에서 거주지까지의 거리", "km"},
               {"적용 희망 기간", "부터　　　까지"}}}},
            "위와 같이 원거리 교통비 적용을 신청합니다."};
}

// The blank body of each form, by form code.
FormLayout formLayout(const QString& code)
{
    // A chain of exact code comparisons; each of the seventeen codes in viewerForms has its own
    // branch here.
    if (code == QLatin1String("RE0001"))
        return {{{"신청인", {{"성명", ""}, {"생년월일", ""}, {"휴대전화번호", ""}, {"주소", ""}}},
                 {"교육 내용",
                  {{"교육과정명", ""},
                   {"교육기관", ""},
                   {"교육기간", "부터　　　까지"},
                   {"납부한 교육비", "원"}}},
                 {"환불 요청",
                  {{"환불 요청 금액", "원"},
                   {"환불 사유", "□ 수강 취소 □ 교육 미개설 □ 기타 (　　　)"},
                   {"환불받을 계좌", "은행명:　　　예금주:　　　계좌번호:"}}}},
                "위와 같이 교육비의 환불을 신청합니다.",
                "신청인",
                "교육기관의 장 귀하"};
    if (code == QLatin1String("UB0001"))
        return {{kRecipientPart,
                 kApplicantPart,
                 {"신청 내용", {{"예외 적용 사유", ""}, {"급여 제공 희망일", ""}, {"첨부 서류", ""}}}},
                "위와 같이 장기요양급여 제공시기의 예외 적용을 신청합니다."};
    if (code == QLatin1String("UE0001"))
        return {{kRecipientPart,
                 {"요청인", {{"성명", ""}, {"수급자와의 관계", "□ 본인 □ 가족"}, {"전화번호", ""}}},
                 {"확인 요청 사항", {{"확인 목적", ""}, {"제출처", ""}}}},
                "위와 같이 장기요양 수급자격의 확인을 요청합니다.",
                "요청인"};
    if (code == QLatin1String("UE0002"))
        return {{kAgencyPart,
                 {"수급자", {{"성명", ""}, {"생년월일", ""}, {"장기요양인정번호", ""}}},
                 {"확인 요청 사항", {{"확인 목적", ""}, {"급여 제공 예정일", ""}}}},
                "위와 같이 장기요양 수급자격의 확인을 요청합니다.",
                "요청기관 대표자"};
    if (code == QLatin1String("IA0001"))
        return {{{"수급자", {{"성명", ""}, {"생년월일", ""}, {"장기요양인정번호", ""}, {"장기요양등급", ""}}},
                 {"복지용구",
                  {{"품목명", ""},
                   {"제품코드", ""},
                   {"급여 구분", "□ 구입 □ 대여"},
                   {"급여 기간", "부터　　　까지"}}},
                 {"사업소", {{"사업소명", ""}, {"장기요양기관기호", ""}, {"전화번호", ""}}}},
                "위 수급자에게 위와 같이 복지용구 급여를 제공하였음을 확인합니다.",
                "수급자 또는 보호자"};
    if (code == QLatin1String("IA0002"))
        return {{kRecipientPart,
                 kApplicantPart,
                 {"추가 급여 내용",
                  {{"품목명", ""},
                   {"추가 급여가 필요한 사유", ""},
                   {"첨부 서류", "□ 의사소견서 □ 기타 (　　　)"}}}},
                "위와 같이 복지용구 추가 급여를 신청합니다."};
    if (code == QLatin1String("UG0001"))
        return {{kRecipientPart,
                 kApplicantPart,
                 {"감경 신청 내용",
                  {{"감경 구분", "□ 의료급여 수급권자 □ 소득·재산 기준 □ 천재지변 등"},
                   {"감경 사유", ""},
                   {"첨부 서류", ""}}}},
                "위와 같이 본인일부부담금의 감경을 신청합니다."};
    if (code == QLatin1String("RJ0001"))
        return distanceLayout("도서지역 (섬 이름:　　　)");
    if (code == QLatin1String("RJ0002"))
        return distanceLayout("육지지역 (읍·면:　　　)");
    if (code == QLatin1String("UB0002"))
        return {{kRecipientPart,
                 kApplicantPart,
                 {"포기 내용",
                  {{"현재 장기요양등급", ""}, {"인정 유효기간", "부터　　　까지"}, {"포기 사유", ""}}}},
                "위와 같이 장기요양등급의 포기를 신청합니다."};
    if (code == QLatin1String("UB0003"))
        return {
            {kRecipientPart, kApplicantPart, {"취소 내용", {{"등급 포기 신청일", ""}, {"취소 사유", ""}}}},
            "위와 같이 장기요양등급 포기의 취소를 신청합니다."};
    if (code == QLatin1String("UB0004"))
        return {{kRecipientPart,
                 {"인정 내용",
                  {{"장기요양등급", ""},
                   {"인정 유효기간", "부터　　　까지"},
                   {"급여 종류 및 내용", ""},
                   {"이용 시 유의사항", ""}}}},
                "위 사람은 장기요양급여를 받을 수 있는 사람으로 인정되었음을 증명합니다.",
                "발급기관의 장",
                "수급자 귀하"};
    if (code == QLatin1String("UB0005"))
        return {{kRecipientPart, kApplicantPart, {"취소 내용", {{"인정신청일", ""}, {"취소 사유", ""}}}},
                "위와 같이 장기요양 인정신청의 취소를 신청합니다."};
    if (code == QLatin1String("UB0006"))
        return {
            {{"신청인",
              {{"성명", ""},
               {"생년월일", ""},
               {"주소", ""},
               {"전화번호", ""},
               {"의료보장 구분", "□ 건강보험 □ 의료급여"}}},
             {"대리인", {{"성명", ""}, {"신청인과의 관계", ""}, {"생년월일", ""}, {"전화번호", ""}}},
             {"신청 내용",
              {{"신청 구분", "□ 신규 □ 갱신 □ 등급변경"}, {"신청 사유", ""}, {"첨부 서류", "□ 의사소견서"}}}},
            "위와 같이 장기요양인정을 신청합니다."};
    if (code == QLatin1String("RJ0003"))
        return {{kRecipientPart,
                 {"주야간보호기관", {{"기관명", ""}, {"장기요양기관기호", ""}, {"전화번호", ""}}},
                 {"이동서비스",
                  {{"이용 요일", "□ 월 □ 화 □ 수 □ 목 □ 금 □ 토"},
                   {"기관에서 거주지까지의 거리", "km"},
                   {"적용 희망 기간", "부터　　　까지"}}}},
                "위와 같이 주야간보호기관의 이동서비스 적용을 신청합니다."};
    // The second part is a grid: a heading across four columns, one header row and four empty
    // rows. The third part's field has an empty label, so it prints as one full-width blank row.
    if (code == QLatin1String("BA0001"))
        return {{{"수급자",
                  {{"성명", ""},
                   {"생년월일", ""},
                   {"장기요양인정번호", ""},
                   {"장기요양등급", ""},
                   {"인정 유효기간", "부터　　　까지"},
                   {"월 한도액", "원"}}},
                 {"이용 계획", {}, {"급여 종류", "횟수", "1회 이용 시간", "월 비용"}, 4},
                 {"이용 시 유의사항", {{"", ""}}}},
                "위와 같이 표준장기요양이용계획서를 드립니다.",
                "발급기관의 장",
                "수급자 귀하"};
    if (code == QLatin1String("BA0002"))
        return {{kAgencyPart,
                 {"수급자", {{"성명", ""}, {"생년월일", ""}, {"장기요양인정번호", ""}}},
                 {"요청 내용", {{"요청 사유", ""}, {"제공 방법", "□ 우편 □ 팩스 □ 방문"}}},
                 {"수급자 동의", {{"동의자 성명", ""}, {"수급자와의 관계", "□ 본인 □ 가족"}}}},
                "위와 같이 표준장기요양이용계획서의 제공을 요청합니다.",
                "요청기관 대표자"};
    // Any other code gets no parts and an empty statement, so formPage would still render a page
    // with only the title, date and signature lines.
    return {{}, ""};
}

// What a blank prints: check boxes ("□ 본인 □ 가족 □ 기타 (　　　)") each kept on one line with
// its label, so a narrow column breaks only between two of them; any other text as it is.
QString blankHtml(const QString& text)
{
    // Text without a leading box is escaped as a whole. For example, "□ 본인 □ 가족" splits on the box
    // into "본인" and "가족"; each is trimmed and wrapped in its own no-wrap span, and the spans are
    // joined by a blank.
    if (!text.startsWith(u'□'))
        return htmlEscape(text);
    QStringList boxes;
    for (const QString& label : text.split(u'□', Qt::SkipEmptyParts))
        boxes << QStringLiteral("<span style=\"white-space:nowrap\">□ ") + htmlEscape(label.trimmed()) +
                     QStringLiteral("</span>");
    return boxes.join(u' ');
}

// An empty value gets class "blank", whose CSS height keeps room to write in an otherwise empty
// cell.
QString formRow(const char* label, const char* value)
{
    const QString text = QString::fromUtf8(value);
    return QStringLiteral("<tr><th>") + htmlEscape(QString::fromUtf8(label)) + QStringLiteral("</th><td") +
           (text.isEmpty() ? QStringLiteral(" class=\"blank\">") : QStringLiteral(">")) + blankHtml(text) +
           QStringLiteral("</td></tr>\n");
}

QString formPartHtml(const FormPart& part)
{
    const QString heading = htmlEscape(QString::fromUtf8(part.heading));
    QString html = QStringLiteral("<table>\n");
    if (part.columns.isEmpty()) {
        html += QStringLiteral("<tr><th class=\"part\" colspan=\"2\">") + heading +
                QStringLiteral("</th></tr>\n");
        for (const auto& field : part.fields) {
            // An empty label gives a blank row across both columns instead of a label/value row.
            if (*field.first)
                html += formRow(field.first, field.second);
            else
                html += QStringLiteral("<tr><td class=\"blank\" colspan=\"2\"></td></tr>\n");
        }
    } else {
        // The heading spans as many columns as the grid has, then a row of escaped column names
        // follows, then rows with one empty cell per column.
        html += QStringLiteral("<tr><th class=\"part\" colspan=\"%1\">").arg(part.columns.size()) + heading +
                QStringLiteral("</th></tr>\n<tr>");
        for (const char* column : part.columns)
            html += QStringLiteral("<th>") + htmlEscape(QString::fromUtf8(column)) + QStringLiteral("</th>");
        html += QStringLiteral("</tr>\n");
        for (int i = 0; i < part.rows; ++i)
            html += QStringLiteral("<tr>") +
                    QStringLiteral("<td class=\"blank\"></td>").repeated(part.columns.size()) +
                    QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

// Only the title comes from the ViewerForm; the parts, statement, signer and addressee all come
// from the layout for its code.
QByteArray formPage(const ViewerForm& form)
{
    const FormLayout layout = formLayout(form.code);
    QString parts;
    for (const FormPart& part : layout.parts)
        parts += formPartHtml(part);
    return QString::fromUtf8(kFormPage)
        .arg(htmlEscape(form.title), parts, htmlEscape(QString::fromUtf8(layout.statement)),
             htmlEscape(QString::fromUtf8(layout.signer)), htmlEscape(QString::fromUtf8(layout.addressee)))
        .toUtf8();
}

// Every refusal in formViewerAnswer ends here: status 404, a fixed page and a reason in outcome.
// pageKey stays default-constructed.
FormViewerAnswer missing(const QString& why)
{
    FormViewerAnswer answer;
    answer.status = 404;
    answer.html = QByteArray(kMissingPage);
    answer.outcome = QStringLiteral("no such form: %1").arg(why);
    return answer;
}

// Returns a pointer into the function-static list of viewerForms, which lives until the program
// ends, so the pointer stays valid; nullptr for an unknown or empty code.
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
    // Built once on the first call; later calls return the same list.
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
    // Values are fully decoded; a missing key reads as an empty string, and a repeated key gives
    // its first value.
    const QUrlQuery items(query);
    const auto value = [&items](const char* key) {
        return items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    QString code;
    QString requester;
    QString pageKey;
    // The key view takes the code from docFormCd and needs a non-empty dmndNo. For example,
    // docFormCd=RE0001&dmndNo=1 is served with page key "formKeyView", while the same query with
    // an empty dmndNo, or docFormCd=UB0004, gets a 404.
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
    // Reached only with a code the path accepted; codes not in viewerForms, including an empty
    // one, end with a 404.
    const ViewerForm* form = findForm(code);
    if (!form)
        return missing(QStringLiteral("\"%1\"").arg(code));

    FormViewerAnswer answer;
    answer.status = 200;
    answer.pageKey = pageKey;
    answer.html = formPage(*form);
    answer.outcome = QStringLiteral("form %1 served").arg(form->code);
    return answer;
}

const QList<FixedPage>& termTextPages()
{
    // Built once on the first call by an immediately invoked lambda, then shared by every later
    // call.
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
            // n counts from 1 and is zero-padded to two digits, so the first term gets the key
            // "termsText01" and the path ending in "vezarud_view01.jsp", the third "termsText03".
            const QString number = QStringLiteral("%1").arg(n++, 2, 10, QLatin1Char('0'));
            // The FixedPage members are filled in order: page key, request path, then the HTML of
            // kTermPage with the term's title and text.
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
