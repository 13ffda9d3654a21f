/*
 * Decides whether and how a push popup appears, judging by a message's program id, the push
 * setting, the user's role, the allowed slots and the current screen. It also prepares what the
 * popup needs: the hint text, the cleaned device token, the message id as text, the message to
 * show and the page URL to open. route checks "007" first on every screen, then follows a table
 * for each screen. In it some ids need pushSettingY; a matching role gives a popup with an action
 * and two buttons, and an allowed slot gives the hinted popup. None of the helpers keeps state.
 */
#include "push/PushRouting.h"

#include "model/QVTUserInfo.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace hc::push {

namespace {
// Button labels of the popups built below.
const QString kClose = QStringLiteral("닫기");
const QString kGuide = QStringLiteral("안내");
const QString kCancel = QStringLiteral("취소");
const QString kMove = QStringLiteral("이동");
const QString kOk = QStringLiteral("확인");

bool isOneOf(const QString& program, std::initializer_list<const char*> programs)
{
    for (const char* p : programs) {
        if (program == QLatin1String(p))
            return true;
    }
    return false;
}

// By default a single kOk button and no action.
PushPopup plain(QStringList buttons = {kOk}, PushAction action = PushAction::None)
{
    return PushPopup{false, std::move(buttons), action};
}

// Differs from plain() only by its first field being true.
PushPopup hinted()
{
    return PushPopup{true, {kOk}, PushAction::None};
}
} // namespace

std::optional<PushPopup> PushRouting::route(const QString& programId, bool pushSettingY, int role,
                                            const std::function<bool(int slot)>& slotAllowed,
                                            PushScreen screen)
{
    // An empty slotAllowed counts as no slot allowed, so it never gives a hinted popup.
    const auto allowed = [&slotAllowed](int slot) { return slotAllowed && slotAllowed(slot); };
    const QString& p = programId;
    // Checked before the screen, so "007" gives this popup on every screen, whatever the setting
    // or role.
    if (p == QLatin1String("007"))
        return plain({kClose, kGuide}, PushAction::EmergencyNotice);

    switch (screen) {
    case PushScreen::Main:
        // For example "002" with pushSettingY and role Receiver gives the cancel/move popup;
        // another role with slot 1 allowed gives the hinted popup. Without pushSettingY, "002"
        // falls through to nullopt.
        if (pushSettingY && isOneOf(p, {"002", "004"})) {
            if (role == QVTUserType_Receiver)
                return plain({kCancel, kMove}, PushAction::SwitchRecipient);
            if (allowed(1))
                return hinted();
            return std::nullopt;
        }
        if (pushSettingY && p == QLatin1String("005")) {
            if (role == QVTUserType_AgencyManager)
                return plain({kCancel, kMove}, PushAction::SwitchAgency);
            if (allowed(2))
                return hinted();
            return std::nullopt;
        }
        if (p == QLatin1String("006"))
            return plain({kCancel, kMove}, PushAction::NoticeList);
        if (pushSettingY && isOneOf(p, {"001", "003"})) {
            if (role == QVTUserType_Helper)
                return plain();
            if (allowed(0))
                return hinted();
            return std::nullopt;
        }
        if (p == QLatin1String("008"))
            return plain();
        return std::nullopt;

    // No role checks here, and every popup is the plain one.
    case PushScreen::MainWithReport:
        if (pushSettingY && isOneOf(p, {"002", "004"}))
            return allowed(1) ? std::optional(plain()) : std::nullopt;
        if (pushSettingY && p == QLatin1String("005"))
            return allowed(2) ? std::optional(plain()) : std::nullopt;
        if (isOneOf(p, {"006", "008"}))
            return plain();
        if (pushSettingY && isOneOf(p, {"001", "003"}))
            return allowed(0) ? std::optional(plain()) : std::nullopt;
        return std::nullopt;

    case PushScreen::Login:
        if (isOneOf(p, {"006", "008"}))
            return plain();
        return std::nullopt;
    }
    // Reached only for a screen value outside the enum.
    return std::nullopt;
}

QString PushRouting::hintMessage(const QString& message)
{
    return QStringLiteral("%1\n\n%2").arg(message, kHintText);
}

QString PushRouting::normaliseDeviceToken(const QString& text)
{
    // Trims '<', '>' and spaces at both ends, then removes the inner spaces: "<ab cd ef>" gives
    // "abcdef".
    auto cut = [](QChar c) {
        return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(' ');
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && cut(text.at(start)))
        ++start;
    while (end > start && cut(text.at(end - 1)))
        --end;
    QString token = text.mid(start, end - start);
    token.remove(QLatin1Char(' '));
    return token;
}

QString PushRouting::messageIdText(const QVariant& value)
{
    // Int 42 and Double 42.0 both give "42"; 42.5, a bool or any other type gives "".
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Whole numbers within the range where every integer is exact.
        constexpr double kExact = 9007199254740992.0; // 2^53
        // Within 2^53 the cast to qint64 is exact; 1e20 gives "".
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) <= kExact)
            return QString::number(static_cast<qint64>(number));
        return QString();
    }
    default:
        return QString();
    }
}

qsizetype PushRouting::chooseMessage(const QList<ReportDataPtr>& messages, const QString& msgId)
{
    if (messages.isEmpty())
        return -1;
    // An empty msgId picks the last message; otherwise the search runs from the end, so with
    // duplicate ids the last one wins, null entries are skipped, and no match gives -1.
    if (msgId.isEmpty())
        return messages.size() - 1;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i) && messages.at(i)->msgID == msgId)
            return i;
    }
    return -1;
}

std::optional<QString> PushRouting::landingUrl(const QString& serverIP, const QString& moveUrl)
{
    // Only root-relative references pass; "//host/x" starts with '/' too, but parses with an
    // authority and is refused below.
    if (!moveUrl.startsWith(QLatin1Char('/')) || serverIP.isEmpty())
        return std::nullopt;
    const QUrl reference(moveUrl, QUrl::TolerantMode);
    if (!reference.isValid() || !reference.scheme().isEmpty() || !reference.authority().isEmpty() ||
        !reference.path().startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QUrl base(QStringLiteral("http://") + serverIP, QUrl::StrictMode);
    // serverIP must be a bare host with an optional port: "host/x" has a path and is refused.
    if (!base.isValid() || base.host().isEmpty() || !base.path().isEmpty())
        return std::nullopt;
    QUrl page = base;
    page.setPath(reference.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (reference.hasQuery())
        page.setQuery(reference.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    // Checked again after composing, so the page can only land on the base host and port, with no
    // user info.
    if (!page.isValid() || page.host() != base.host() || page.port() != base.port() ||
        !page.userInfo().isEmpty())
        return std::nullopt;
    return page.toString(QUrl::FullyEncoded);
}

} // namespace hc::push
