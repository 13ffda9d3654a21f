/*
 * Builds and drives the service history screen over a QVTServiceHistoryList. viewDidLoad lays out
 * the title bar, the range text, three date buttons, the list view and the no-result label, then
 * asks for the first page. Every change of day goes through refreshHistoryList, which lets the
 * list check the range before rows are reset and a first page is requested. requestHistoryList
 * sends the list's next-page request and feeds the reply back into pageReceived. reloadData
 * rebuilds every row widget from the list after each change; the manager subclass only adds its
 * agency code to the requests.
 */
#include "report/QVTServiceHistoryViewController.h"

#include "account/AccountForm.h"
#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>

namespace hc {

namespace {

const QStringList kServiceHistoryOk{QStringLiteral("확인")};

// Returns the value of the first entry with the key, or an empty text when there is none. A
// missing "H" is then treated like no reply at all.
QString historyReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    for (const auto& [name, value] : dictionary) {
        if (name == key)
            return value.toString();
    }
    return QString();
}

QLabel* label(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

} // namespace

// The public constructor always builds a non-manager list; only the manager subclass passes true.
QVTServiceHistoryViewController::QVTServiceHistoryViewController(int historyType, const QVTClock& clock,
                                                                 QObject* parent)
    : QVTServiceHistoryViewController(historyType, false, clock, parent)
{
}

QVTServiceHistoryViewController::QVTServiceHistoryViewController(int historyType, bool manager,
                                                                 const QVTClock& clock, QObject* parent)
    : QVTBaseViewController(parent), m_list(historyType, manager, clock)
{
}

void QVTServiceHistoryViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    root->resize(ui::mainScreenBounds().size());
    // The title bar with the back button.
    const AccountForm::TitleBar bar = AccountForm::makeTitleBar(root, m_list.title(), 60);
    setLbTitle(bar.title);
    // Back leaves through the base screen's action; nothing of the list needs undoing.
    connect(bar.back, &QPushButton::clicked, this, [this] { backButtonAction(); });
    m_lbInfo = label(root, QStringLiteral("lbInfo"), {20, 48, 335, 20});
    m_lbInfo->setText(m_list.rangeText());
    m_btnDatePre = new QPushButton(QStringLiteral("<"), root);
    m_btnDatePre->setObjectName(QStringLiteral("btnDatePre"));
    m_btnDatePre->setGeometry(20, 72, 44, 36);
    m_btnDateSearch = new QPushButton(root);
    m_btnDateSearch->setObjectName(QStringLiteral("btnDateSearch"));
    m_btnDateSearch->setGeometry(70, 72, 235, 36);
    // The date label fills the search button as its child and shows the list's dotted day.
    m_lbSearchDate = label(m_btnDateSearch, QStringLiteral("lbSearchDate"), {0, 0, 235, 36});
    m_lbSearchDate->setAlignment(Qt::AlignCenter);
    m_btnDateNext = new QPushButton(QStringLiteral(">"), root);
    m_btnDateNext->setObjectName(QStringLiteral("btnDateNext"));
    m_btnDateNext->setGeometry(311, 72, 44, 36);
    connect(m_btnDatePre, &QPushButton::clicked, this,
            &QVTServiceHistoryViewController::dateChangePreButtonAction);
    connect(m_btnDateNext, &QPushButton::clicked, this,
            &QVTServiceHistoryViewController::dateChangeNextButtonAction);
    connect(m_btnDateSearch, &QPushButton::clicked, this,
            &QVTServiceHistoryViewController::dateChangeButtonAction);

    m_historyTableView = new QListView(root);
    m_historyTableView->setObjectName(QStringLiteral("historyTableView"));
    m_historyTableView->setGeometry(0, 116, 375, 520);
    m_historyTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controller owns the model; reloadData empties and refills it after every change.
    m_model = new QStandardItemModel(this);
    m_historyTableView->setModel(m_model);
    m_lbNoResult = label(root, QStringLiteral("lbNoResult"), {20, 300, 335, 30});
    m_lbNoResult->setAlignment(Qt::AlignCenter);
    m_lbNoResult->setText(QStringLiteral("조회 결과가 없습니다."));

    m_lbSearchDate->setText(m_list.searchDate());
    m_lbNoResult->hide();
    // Today lies inside both allowed ranges, so the first page is asked for without going through
    // showDay.
    requestHistoryList();
}

void QVTServiceHistoryViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // Speaks the type's sentence on every appearance, not just the first one.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(m_list.spokenText());
}

void QVTServiceHistoryViewController::refreshHistoryList(const QString& dottedDate)
{
    QString message;
    // A refused day changes nothing: the list keeps its day and rows, and only the alert shows.
    if (!m_list.showDay(dottedDate, &message)) {
        showAlertWithTitle(kAlertTitle, message, kServiceHistoryOk)->open();
        return;
    }
    if (m_lbSearchDate)
        m_lbSearchDate->setText(m_list.searchDate());
    // Rebuilding before the request makes the old day's rows vanish at once; requestHistoryList
    // rebuilds again once the more rows are taken out.
    reloadData();
    requestHistoryList();
}

void QVTServiceHistoryViewController::requestHistoryList()
{
    // nextPageRequest advances the counter and removes the more rows before anything is shown, so
    // the button disappears while its page loads.
    const report::QVTServiceHistoryRequest request = m_list.nextPageRequest(agencyCode());
    // The buttons exist only after viewDidLoad; before that their labels are skipped.
    if (m_btnDatePre) {
        m_btnDatePre->setAccessibleName(m_list.previousButtonLabel());
        m_btnDateNext->setAccessibleName(m_list.nextButtonLabel());
        m_btnDateSearch->setAccessibleName(m_list.searchButtonLabel());
    }
    reloadData();
    qCInfo(lcReport) << "history page" << m_list.nCurrentPageNo() << "work code" << request.workCode;
    // The QPointer makes a reply arriving after the screen is gone do nothing.
    QPointer<QVTServiceHistoryViewController> self(this);
    httpClient().sendASyncWithCode(
        request.workCode, request.data, std::nullopt, this,
        [self](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
               const std::optional<QString>& error) {
            if (!self)
                return;
            self->responseAPI(code, dictionary, error);
            // Without a dictionary the transport failed. A non-empty error is shown, and the page
            // is reported as unanswered, which restores the counter and the more rows.
            if (!dictionary) {
                if (error && !error->isEmpty())
                    self->showReplyError(*error);
                self->m_list.pageReceived(std::nullopt, QString());
            } else {
                const QString headerText = historyReplyText(*dictionary, QStringLiteral("H"));
                // A reply without a header counts like no reply at all.
                if (headerText.isEmpty()) {
                    self->m_list.pageReceived(std::nullopt, QString());
                } else {
                    QVTResponse_Header header;
                    header.initWithString(headerText);
                    // The header's code and the "D" text go to the list, which decides whether the
                    // page is kept or undone.
                    self->m_list.pageReceived(header.responseCode(),
                                              historyReplyText(*dictionary, QStringLiteral("D")));
                }
            }
            // Rows are rebuilt after every reply, failed or not, so a restored more button shows
            // again.
            self->reloadData();
        });
}

void QVTServiceHistoryViewController::dateChangePreButtonAction()
{
    // Moves that would leave the calendar do nothing. Moves outside the allowed range reach
    // refreshHistoryList and are refused there with an alert.
    if (const auto day = m_list.shownDayMovedBy(-1))
        refreshHistoryList(*day);
}

void QVTServiceHistoryViewController::dateChangeNextButtonAction()
{
    if (const auto day = m_list.shownDayMovedBy(1))
        refreshHistoryList(*day);
}

void QVTServiceHistoryViewController::dateChangeButtonAction()
{
    const auto shown = QVTExtensions::dateFromStringContainsDot(m_list.searchDate());
    // The picker opens on the shown day, or on today if that text does not parse, and is bounded
    // by the range as of today.
    openDatePickerWithDate(shown ? shown->date() : m_list.today(), m_list.earliestDay(), m_list.latestDay(),
                           this);
}

void QVTServiceHistoryViewController::dismissedDatePicker(QCalendarWidget*, const QDate& date)
{
    // The picked day becomes a dotted text and goes through the same range check as the buttons.
    refreshHistoryList(QVTExtensions::stringFromDateContainsDot(date.startOfDay()));
}

void QVTServiceHistoryViewController::reloadData()
{
    // Before viewDidLoad there is no model, so nothing is built.
    if (!m_model)
        return;
    m_model->clear();
    const int count = int(m_list.historyArray().size());
    for (int row = 0; row < count; ++row) {
        auto* item = new QStandardItem;
        item->setEditable(false);
        // Each row gets a fresh cell widget, sized to cellWidth and to the type's row height: 252
        // for the plan, 296 for provided services.
        item->setSizeHint(QSize(cellWidth(), m_list.rowHeight()));
        m_model->appendRow(item);
        m_historyTableView->setIndexWidget(m_model->index(row, 0), makeCell(row));
    }
    // The no-result label shows exactly when the list holds no rows, including while a day's first
    // page is still loading.
    m_lbNoResult->setVisible(count == 0);
}

int QVTServiceHistoryViewController::cellWidth() const
{
    const int inside = m_historyTableView->width() - 2 * m_historyTableView->frameWidth();
    return inside - m_historyTableView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                             m_historyTableView->verticalScrollBar());
}

QWidget* QVTServiceHistoryViewController::makeCell(int row)
{
    const report::QVTServiceHistoryCell c = m_list.cell(row);
    const int width = cellWidth();
    auto* cell = new QWidget;
    // The more button is connected queued, so the request, which rebuilds every row including this
    // one, runs after the click has been handled.
    if (c.more) {
        cell->setObjectName(QStringLiteral("moreTableViewCell"));
        auto* more = new QPushButton(QStringLiteral("더보기"), cell);
        more->setObjectName(QStringLiteral("btnMore"));
        more->setGeometry(20, 10, width - 40, 44);
        connect(more, &QPushButton::clicked, this, &QVTServiceHistoryViewController::requestHistoryList,
                Qt::QueuedConnection);
        return cell;
    }
    // Plan cells sit in a coloured, bordered box with an 8-high strip on top; provided-service
    // cells put their labels straight on the cell.
    const bool plan = historyType() == report::QVTHistoryType_Schedule;
    cell->setObjectName(plan ? QStringLiteral("serviceHistoryTableViewCell")
                             : QStringLiteral("serviceOfferHistoryTableViewCell"));
    QWidget* total = cell;
    if (plan) {
        auto* totalView = new ui::View(cell);
        totalView->setObjectName(QStringLiteral("totalView"));
        totalView->setGeometry(10, 6, width - 20, 240);
        totalView->setBackgroundColor(c.totalColor);
        totalView->setBorderColor(c.borderColor);
        auto* topView = new ui::View(totalView);
        topView->setObjectName(QStringLiteral("topView"));
        topView->setGeometry(0, 0, width - 20, 8);
        topView->setBackgroundColor(c.topColor);
        total = totalView;
    }
    int y = 14;
    // Labels stack from y 14 in steps of 36: the sixth starts at 194, inside the plan's 240-high
    // box, and a seventh, for provided services only, at 230, inside the 296-high row.
    auto add = [&](const QString& name, const QString& text, const QString& hint = QString()) {
        QLabel* l = label(total, name, {12, y, width - 45, 30});
        l->setText(text);
        // A hint is set as the accessible description only when the cell has one.
        if (!hint.isEmpty())
            l->setAccessibleDescription(hint);
        y += 36;
    };
    add(QStringLiteral("receiver_name"), c.receiver_name);
    add(QStringLiteral("receiver_number"), c.receiver_number);
    add(QStringLiteral("timeInfoStart"), c.timeInfoStart, c.startHint);
    add(QStringLiteral("timeInfoEnd"), c.timeInfoEnd, c.endHint);
    add(QStringLiteral("serviceType"), c.serviceType);
    add(QStringLiteral("agencyInfo"), c.agencyInfo);
    if (!plan)
        add(QStringLiteral("offerTime"), c.offerTime);
    return cell;
}

QVTManagerServiceHistoryViewController::QVTManagerServiceHistoryViewController(const QVTClock& clock,
                                                                               QObject* parent)
    : QVTServiceHistoryViewController(report::QVTHistoryType_Offer, true, clock, parent)
{
}

// Read again for every request, so a change of the selected agency applies from the next page on.
QString QVTManagerServiceHistoryViewController::agencyCode() const
{
    // No agency chosen (the agency list came back empty): an empty field.
    const auto agency = appInfo().userInfo().selectAgencyInfo();
    return agency ? agency->code() : QString();
}

} // namespace hc
