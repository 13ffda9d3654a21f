#pragma once
// The web pages of the stand-in: one route for every page path and link text among the hidden
// values ("/vemona" + the value, without its query), each answered with the fixture's HTML.
//
// A page is chosen by the hidden value's name, the request's view, its data text (the notice
// code) and the query of its address (a notice link's "seq=2"): the fixture's page for the view
// ("@recipient", "@agreed": the variant that the accounts choose for the requesting login, see
// Accounts::pageAccess), else its page for that data, else its page for a query ("?seq=2": every
// item of it is one of the address's), else its page for "" (any request), else the "*" entry's
// page chosen the same way, else a plain built-in page. Placeholders in the HTML:
// {{page}} the hidden value's name, {{workCode}} and {{data}} of the request (HTML-escaped),
// {{path:NAME}} the route of the hidden value NAME (for links between pages), {{NAME}} for each of
// the values given to render() (HTML-escaped) and {{html:NAME}} for each of its HTML fragments
// (inserted as they are: their maker escapes the texts in them). Placeholders are replaced in one
// pass, so a replacement is never read again; unknown ones stay as they are. The built-in page
// names the page by its Korean title and shows nothing of the request.
//
// Besides the hidden values, the catalog routes the stand-in's own pages "infoPage"
// (/vemona/page/info), the target of the "title" links on the main pages, "publicPage"
// (/public/agencySearch, outside the service base), a public page read by GET, and the term texts
// of FormViewerPages.h (their built-in HTML when the fixture has no page for them).

#include "localservice/Fixture.h"
#include "platform/HiddenConfig.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace hc::localservice {

class PageCatalog
{
public:
    // Name of the stand-in's own page behind the main pages' "title" links.
    static const QString kInfoPageKey;
    // Name of the stand-in's public page (no app body, read by GET).
    static const QString kPublicPageKey;
    // The views a page may have besides itself (a fixture page named "@" + the view).
    static const QString kRecipientView; // an agency's page as one of its recipients sees it
    static const QString kAgreedView;    // the terms page of a user who has agreed
    static bool isView(const QString& view);

    PageCatalog(const QHash<QString, PageSet>& pages, const HiddenConfig& hidden);

    // The hidden value's name whose route path is (e.g. "noticePagePath"), or "".
    QString keyForPath(const QString& path) const;
    // The route of a hidden value's name ("/vemona/page/notice"), or "".
    QString pathForKey(const QString& key) const;
    // query: the request address's query, as sent (encoded, without "?"); view: "" or one of the
    // views above.
    QByteArray render(const QString& key, const QString& workCode, const QString& data,
                      const QHash<QString, QString>& values = {},
                      const QHash<QString, QString>& htmlValues = {}, const QString& query = QString(),
                      const QString& view = QString()) const;
    // The Korean title of a page, as its screen names it ("서비스 계획보기"), or "안내".
    static QString title(const QString& key);
    // The built-in page of a page, titled as it is, saying `message` (a page with nothing to show).
    QByteArray notice(const QString& key, const QString& message) const;
    // The page that answers a refused page request.
    QByteArray refused() const;

private:
    QByteArray fill(const QString& text, const QString& key, const QString& workCode, const QString& data,
                    const QHash<QString, QString>& values, const QHash<QString, QString>& htmlValues) const;

    QHash<QString, QString> m_keyByPath;
    QHash<QString, QString> m_pathByKey;
    QHash<QString, PageSet> m_pages;
};

} // namespace hc::localservice
