#include "localservice/PageCatalog.h"

#include "localservice/FormBody.h"
#include "localservice/FormViewerPages.h"

#include <QRegularExpression>

#include <utility>

namespace hc::localservice {
namespace {

constexpr HiddenKey kPageKeys[] = {
    HiddenKey::NoticePagePath,           HiddenKey::TermsPagePath,          HiddenKey::TermsLinkText,
    HiddenKey::NoticeListPagePath,       HiddenKey::NoticeLinkPath,         HiddenKey::SchedulePagePath,
    HiddenKey::AgencyManagerPagePath,    HiddenKey::RecipientPagePath,      HiddenKey::ContractStatusLinkText,
    HiddenKey::TagApplicationLinkText,   HiddenKey::EvaluationDateLinkText, HiddenKey::PlanPagePath,
    HiddenKey::ReceivedServicesPagePath, HiddenKey::CareRecordPagePath,
};

const char kBuiltInPage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{page}}</title></head>
<body>
<h1>{{page}}</h1>
<p>업무구분: {{workCode}}</p>
<p>데이터: {{data}}</p>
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

} // namespace

const QString PageCatalog::kInfoPageKey = QStringLiteral("infoPage");
const QString PageCatalog::kPublicPageKey = QStringLiteral("publicPage");

PageCatalog::PageCatalog(const QHash<QString, PageSet>& pages, const HiddenConfig& hidden) : m_pages(pages)
{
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
        if (!m_keyByPath.contains(path))
            m_keyByPath.insert(path, name);
    }
    for (const auto& [key, path] : {std::pair{kInfoPageKey, QString::fromLatin1(kInfoPagePath)},
                                    std::pair{kPublicPageKey, QString::fromLatin1(kPublicPagePath)}}) {
        m_pathByKey.insert(key, path);
        if (!m_keyByPath.contains(path))
            m_keyByPath.insert(path, key);
    }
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

QByteArray PageCatalog::render(const QString& key, const QString& workCode, const QString& data,
                               const QHash<QString, QString>& values) const
{
    QByteArray html;
    bool found = false;
    for (const QString& entry : {key, QStringLiteral("*")}) {
        const auto set = m_pages.constFind(entry);
        if (set == m_pages.constEnd())
            continue;
        for (const QString& choice : {data, QString()}) {
            const auto page = set->byData.constFind(choice);
            if (page != set->byData.constEnd()) {
                html = *page;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    for (const FixedPage& page : termTextPages()) {
        if (!found && page.key == key) {
            html = page.html;
            found = true;
        }
    }
    const QString text = found ? QString::fromUtf8(html) : QString::fromUtf8(kBuiltInPage);

    QHash<QString, QString> all = values;
    all.insert(QStringLiteral("page"), key);
    all.insert(QStringLiteral("workCode"), workCode);
    all.insert(QStringLiteral("data"), data);
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(path:)?([A-Za-z]+)\\}\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool isPath = match.capturedLength(1) > 0;
        const QString name = match.captured(2);
        if (!isPath && !all.contains(name))
            continue;
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += htmlEscape(isPath ? pathForKey(name) : all.value(name));
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

QByteArray PageCatalog::refused() const
{
    return QByteArray(kRefusedPage);
}

} // namespace hc::localservice
