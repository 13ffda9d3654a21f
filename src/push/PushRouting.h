#pragma once
// The decisions of push routing that need no screen: which popup a message gets where the app
// stands, which fetched message is taken, the device token's text, a notification's message id
// and the landing address of an emergency notice. The application delegate applies them.
//
// route(): the popup of a message by its program id, the push setting ("Y" or not), the session's
// role (user type) and permission slots, and the screen context:
//
//   context         program     setting  role / slot           popup  buttons        second button
//   Main            007         any      any                   plain  닫기, 안내     EmergencyNotice
//                   002, 004    Y        role 500001           plain  취소, 이동     SwitchRecipient
//                                        other role, slot 1    hint   확인
//                   005         Y        role 500002           plain  취소, 이동     SwitchAgency
//                                        other role, slot 2    hint   확인
//                   006         any      any                   plain  취소, 이동     NoticeList
//                   001, 003    Y        role 500000           plain  확인
//                                        other role, slot 0    hint   확인
//                   008         any      any                   plain  확인
//   MainWithReport  007         any      any                   as in Main
//                   002, 004    Y        slot 1                plain  확인
//                   005         Y        slot 2                plain  확인
//                   006, 008    any      any                   plain  확인
//                   001, 003    Y        slot 0                plain  확인
//   Login           007         any      any                   as in Main
//                   006, 008    any      any                   plain  확인
//
// Everything else (another program, a program for a role without the setting "Y" or without the
// role or slot): no popup. slotAllowed is asked only where the table names a slot.
//
// All functions are pure and may be called from any thread.
#include "push/ReportData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace hc::push {

enum class PushScreen {
    Main,           // the main stack is the root and no report is open
    MainWithReport, // the main stack is the root and a report is open
    Login,          // anything else: the login stack (or the intro during start-up)
};

enum class PushAction {
    None,
    EmergencyNotice, // the landing page in the emergency notice
    SwitchRecipient, // the message's recipient becomes the chosen one
    SwitchAgency,    // the message's agency becomes the chosen one
    NoticeList,      // the side menu's notice list
};

struct PushPopup
{
    bool hint = false; // the message followed by the hint to change the user (hintMessage())
    QStringList buttons;
    PushAction action = PushAction::None; // what the second button (index 1) does

    friend bool operator==(const PushPopup&, const PushPopup&) = default;
};

class PushRouting
{
public:
    PushRouting() = delete;

    static inline const QString kPopupTitle = QStringLiteral("Push 알림");
    static inline const QString kHintText = QStringLiteral("사용자변경을 통해서 내용을 확인하세요.");

    static std::optional<PushPopup> route(const QString& programId, bool pushSettingY, int role,
                                          const std::function<bool(int slot)>& slotAllowed,
                                          PushScreen screen);

    // "<message>\n\n<hint>".
    static QString hintMessage(const QString& message);

    // The token text as the push client takes it: "<", ">" and blanks cut from both ends, then
    // every blank left removed ("<1a2b 3c4d>" -> "1a2b3c4d").
    static QString normaliseDeviceToken(const QString& text);

    // A notification's "id" as text: a text as it is, a whole number (also one carried as a
    // floating-point value) in decimal; none (a null text) for anything else.
    static QString messageIdText(const QVariant& value);

    // The message a fetch takes: with a message id (non-empty), the last message whose msgID
    // equals it; without one, the last message. -1 when the list is empty or no message matches.
    static qsizetype chooseMessage(const QList<ReportDataPtr>& messages, const QString& msgId);

    // The emergency notice's page of a landing address: "http://" + serverIP with the address as
    // its path and query. Only an address that starts with "/" and names no other host or scheme
    // is accepted; none otherwise (also when the result would not be on serverIP).
    static std::optional<QString> landingUrl(const QString& serverIP, const QString& moveUrl);
};

} // namespace hc::push
