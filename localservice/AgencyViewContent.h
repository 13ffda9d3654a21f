#pragma once
// What an agency's bridge pages show a login that asks for one of its own agencies (any other view
// than the recipient's): the agency's own figures, counted as its recipients' views count them
// (RecipientViewContent), so that the views of one agency add up.
//   contract and service status: {{contractRecipients}} the recipients whose contract agency it is,
//                    {{monthServices}} this month's services the agency gave, whoever's recipient
//                    they went to (the sum of what each recipient's page counts for the agency)
//   tag applications: {{tagsInstalled}} the beacons and NFC tags registered for the homes of its
//                    contract recipients, {{tagsApplied}} those applied for and not yet installed
//                    (the fixture holds none)
// Without an agency ("" none chosen) every figure is 0. Values go to PageCatalog::render as texts.
#include "localservice/RecipientViewContent.h"

namespace hc::localservice {

class AgencyViewContent
{
public:
    AgencyViewContent(const AccountBook& book, const HistoryBook& history, const VisitPlan& visits)
        : m_book(book), m_recipients(book, history, visits)
    {
    }

    // Whether a page shows figures made here (hidden value names).
    static bool hasAgencyView(const QString& key);

    PageValues values(const QString& key, const QString& agencyCode, const QDate& today) const;

private:
    const AccountBook& m_book;
    const RecipientViewContent m_recipients;
};

} // namespace hc::localservice
