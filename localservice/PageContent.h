#pragma once
// What the stand-in's web pages show, made from the request's data text and the stand-in's books,
// as the service's own pages read: names, dates, services and care records in Korean, never the
// data text itself or the names of the hidden values.
//
//   recipient's plan ("88", D allowNumEnc^allowNum^num^yyyyMMdd^): the week from that day
//   recipient's received services ("89", D allowNumEnc^allowNum^num^): the last 14 days
//   recipient's care records ("90", same D): the last five provided services that have ended, with
//     what was done
//   recipient's page ("87"): the three latest provided services
//   recipient schedule ("77", D codeEnc^code^yyyyMMdd^): the agency's plans of that day
//   agency manager's page ("81"): the agency's services of today, the section of the selector
//   evaluation date ("83"): the agency's next evaluation, a working day (Monday to Friday, not a
//     public holiday) some weeks after today
//
// Times and short dates in the tables are kept on one line (white-space:nowrap), so that a narrow
// column never breaks "15:35-16:35" inside a number; so is each day of a period
// ("2024년 3월 5일 (화)": its weekday never wraps onto a line of its own).
//
// The three recipient pages show a recipient only when `access` (the accounts' answer for the
// recipient's page, see Accounts::pageAccess) names it; otherwise they are answered with the
// built-in page saying that there is nothing to show (`message`). Values go to PageCatalog::render: `text` as
// {{NAME}} (escaped there), `html` as
// {{html:NAME}} (built here, every text in it escaped).
#include "localservice/AccountBook.h"
#include "localservice/HistoryBook.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace hc::localservice {

struct PageValues
{
    QHash<QString, QString> text;
    QHash<QString, QString> html;
    QString note;    // for the request log: no names
    QString message; // not empty: the page has nothing to show and says this instead
};

class PageContent
{
public:
    PageContent(const AccountBook& book, const HistoryBook& history) : m_book(book), m_history(history) {}

    // The page names that get values here (hidden value names).
    static bool isRecipientRecordPage(const QString& key);

    // key: the page's name; data: the request's D; access: the values of the access check.
    PageValues values(const QString& key, const QString& data, const QHash<QString, QString>& access,
                      const QDate& today) const;

private:
    PageValues recipientRecords(const QString& key, const QString& data,
                                const QHash<QString, QString>& access, const QDate& today) const;
    PageValues schedule(const QString& data, const QDate& today) const;
    PageValues agencyMain(const QString& data, const QDate& today) const;
    QString workerName(const QString& loginId) const;

    const AccountBook& m_book;
    const HistoryBook& m_history;
};

} // namespace hc::localservice
