/*
 * Works out the figures an agency's bridge page shows for one page key and one agency code. It
 * counts over the account book's recipients and takes each recipient's numbers from
 * RecipientViewContent, so that the agency's figures and its recipients' figures add up. The page
 * key picks which figures are filled in.
 */
#include "localservice/AgencyViewContent.h"

#include "platform/HiddenConfig.h"

namespace hc::localservice {

bool AgencyViewContent::hasAgencyView(const QString& key)
{
    // Uses the recipients' key set, so a page has an agency view exactly when it has a recipient
    // view.
    return RecipientViewContent::hasRecipientView(key);
}

PageValues AgencyViewContent::values(const QString& key, const QString& agencyCode, const QDate& today) const
{
    PageValues v;
    // A key with no view gives empty values, with no texts and no note.
    if (!hasAgencyView(key))
        return v;
    // An empty code never reaches the book. When no agency is found, the loop below stops at once
    // and every count stays 0.
    const Agency* agency = agencyCode.isEmpty() ? nullptr : m_book.agency(agencyCode);
    int contracts = 0;
    int services = 0;
    int installed = 0;
    for (const Recipient& r : m_book.recipients) {
        if (!agency)
            break;
        // Contract figures count only recipients whose contract agency is this one. The service
        // count below runs over every recipient, because an agency may serve someone else's
        // recipient.
        if (r.agency == agency->code) {
            ++contracts;
            installed += m_recipients.installedTags(r);
        }
        services += m_recipients.monthReceived(r, agency->code, today).count;
    }
    // The contract-status key gets the contract and service figures. Every other key that has a
    // view gets the tag figures.
    if (key == HiddenConfig::keyName(HiddenKey::ContractStatusLinkText)) {
        v.text.insert(QStringLiteral("contractRecipients"), QString::number(contracts));
        v.text.insert(QStringLiteral("monthServices"), QString::number(services));
        v.note =
            QStringLiteral("the agency's %1 recipients, %2 services this month").arg(contracts).arg(services);
    } else {
        // Applied tags are always "0", since none are tracked.
        v.text.insert(QStringLiteral("tagsApplied"), QStringLiteral("0"));
        v.text.insert(QStringLiteral("tagsInstalled"), QString::number(installed));
        v.note = QStringLiteral("the agency's %1 tags installed").arg(installed);
    }
    return v;
}

} // namespace hc::localservice
