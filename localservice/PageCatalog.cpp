/*
 * Maps page keys to request paths and renders HTML pages from configured page sets. The
 * constructor builds the key-to-path and path-to-key maps from the hidden configuration, two fixed
 * pages and the term-text pages. render() picks the page for a key from its own set, then the "*"
 * set, then a term-text page, and finally the built-in template. fill() replaces the {{name}},
 * {{html:name}} and {{path:name}} placeholders. notice() fills the built-in template directly, and
 * refused() gives the fixed access-refused page.
 */
#include "localservice/PageCatalog.h"

#include "localservice/FormBody.h"
#include "localservice/FormViewerPages.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <utility>

namespace hc::localservice {
namespace {

// The configured entries that the constructor turns into paths. When two give the same path, the
// earlier one keeps the path-to-key entry.
constexpr HiddenKey kPageKeys[] = {
    HiddenKey::NoticePagePath,           HiddenKey::TermsPagePath,          HiddenKey::TermsLinkText,
    HiddenKey::NoticeListPagePath,       HiddenKey::NoticeLinkPath,         HiddenKey::SchedulePagePath,
    HiddenKey::AgencyManagerPagePath,    HiddenKey::RecipientPagePath,      HiddenKey::ContractStatusLinkText,
    HiddenKey::TagApplicationLinkText,   HiddenKey::EvaluationDateLinkText, HiddenKey::PlanPagePath,
    HiddenKey::ReceivedServicesPagePath, HiddenKey::CareRecordPagePath,
};

// The fallback page; fill() supplies its title and message placeholders.
const char kBuiltInPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}}</title>
<style>body{font-family:sans-serif;margin:1.5em;line-height:1.5}h1{font-size:1.3em}</style></head>
<body>
<h1>{{title}}</h1>
<p>{{message}}</p>
</body>
</html>
)";

const char kInfoPagePath[] = "/vemona/page/info";
const char kPublicPagePath[] = "/public/agencySearch";

const char kRefusedPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>접근 제한</title></head>
<body>
<h1>접근 권한이 없습니다.</h1>
<p>로그인한 사용자에게 연결된 기관 또는 수급자의 화면만 볼 수 있습니다.</p>
</body>
</html>
)";

// Whether every item of a page's query choice ("?seq=2") is among the address's query items.
bool queryChoiceFits(const QString& choice, const QUrlQuery& query)
{
    // choice starts with "?", which mid(1) drops. For example, "?seq=2" fits "seq=2&x=1" but not
    // "seq=3". A choice with no items fits nothing, and a repeated name fits when any of its
    // values matches.
    const QList<std::pair<QString, QString>> items = QUrlQuery(choice.mid(1)).queryItems(QUrl::FullyDecoded);
    if (items.isEmpty())
        return false;
    for (const auto& [name, value] : items) {
        if (!query.allQueryItemValues(name, QUrl::FullyDecoded).contains(value))
            return false;
    }
    return true;
}

// The page of a set for a request: by its view, else by its data, else by its address's query,
// else the set's "".
const QByteArray* choosePage(const PageSet& set, const QString& view, const QString& data,
                             const QUrlQuery& query)
{
    // A view is looked up under "@" plus the view, for example "@recipient", and takes precedence
    // over the data.
    if (!view.isEmpty()) {
        const auto page = set.byData.constFind(u'@' + view);
        if (page != set.byData.constEnd())
            return &*page;
    }
    if (!data.isEmpty()) {
        const auto page = set.byData.constFind(data);
        if (page != set.byData.constEnd())
            return &*page;
    }
    // The first "?" key that fits, in the container's iteration order, wins.
    for (auto page = set.byData.constBegin(); page != set.byData.constEnd(); ++page) {
        if (page.key().startsWith(u'?') && queryChoiceFits(page.key(), query))
            return &*page;
    }
    // The "" page is the set's default. Answering nullptr lets render() try the next set.
    const auto any = set.byData.constFind(QString());
    return any != set.byData.constEnd() ? &*any : nullptr;
}

} // namespace

const QString PageCatalog::kInfoPageKey = QStringLiteral("infoPage");
const QString PageCatalog::kPublicPageKey = QStringLiteral("publicPage");
const QString PageCatalog::kRecipientView = QStringLiteral("recipient");
const QString PageCatalog::kAgreedView = QStringLiteral("agreed");

bool PageCatalog::isView(const QString& view)
{
    return view == kRecipientView || view == kAgreedView;
}

PageCatalog::PageCatalog(const QHash<QString, PageSet>& pages, const HiddenConfig& hidden) : m_pages(pages)
{
    // Each value is cut at "?", given a leading "/", and put under "/vemona". For example,
    // "notice/list?seq=1" becomes "/vemona/notice/list", and an empty value gives "/vemona/".
    for (const HiddenKey key : kPageKeys) {
        QString value = hidden.value(key);
        const qsizetype query = value.indexOf(u'?');
        if (query >= 0)
            value.truncate(query);
        if (!value.startsWith(u'/'))
            value.prepend(u'/');
        const QString path = QStringLiteral("/vemona") + value;
        const QString name = HiddenConfig::keyName(key);
        m_pathByKey.insert(name, path);
        // Several keys may share one path; the first one added keeps the path-to-key entry.
        if (!m_keyByPath.contains(path))
            m_keyByPath.insert(path, name);
    }
    // These two paths are used as they are, without the "/vemona" prefix. They are added after the
    // configured ones, so a configured key already on the same path keeps that path.
    for (const auto& [key, path] : {std::pair{kInfoPageKey, QString::fromLatin1(kInfoPagePath)},
                                    std::pair{kPublicPageKey, QString::fromLatin1(kPublicPagePath)}}) {
        m_pathByKey.insert(key, path);
        if (!m_keyByPath.contains(path))
            m_keyByPath.insert(path, key);
    }
    // The term-text pages are added last, so they never take over a path already mapped.
    for (const FixedPage& page : termTextPages()) {
        m_pathByKey.insert(page.key, page.path);
        if (!m_keyByPath.contains(page.path))
            m_keyByPath.insert(page.path, page.key);
    }
}

QString PageCatalog::keyForPath(const QString& path) const
{
    return m_keyByPath.value(path);
}

QString PageCatalog::pathForKey(const QString& key) const
{
    return m_pathByKey.value(key);
}

QString PageCatalog::title(const QString& key)
{
    // The table is built once, on first use. A key missing from it gets the generic default title.
    static const QHash<QString, QString> titles = [] {
        const std::pair<HiddenKey, const char*> named[] = {
            {HiddenKey::NoticePagePath, "알림"},
            {HiddenKey::TermsPagePath, "이용약관"},
            {HiddenKey::TermsLinkText, "약관 상세보기"},
            {HiddenKey::NoticeListPagePath, "공지사항"},
            {HiddenKey::NoticeLinkPath, "공지사항 상세보기"},
            {HiddenKey::SchedulePagePath, "서비스 계획보기"},
            {HiddenKey::AgencyManagerPagePath, "기관관리자"},
            {HiddenKey::RecipientPagePath, "최근 서비스 내용"},
            {HiddenKey::ContractStatusLinkText, "계약 및 서비스현황"},
            {HiddenKey::TagApplicationLinkText, "태그 신청현황"},
            {HiddenKey::EvaluationDateLinkText, "평가 예정일 조회"},
            {HiddenKey::PlanPagePath, "서비스 계획보기"},
            {HiddenKey::ReceivedServicesPagePath, "서비스 받은 내용보기"},
            {HiddenKey::CareRecordPagePath, "급여제공기록지 보기"},
        };
        QHash<QString, QString> out;
        for (const auto& [hiddenKey, text] : named)
            out.insert(HiddenConfig::keyName(hiddenKey), QString::fromUtf8(text));
        out.insert(kInfoPageKey, QStringLiteral("기관 안내"));
        out.insert(kPublicPageKey, QStringLiteral("장기요양기관 찾기"));
        return out;
    }();
    return titles.value(key, QStringLiteral("안내"));
}

QByteArray PageCatalog::render(const QString& key, const QString& workCode, const QString& data,
                               const QHash<QString, QString>& values,
                               const QHash<QString, QString>& htmlValues, const QString& query,
                               const QString& view) const
{
    const QUrlQuery items(query);
    QByteArray html;
    bool found = false;
    // The key's own set comes first and then "*". A set with no matching page and no "" page falls
    // through to the next.
    for (const QString& entry : {key, QStringLiteral("*")}) {
        const auto set = m_pages.constFind(entry);
        if (set == m_pages.constEnd())
            continue;
        if (const QByteArray* page = choosePage(*set, view, data, items)) {
            html = *page;
            found = true;
            break;
        }
    }
    // A term-text page is used only when no set had a page for the key.
    for (const FixedPage& page : termTextPages()) {
        if (!found && page.key == key) {
            html = page.html;
            found = true;
        }
    }
    return fill(found ? QString::fromUtf8(html) : QString::fromUtf8(kBuiltInPage), key, workCode, data,
                values, htmlValues);
}

QByteArray PageCatalog::fill(const QString& text, const QString& key, const QString& workCode,
                             const QString& data, const QHash<QString, QString>& values,
                             const QHash<QString, QString>& htmlValues) const
{
    // page, workCode and data always replace entries of the same name in values. title and message
    // are filled in only when values lacks them.
    QHash<QString, QString> all = values;
    all.insert(QStringLiteral("page"), key);
    all.insert(QStringLiteral("workCode"), workCode);
    all.insert(QStringLiteral("data"), data);
    if (!all.contains(QStringLiteral("title")))
        all.insert(QStringLiteral("title"), title(key));
    if (!all.contains(QStringLiteral("message")))
        all.insert(QStringLiteral("message"),
                   QStringLiteral("조회할 내용이 없습니다. 잠시 후 다시 이용해 주세요."));
    // Names are letters only. For example, "{{title}}" is a plain value, "{{html:body}}" is raw
    // HTML, and "{{path:infoPage}}" is the path mapped for a key.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(path:|html:)?([A-Za-z]+)\\}\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView kind = match.capturedView(1);
        const QString name = match.captured(2);
        QString replacement;
        // A path placeholder with an unknown key is replaced by the escaped empty string. An html
        // value is inserted unescaped and comes only from htmlValues.
        if (kind == u"path:")
            replacement = htmlEscape(pathForKey(name));
        else if (kind == u"html:" && htmlValues.contains(name))
            replacement = htmlValues.value(name);
        else if (kind.isEmpty() && all.contains(name))
            replacement = htmlEscape(all.value(name));
        else
            continue;
        // Copies the text between the previous match and this one, then the replacement.
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement;
        last = match.capturedEnd();
    }
    // The tail after the last replaced match, or the whole text when nothing was replaced.
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

QByteArray PageCatalog::notice(const QString& key, const QString& message) const
{
    // The built-in page with the given message and the key's title; workCode and data are left
    // empty.
    return fill(QString::fromUtf8(kBuiltInPage), key, QString(), QString(),
                {{QStringLiteral("message"), message}}, {});
}

QByteArray PageCatalog::refused() const
{
    // The refused page is fixed text, with no placeholders to fill.
    return QByteArray(kRefusedPage);
}

} // namespace hc::localservice
