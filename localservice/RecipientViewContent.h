#pragma once
// What an agency's pages show a login that asks for them in its recipient role (the recipient view,
// Accounts::pageAccess): that login's own recipients of the agency and nothing of the agency's
// other recipients or its figures.
//   contract and service status: per recipient, the agency of the contract, the services that
//                    agency gives the recipient, and this month's services received from it
//                    (count and minutes)
//   tag applications: per recipient, the beacons and NFC tags registered for the home
// Values go to PageCatalog::render as {{html:recipients}} (built here, every text escaped); a view
// without recipients says so in the same place.
#include "localservice/AccountBook.h"
#include "localservice/HistoryBook.h"
#include "localservice/PageContent.h"
#include "localservice/VisitBook.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace hc::localservice {

class RecipientViewContent
{
public:
    RecipientViewContent(const AccountBook& book, const HistoryBook& history, const VisitPlan& visits)
        : m_book(book), m_history(history), m_visits(visits)
    {
    }

    // Whether a page has a recipient view made here (hidden value names).
    static bool hasRecipientView(const QString& key);

    // key: the page's name; recipients: the allowNums the view shows; agencyCode: the page's
    // agency ("" none chosen: each recipient's contract agency).
    PageValues values(const QString& key, const QStringList& recipients, const QString& agencyCode,
                      const QDate& today) const;

    // This month's services (to `today`) a recipient received from an agency, as its contract
    // page counts them.
    struct Received
    {
        int count = 0;
        int minutes = 0;
    };
    Received monthReceived(const Recipient& recipient, const QString& agencyCode, const QDate& today) const;
    // The beacons and NFC tags registered for a recipient's home, as its tag page lists them.
    int installedTags(const Recipient& recipient) const;

private:
    QString contract(const Recipient& recipient, const QString& agencyCode, const QDate& today) const;
    QString tags(const Recipient& recipient) const;

    const AccountBook& m_book;
    const HistoryBook& m_history;
    const VisitPlan& m_visits;
};

} // namespace hc::localservice
