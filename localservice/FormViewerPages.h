#pragma once
// Pages of the stand-in beside those of the hidden values:
//
// - the report viewer of the electronic forms, outside /vemona (POST without a body, or GET):
//   "/ClipReport4/crtRptKeyView.do?dmndNo=<login ID>&docFormCd=RE0001" (the key view, with the
//   requester's number) and "/ClipReport4/pdfView.do?file=<form code>" for the sixteen other forms.
//   Each answers the blank form as the service prints it: its title, its parts as tables of
//   labelled blanks (the recipient, the applicant or the agency, and what the form asks; each
//   check box "□" kept on one line with its label), the
//   closing sentence, the date and signature lines and the addressee. Neither the form code nor
//   the requester's number is shown. An unknown form code, a key view without a requester or any
//   other viewer path answers 404 with a short page.
// - the texts of the three required terms, "/vemona/hyWeb/vezarud_view01.jsp" to "...03.jsp", served
//   as pages (names "termsText01" to "termsText03") like the others: the web body is read and
//   logged, the fixture may give a page of its own, else the built-in text below.
#include <QByteArray>
#include <QList>
#include <QString>

namespace hc::localservice {

// The viewer's path prefix, "/ClipReport4/".
bool isFormViewerPath(const QString& path);

struct FormViewerAnswer
{
    int status = 404;
    QByteArray html;
    QString pageKey; // "formKeyView", "formPdfView", or "" for an unknown path
    QString outcome; // for the request log (names the form, never the requester's number)
};
// The answer for a viewer path and the request's raw (encoded) query.
FormViewerAnswer formViewerAnswer(const QString& path, const QString& query);

// The form code and title of every form the viewer knows, the key-view form first.
struct ViewerForm
{
    QString code;
    QString title;
};
const QList<ViewerForm>& viewerForms();

// A page of the stand-in's own with a fixed route.
struct FixedPage
{
    QString key;  // page name, as in the request log and the fixture's pages
    QString path; // its route
    QByteArray html;
};
// The three term texts.
const QList<FixedPage>& termTextPages();

} // namespace hc::localservice
