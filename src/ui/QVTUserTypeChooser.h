#pragma once
// The role chooser and the agency and recipient picks, shared by the login screen and the main
// screen.
//
// Chooser (placeRows, show): a new chooser view, 285 wide, with the title "사용자 선택" and a
// cancel button ("취소") above y = 65. For each permission slot 0 to 4 that the user record
// allows, in this order, a row is added: "요양보호사", "수급자 (보호자)", "기관관리자",
// "서비스관리자", "교육생", with " T" appended when the slot's test permission is set. Rows are
// kRowHeight high and stacked from y = 65; before every row but the first a separator line
// 0.5 point high, grey RGB (210, 210, 210), spans the chooser and the row starts 0.5 point lower.
// The chooser is as high as the bottom of its last row plus 30, or 95 without a row. Frames are
// kept in points (rowFrame(), chooserHeight()); the widgets are placed on whole pixels.
// Pressing a row emits rowChosen(user type of the row); the cancel button emits cancelled(). The
// screen closes the chooser itself (the two screens close it differently).
//
// Object names, with the screen's prefix P ("login_" on the login screen, "" on the main screen):
// P"selectUserTypeView", P"selectUserTypeContentView", P"userTypeView_<Role>" (the row),
// P"userTypeView_<Role>_title" (its label), P"userTypeButton_<Role>" (its button, whose view tag
// is the user type), P"userTypeSeparator_<n>", P"chooseUserTypeCancelButton"; Role is Helper,
// Receiver, AgencyManager, ServiceManager or Student.
//
// Picks (pickAgency, pickRecipient): the work code "81" (agencies) or "86" (recipients) is sent
// for the screen without data. Its reply first goes through the screen's common reply step; then
//   - a header with response code "00" and a non-empty data text: the list is read (a list that
//     does not parse reads as no row) and kept as the user's own list (QVTUserInfo agencyList,
//     reciverList);
//     - fewer than 2 rows: the first row (none without a row) becomes the chosen agency or
//       recipient of the user record, then chosen() runs;
//     - 2 or more: spoken guidance and a choice list in an alert with "취소" and "확인".
//       Agencies: rows "code" = code, "title" = name; "재가기관을 선택하세요."; title "기관 선택 알림",
//       message "등록된 기관이 2개 이상입니다.\n재가기관을 선택하세요.". Recipients: rows "code" =
//       allowNum, "title" = "<name> (<first four characters of the birthday>년)"; "수급자를 선택하세요.";
//       title "수급자 선택 알림", no message. "확인": every row whose code equals the chosen entry's
//       code becomes the chosen one in reply order (the last such row wins), then chosen() runs
//       whether or not one matched. "취소": the user type is set back to previousUserType, as it
//       was before the role was chosen; nothing else changes;
//   - any other response code, or an empty data text: nothing more;
//   - no reply dictionary and an error text: alert "알림" with the error text [확인].
//
// fetchAgencies / fetchRecipients send the same requests, keep the list the same way and hand the
// rows of a "00" reply with data to found(); every other outcome (after the common reply step and the error
// alert) runs failed().
//
// The chooser belongs to its screen (its QObject parent); main thread only.
#include "model/RecordLists.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace hc {

class QVTBaseViewController;
class QVTUserInfo;

namespace ui {
class View;
}

class QVTUserTypeChooser : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 285;
    static constexpr int kRowTop = 65;
    static constexpr int kRowHeight = 50;
    static constexpr qreal kSeparatorHeight = 0.5;
    static constexpr int kBottomMargin = 30;
    static constexpr int kEmptyHeight = 95;
    static inline const QString kChooseUserText = QStringLiteral("사용자를 선택하세요.");
    static inline const QString kChooseAgencyText = QStringLiteral("재가기관을 선택하세요.");
    static inline const QString kChooseRecipientText = QStringLiteral("수급자를 선택하세요.");
    static inline const QString kAgencyPopupTitle = QStringLiteral("기관 선택 알림");
    static inline const QString kAgencyPopupMessage =
        QStringLiteral("등록된 기관이 2개 이상입니다.\n재가기관을 선택하세요.");
    static inline const QString kRecipientPopupTitle = QStringLiteral("수급자 선택 알림");

    using Done = std::function<void()>;

    // screen: the screen that shows the chooser and sends the requests (also the QObject parent).
    QVTUserTypeChooser(QVTBaseViewController* screen, const QString& namePrefix);

    // The row title of a slot (0 to 4), " T" appended for a test permission; "" for another slot.
    static QString rowTitle(int slot, bool test);
    // The role name of a slot in object names ("Helper", ...).
    static QString roleName(int slot);

    // Builds a new chooser for the user record (see above); for each row placed, rowPlaced(slot)
    // runs right after it is placed. False, and nothing built, when the permission string is not
    // exactly 10 characters long.
    bool placeRows(const QVTUserInfo& user, const std::function<void(int slot)>& rowPlaced = {});
    // Speaks "사용자를 선택하세요.", shows the chooser centred on the shared dimmed view and announces
    // it to accessibility.
    void show();

    ui::View* selectUserTypeView() const { return m_view; }
    ui::View* selectUserTypeContentView() const { return m_content; }
    // The row, its title and its button of a slot; null when the slot has no row.
    ui::View* rowView(int slot) const;
    QLabel* rowTitleLabel(int slot) const;
    QPushButton* rowButton(int slot) const;
    QPushButton* cancelButton() const { return m_cancel; }
    // The frames of the rows placed, in points, in the chooser's coordinates.
    QList<QRectF> rowFrames() const { return m_rowFrames; }
    qreal chooserHeight() const { return m_height; }

    // The login screen's way to close the chooser after a row: every subview of the shared dimmed
    // view removed, its background clear, and hidden.
    static void closeDimmedViewAtOnce(QWidget* window);

    void pickAgency(int previousUserType, Done chosen);
    void pickRecipient(int previousUserType, Done chosen);
    void fetchAgencies(std::function<void(const QList<QVTAgency>&)> found, Done failed);
    void fetchRecipients(std::function<void(const QList<QVTReciver>&)> found, Done failed);

Q_SIGNALS:
    void rowChosen(int userType);
    void cancelled();

private:
    // Sends workCode; dataFound(D) on a "00" reply with data, failed() otherwise.
    void fetch(const QString& workCode, std::function<void(const QString& data)> dataFound, Done failed);

    QPointer<QVTBaseViewController> m_screen;
    QString m_prefix;
    QPointer<ui::View> m_view;
    QPointer<ui::View> m_content;
    QPointer<QPushButton> m_cancel;
    QList<QRectF> m_rowFrames;
    qreal m_height = kEmptyHeight;
};

} // namespace hc
