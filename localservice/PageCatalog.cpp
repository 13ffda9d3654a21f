#include "localservice/PageCatalog.h"

#include "localservice/FormBody.h"

#include <QRegularExpression>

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

} // namespace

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
}

QString PageCatalog::keyForPath(const QString& path) const
{
    return m_keyByPath.value(path);
}

QString PageCatalog::pathForKey(const QString& key) const
{
    return m_pathByKey.value(key);
}

QByteArray PageCatalog::render(const QString& key, const QString& workCode, const QString& data) const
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
    QString text = found ? QString::fromUtf8(html) : QString::fromUtf8(kBuiltInPage);

    static const QRegularExpression pathPlaceholder(QStringLiteral("\\{\\{path:([A-Za-z]+)\\}\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = pathPlaceholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += htmlEscape(pathForKey(match.captured(1)));
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    out.replace(QLatin1String("{{page}}"), htmlEscape(key));
    out.replace(QLatin1String("{{workCode}}"), htmlEscape(workCode));
    out.replace(QLatin1String("{{data}}"), htmlEscape(data));
    return out.toUtf8();
}

} // namespace hc::localservice
