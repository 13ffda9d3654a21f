/*
 * Builds the user-type chooser that appears in a dimmed view, and runs the agency and recipient
 * picks that can follow a choice. placeRows builds a new view on each call, with one row per
 * permitted slot and separator lines between rows, and records each row's fractional frame. show()
 * speaks the guide and puts that view on the screen. Row clicks and the cancel button report back
 * through the rowChosen and cancelled signals. pickAgency and pickRecipient fetch a list with work
 * code 81 or 86, store it in the shared user info, and then offerPick either stores a lone row
 * directly or asks through a two-button popup.
 */
#include "ui/QVTUserTypeChooser.h"

#include "model/QVTAppInfo.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/AccessibilityService.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "ui/AppDelegateInterface.h"
#include "ui/DimmedView.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QPushButton>
#include <QtMath>

namespace hc {

namespace {
// Indexed by slot in the same order as kRowTitles. The role name forms the object names that
// rowView, rowTitleLabel and rowButton look up.
const QStringList kRoleNames = {QStringLiteral("Helper"), QStringLiteral("Receiver"),
                                QStringLiteral("AgencyManager"), QStringLiteral("ServiceManager"),
                                QStringLiteral("Student")};
const QStringList kRowTitles = {QStringLiteral("요양보호사"), QStringLiteral("수급자 (보호자)"),
                                QStringLiteral("기관관리자"), QStringLiteral("서비스관리자"),
                                QStringLiteral("교육생")};

// Returns the reply's value under key as text, or nothing when replyValue finds no value. A
// present value that is not text becomes whatever QVariant::toString makes of it.
std::optional<QString> userTypeReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    const std::optional<QVariant> value = replyValue(dictionary, key);
    if (!value)
        return std::nullopt;
    return value->toString();
}

// Grows a fractional frame outward: x and y are floored, width and height are ceiled. For example,
// (0, 60.5, 300, 0.5) becomes (0, 60, 300, 1), so a half-pixel separator still gets a visible
// pixel.
QRect pixelRect(const QRectF& frame)
{
    return QRect(qFloor(frame.x()), qFloor(frame.y()), qCeil(frame.width()), qCeil(frame.height()));
}

void speakUserTypeGuide(const QString& text)
{
    // Without an app delegate, the guide is silently skipped.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}
// How a pick of agencies or recipients lists its rows and stores the chosen one.
template <class Row> struct PickKind
{
    // The guide spoken when the choice list appears; it is not spoken when fewer than two rows are
    // stored directly.
    QString spoken;
    QString popupTitle;
    QString popupMessage;
    // code identifies a row both in the popup's selection and in the final match; title is the
    // text the row shows.
    QString (*code)(const Row&);
    QString (*title)(const Row&);
    // store receives nothing for an empty list, the row itself for a list of one, or the matched
    // row after a confirmed choice.
    void (*store)(QVTUserInfo& user, const std::optional<Row>& row);
};

// The rows of a pick (see the header): fewer than 2 stored at once, else offered in a choice list
// on screen.
template <class Row>
void offerPick(QVTBaseViewController* screen, const QList<Row>& rows, const PickKind<Row>& kind,
               int previousUserType, const QVTUserTypeChooser::Done& chosen)
{
    // The user info is taken here only for the direct case. The popup's block looks it up again
    // because it runs later.
    QVTUserInfo& user = QVTBaseViewController::appInfo().userInfo();
    // Zero rows clear the selection (store gets nullopt), and one row is selected without asking;
    // in both cases chosen runs at once.
    if (rows.size() < 2) {
        kind.store(user, rows.isEmpty() ? std::nullopt : std::optional(rows.first()));
        if (chosen)
            chosen();
        return;
    }
    speakUserTypeGuide(kind.spoken);
    QList<QVariantMap> list;
    for (const Row& row : rows)
        list.append({{QStringLiteral("code"), kind.code(row)}, {QStringLiteral("title"), kind.title(row)}});
    // The content view gets one entry per row, with its code and title. The current choice is read
    // back later through popupContentSelectDic().
    QWidget* content = screen->makeSelectContentView(list);
    // The guard lets the block detect that the screen was destroyed while the popup was open, and
    // do nothing in that case.
    QPointer<QVTBaseViewController> guard(screen);
    screen
        ->showAlertWithTitle(kind.popupTitle, kind.popupMessage,
                             {QStringLiteral("취소"), QStringLiteral("확인")}, content)
        ->open([guard, rows, kind, previousUserType, chosen](int index) {
            if (!guard)
                return;
            QVTUserInfo& info = QVTBaseViewController::appInfo().userInfo();
            // Any press other than the confirm button restores the user type that was selected
            // before the pick, and chosen is not called.
            if (index != 1) {
                info.setSelectUserType(previousUserType);
                return;
            }
            const QString code = guard->popupContentSelectDic().value(QStringLiteral("code")).toString();
            // Every row whose code equals the selection is stored, so with duplicate codes the
            // last match wins. If no row matches, nothing is stored, but chosen still runs.
            for (const Row& row : rows) {
                if (kind.code(row) == code)
                    kind.store(info, row);
            }
            if (chosen)
                chosen();
        });
}
} // namespace

// Parented to the screen, so the chooser is deleted along with it.
QVTUserTypeChooser::QVTUserTypeChooser(QVTBaseViewController* screen, const QString& namePrefix)
    : QObject(screen), m_screen(screen), m_prefix(namePrefix)
{
}

// An out-of-range slot gives an empty title. A test permission adds " T", so slot 0 gives "요양보호사
// T".
QString QVTUserTypeChooser::rowTitle(int slot, bool test)
{
    if (slot < 0 || slot >= kRowTitles.size())
        return QString();
    return test ? kRowTitles.at(slot) + QStringLiteral(" T") : kRowTitles.at(slot);
}

QString QVTUserTypeChooser::roleName(int slot)
{
    return slot >= 0 && slot < kRoleNames.size() ? kRoleNames.at(slot) : QString();
}

bool QVTUserTypeChooser::placeRows(const QVTUserInfo& user, const std::function<void(int slot)>& rowPlaced)
{
    // Requires exactly 10 permission entries. Otherwise nothing is built and false is returned,
    // and any earlier view is left untouched.
    if (user.permission().size() != 10)
        return false;
    // A previous view that is on screen has a parent and is kept; only an unshown one is deleted
    // before m_view is replaced.
    if (m_view && !m_view->parentWidget())
        delete m_view.data(); // an earlier chooser that was never shown
    m_rowFrames.clear();

    auto* chooser = new ui::View;
    m_view = chooser;
    chooser->setObjectName(m_prefix + QStringLiteral("selectUserTypeView"));
    chooser->setBackgroundColor(Qt::white);
    chooser->setCornerRadius(4);
    auto* content = new ui::View(chooser);
    m_content = content;
    content->setObjectName(m_prefix + QStringLiteral("selectUserTypeContentView"));

    auto* heading = new QLabel(QStringLiteral("사용자 선택"), content);
    heading->setObjectName(m_prefix + QStringLiteral("selectUserTypeTitle"));
    heading->setGeometry(0, 0, kWidth, kRowTop - 5);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(ui::boldSystemFont(20));
    heading->setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));
    auto* cancel = new QPushButton(QStringLiteral("취소"), content);
    m_cancel = cancel;
    cancel->setObjectName(m_prefix + QStringLiteral("chooseUserTypeCancelButton"));
    cancel->setGeometry(kWidth - 60, 12, 50, 36);
    cancel->setFont(ui::systemFont(15));
    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelled(); });

    // y starts below the heading and advances by each separator and each row. It stays fractional,
    // so rounding is applied per widget and does not build up.
    qreal y = kRowTop;
    int separators = 0;
    for (int slot = 0; slot < QVTUserInfo::kSlotCount; ++slot) {
        if (!user.isPermissionAllowed(slot))
            continue;
        // A separator goes before every row except the first, so n rows get n - 1 separators,
        // numbered from 0.
        if (!m_rowFrames.isEmpty()) {
            auto* line = new ui::View(content);
            line->setObjectName(m_prefix + QStringLiteral("userTypeSeparator_%1").arg(separators++));
            line->setBackgroundColor(QColor(210, 210, 210));
            const QRectF lineFrame(0, y, kWidth, kSeparatorHeight);
            line->setProperty("hcFrame", lineFrame);
            line->setGeometry(pixelRect(lineFrame));
            y += kSeparatorHeight;
        }
        const int userType = QVTUserInfo::userTypeForSlot(slot);
        const QString role = roleName(slot);
        const QRectF frame(0, y, kWidth, kRowHeight);
        auto* row = new ui::View(content);
        row->setObjectName(m_prefix + QStringLiteral("userTypeView_") + role);
        row->setProperty("hcFrame", frame);
        // The widget's top is rounded up, while its hcFrame property keeps the exact y.
        row->setGeometry(QRect(0, qCeil(frame.y()), kWidth, kRowHeight));
        auto* title = new QLabel(rowTitle(slot, user.isTestPermissionAllowed(slot)), row);
        title->setObjectName(m_prefix + QStringLiteral("userTypeView_%1_title").arg(role));
        title->setGeometry(20, 0, kWidth - 40, kRowHeight);
        title->setFont(ui::systemFont(18));
        title->setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));
        auto* button = new QPushButton(row);
        button->setObjectName(m_prefix + QStringLiteral("userTypeButton_") + role);
        button->setGeometry(0, 0, kWidth, kRowHeight);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        // The tag holds the user type for the slot, which is also the value rowChosen emits.
        ui::setTag(button, userType);
        ui::Services::accessibility().setLabel(button, title->text());
        connect(button, &QPushButton::clicked, this, [this, userType] { Q_EMIT rowChosen(userType); });
        m_rowFrames.append(frame);
        // QRectF::bottom() is y + height, so the next separator starts exactly where this row
        // ends.
        y = frame.bottom();
        if (rowPlaced)
            rowPlaced(slot);
        // rowPlaced may act on the row and cause the chooser to be dropped. The loop then stops
        // and returns true without sizing the view.
        if (!m_view)
            return true; // the chooser went away while the row was acted on
    }
    // With no permitted slot, the height is kEmptyHeight. Otherwise it is the last row's bottom
    // plus kBottomMargin, rounded up when applied to the widgets.
    m_height = m_rowFrames.isEmpty() ? qreal(kEmptyHeight) : m_rowFrames.last().bottom() + kBottomMargin;
    chooser->resize(kWidth, qCeil(m_height));
    content->setGeometry(0, 0, kWidth, qCeil(m_height));
    return true;
}

void QVTUserTypeChooser::show()
{
    // The guide is spoken even when there is no screen or view to show.
    speakUserTypeGuide(kChooseUserText);
    if (!m_screen || !m_view)
        return;
    m_screen->showInDimmedView(m_view);
    ui::Services::accessibility().announceScreenChanged(m_view);
}

ui::View* QVTUserTypeChooser::rowView(int slot) const
{
    // The name is rebuilt from the prefix and the slot's role, so the lookup finds only rows that
    // placeRows built; for any other slot it returns null.
    return m_view ? m_view->findChild<ui::View*>(m_prefix + QStringLiteral("userTypeView_") + roleName(slot))
                  : nullptr;
}

QLabel* QVTUserTypeChooser::rowTitleLabel(int slot) const
{
    return m_view ? m_view->findChild<QLabel*>(m_prefix +
                                               QStringLiteral("userTypeView_%1_title").arg(roleName(slot)))
                  : nullptr;
}

QPushButton* QVTUserTypeChooser::rowButton(int slot) const
{
    return m_view ? m_view->findChild<QPushButton*>(m_prefix + QStringLiteral("userTypeButton_") +
                                                    roleName(slot))
                  : nullptr;
}

void QVTUserTypeChooser::closeDimmedViewAtOnce(QWidget* window)
{
    if (!window)
        return;
    // Closes without animation: every direct child is removed, the tint is cleared and the dimmed
    // view is hidden, but it stays in the window.
    auto* dimmed = qobject_cast<ui::View*>(ui::viewWithTag(window, DimmedView::kTag));
    if (!dimmed)
        return;
    for (QWidget* child : dimmed->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ui::removeFromSuperview(child);
    dimmed->setBackgroundColor(Qt::transparent);
    dimmed->hide();
}

// --- picks ---------------------------------------------------------------------------------------

void QVTUserTypeChooser::fetch(const QString& workCode, std::function<void(const QString& data)> dataFound,
                               Done failed)
{
    // Without a screen no request can be sent, so failed runs at once.
    if (!m_screen) {
        if (failed)
            failed();
        return;
    }
    // The chooser and its screen are both checked again when the reply arrives. If either is gone,
    // the reply is dropped and neither callback runs.
    QPointer<QVTUserTypeChooser> self(this);
    m_screen->sendRequest(
        workCode, std::nullopt, std::nullopt,
        [self, dataFound, failed](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                                  const std::optional<QString>& error) {
            if (!self || !self->m_screen)
                return;
            QVTBaseViewController* screen = self->m_screen;
            // The screen's general reply handling runs on every reply before it is examined here.
            screen->responseAPI(code, dictionary, error);
            if (dictionary) {
                const QString headerText =
                    userTypeReplyText(*dictionary, QStringLiteral("H")).value_or(QString());
                const QString data = userTypeReplyText(*dictionary, QStringLiteral("D")).value_or(QString());
                ::QVTResponse_Header header;
                // Success needs a non-empty header that parses, response code "00" and non-empty
                // data; anything else falls through to failed. An error text is shown only when no
                // dictionary arrived.
                if (!headerText.isEmpty() && header.initWithString(headerText) &&
                    header.responseCode() == QLatin1String("00") && !data.isEmpty()) {
                    dataFound(data);
                    return;
                }
            } else if (error) {
                screen->showReplyError(*error);
            }
            if (failed)
                failed();
        });
}

void QVTUserTypeChooser::fetchAgencies(std::function<void(const QList<QVTAgency>&)> found, Done failed)
{
    fetch(
        QStringLiteral("81"),
        [found](const QString& data) {
            // The parsed list is stored in the user info before the caller receives it.
            const QList<QVTAgency> agencies = QVTAgency_List::initWithString(data);
            QVTBaseViewController::appInfo().userInfo().setAgencyList(agencies);
            found(agencies);
        },
        std::move(failed));
}

void QVTUserTypeChooser::fetchRecipients(std::function<void(const QList<QVTReciver>&)> found, Done failed)
{
    fetch(
        QStringLiteral("86"),
        [found](const QString& data) {
            const QList<QVTReciver> recipients = QVTReciver_List::initWithString(data);
            QVTBaseViewController::appInfo().userInfo().setReciverList(recipients);
            found(recipients);
        },
        std::move(failed));
}

void QVTUserTypeChooser::pickAgency(int previousUserType, Done chosen)
{
    // Static, so it is built once; the agency's code identifies a row and its name is shown.
    static const PickKind<QVTAgency> kind{
        kChooseAgencyText,
        kAgencyPopupTitle,
        kAgencyPopupMessage,
        [](const QVTAgency& agency) { return agency.code(); },
        [](const QVTAgency& agency) { return agency.name(); },
        [](QVTUserInfo& user, const std::optional<QVTAgency>& agency) { user.setSelectAgencyInfo(agency); }};
    QPointer<QVTUserTypeChooser> self(this);
    fetchAgencies(
        [self, previousUserType, chosen](const QList<QVTAgency>& agencies) {
            if (self && self->m_screen)
                offerPick(self->m_screen.data(), agencies, kind, previousUserType, chosen);
        },
        {});
}

void QVTUserTypeChooser::pickRecipient(int previousUserType, Done chosen)
{
    static const PickKind<QVTReciver> kind{
        kChooseRecipientText,
        kRecipientPopupTitle,
        QString(),
        [](const QVTReciver& recipient) { return recipient.allowNum(); },
        [](const QVTReciver& recipient) {
            // A recipient is shown as the name followed by the first four characters of the
            // birthday, such as "(1945년)". allowNum identifies the row.
            return QStringLiteral("%1 (%2년)").arg(recipient.name(), recipient.birthday().left(4));
        },
        [](QVTUserInfo& user, const std::optional<QVTReciver>& recipient) {
            user.setSelectReciverInfo(recipient);
        }};
    QPointer<QVTUserTypeChooser> self(this);
    fetchRecipients(
        [self, previousUserType, chosen](const QList<QVTReciver>& recipients) {
            if (self && self->m_screen)
                offerPick(self->m_screen.data(), recipients, kind, previousUserType, chosen);
        },
        {});
}

} // namespace hc
