/*
 * Builds the HTML of a login's recipient view of an agency page. values walks the requested
 * allowNums and looks each one up in the account book. For each, it wraps a heading and either the
 * contract block or the tag block in a section. The contract block combines the agency from the
 * account book, the visit plan's service lists and this month's history rows. The tag block lists
 * the visit plan's beacons and NFC tags. Every text passes through htmlEscape before it joins the
 * markup.
 */
#include "localservice/RecipientViewContent.h"

#include "localservice/FormBody.h"
#include "platform/HiddenConfig.h"

#include <algorithm>

namespace hc::localservice {

namespace {

// Page keys are compared with the HiddenConfig key names, so the recognised pages follow
// HiddenConfig::keyName.
QString viewKey(HiddenKey key)
{
    return HiddenConfig::keyName(key);
}

QString recipientHeading(const Recipient& r)
{
    // Shows the name and the first four characters of the birthday, e.g. "19450312" gives
    // "(1945년)".
    return QStringLiteral("<h2>") + htmlEscape(QStringLiteral("%1 (%2년)").arg(r.name, r.birthday.left(4))) +
           QStringLiteral("</h2>\n");
}

QString paragraph(const QString& text)
{
    return QStringLiteral("<p>") + htmlEscape(text) + QStringLiteral("</p>\n");
}

} // namespace

bool RecipientViewContent::hasRecipientView(const QString& key)
{
    return key == viewKey(HiddenKey::ContractStatusLinkText) ||
           key == viewKey(HiddenKey::TagApplicationLinkText);
}

PageValues RecipientViewContent::values(const QString& key, const QStringList& recipients,
                                        const QString& agencyCode, const QDate& today) const
{
    PageValues v;
    // Any other key gets empty values: no html entry and no note.
    if (!hasRecipientView(key))
        return v;
    const bool contracts = key == viewKey(HiddenKey::ContractStatusLinkText);
    QString html;
    int shown = 0;
    for (const QString& allowNum : recipients) {
        const Recipient* r = m_book.recipient(allowNum);
        // allowNums the account book does not know are skipped and not counted, so a list of only
        // unknown numbers gets the notice.
        if (!r)
            continue;
        ++shown;
        html += QStringLiteral("<section class=\"recipient\">\n") + recipientHeading(*r) +
                (contracts ? contract(*r, agencyCode, today) : tags(*r)) + QStringLiteral("</section>\n");
    }
    // With no recipient shown, one notice worded for the page kind replaces the sections.
    if (shown == 0)
        html = QStringLiteral("<p class=\"notice\">") +
               htmlEscape(contracts ? QStringLiteral("이 기관과 계약한 수급자가 없습니다.")
                                    : QStringLiteral("이 기관에 신청한 태그가 없습니다.")) +
               QStringLiteral("</p>\n");
    v.html.insert(QStringLiteral("recipients"), html);
    v.note = QStringLiteral("the recipient view of %1 recipients").arg(shown);
    return v;
}

QString RecipientViewContent::contract(const Recipient& recipient, const QString& agencyCode,
                                       const QDate& today) const
{
    // With no agency chosen, the recipient's own contract agency is used, so the check below fails
    // only when that agency is missing from the book. A chosen agency that is not the recipient's
    // contract agency gets the no-contract paragraph.
    const QString code = agencyCode.isEmpty() ? recipient.agency : agencyCode;
    const Agency* agency = m_book.agency(code);
    if (!agency || recipient.agency != code)
        return paragraph(QStringLiteral("계약한 기관이 없습니다."));
    QStringList services;
    // Each services entry for this recipient adds its kinds, so several entries can repeat a
    // service name.
    for (const VisitPlan::RecipientServices& s : m_visits.services) {
        if (s.allowNum != recipient.allowNum)
            continue;
        // Each kind holds the agency codes that give it; the kind is listed when the page's agency
        // is among them.
        const std::pair<const QStringList*, const char*> kinds[] = {
            {&s.care, "방문요양"}, {&s.bath, "방문목욕"}, {&s.nurse, "방문간호"}};
        for (const auto& [agencies, name] : kinds) {
            if (agencies->contains(code))
                services << QString::fromUtf8(name);
        }
    }
    const Received received = monthReceived(recipient, code, today);
    return paragraph(QStringLiteral("계약 기관: %1").arg(agency->name)) +
           paragraph(
               QStringLiteral("이용 급여: %1")
                   .arg(services.isEmpty() ? QStringLiteral("없음") : services.join(QStringLiteral(", ")))) +
           paragraph(QStringLiteral("이번 달 받은 서비스: %1건, 모두 %2분")
                         .arg(received.count)
                         .arg(received.minutes));
}

RecipientViewContent::Received RecipientViewContent::monthReceived(const Recipient& recipient,
                                                                   const QString& agencyCode,
                                                                   const QDate& today) const
{
    Received received;
    // Counts from the 1st of today's month through today, e.g. on the 17th, days 1 to 17.
    const QDate monthStart(today.year(), today.month(), 1);
    for (const HistoryRow& row : m_history.recipientOffers(recipient, monthStart, today)) {
        if (row.agencyCode != agencyCode)
            continue;
        ++received.count;
        // Minutes come from the row's fifth field; a missing or non-numeric field adds 0 through
        // toInt.
        received.minutes += row.fields.value(4).trimmed().toInt();
    }
    return received;
}

int RecipientViewContent::installedTags(const Recipient& recipient) const
{
    const auto beacons =
        std::count_if(m_visits.beacons.cbegin(), m_visits.beacons.cend(),
                      [&](const VisitPlan::Beacon& b) { return b.allowNum == recipient.allowNum; });
    const auto tags =
        std::count_if(m_visits.tags.cbegin(), m_visits.tags.cend(),
                      [&](const VisitPlan::Tag& t) { return t.allowNum == recipient.allowNum; });
    // The sum matches the rows that tags() lists for the same recipient.
    return int(beacons + tags);
}

QString RecipientViewContent::tags(const Recipient& recipient) const
{
    QString rows;
    const auto row = [](const QString& kind, const QString& id, const QString& state) {
        return QStringLiteral("<tr><td>") + htmlEscape(kind) + QStringLiteral("</td><td>") + htmlEscape(id) +
               QStringLiteral("</td><td>") + htmlEscape(state) + QStringLiteral("</td></tr>\n");
    };
    for (const VisitPlan::Beacon& b : m_visits.beacons) {
        if (b.allowNum == recipient.allowNum)
            rows += row(QStringLiteral("비콘"), b.id,
                        b.mark.isEmpty() ? QStringLiteral("설치 완료")
                                         : QStringLiteral("설치 완료 (%1)").arg(b.mark));
    }
    for (const VisitPlan::Tag& t : m_visits.tags) {
        if (t.allowNum == recipient.allowNum)
            rows += row(QStringLiteral("NFC 태그"), t.uid, QStringLiteral("설치 완료"));
    }
    // A recipient with no beacons or tags gets one paragraph in place of an empty table.
    if (rows.isEmpty())
        return paragraph(QStringLiteral("신청한 태그가 없습니다."));
    return QStringLiteral("<table>\n<tr><th>구분</th><th>번호</th><th>상태</th></tr>\n") + rows +
           QStringLiteral("</table>\n");
}

} // namespace hc::localservice
