/*
 * fields builds the end-of-visit list in one of three layouts, chosen by user type and
 * hasReportBlocks, and text joins the fields. Blocks A and B each give 24 fields for every service
 * type, filling unused positions with "000" or " ", so the count stays 59. The message helpers add
 * service wording from wording(). The reply readers parse the "H" entry with QVTResponse_Header,
 * then read the "^"-separated fields of "D".
 */
#include "report/VisitEndRecord.h"

#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "model/ServiceType.h"

namespace hc {

namespace {

const QString kSpace = QStringLiteral(" ");
const QString kZeros = QStringLiteral("000");

// Unset optional values become empty strings.
QString v(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// printf "%f" gives six decimals, e.g. 37.5 becomes "37.500000".
QString f(double value)
{
    return QString::asprintf("%f", value);
}

QString remarkField(const std::optional<QString>& remark)
{
    const QString text = v(remark);
    return text.isEmpty() ? kSpace : text;
}

QString signedFlag(bool recipientSigned)
{
    return recipientSigned ? QStringLiteral("N") : QStringLiteral("Y");
}

// A linear search where the first matching name wins; a missing key gives an empty string.
QString replyText(const QList<std::pair<QString, QVariant>>& dictionary, const QString& key)
{
    for (const auto& [name, value] : dictionary) {
        if (name == key)
            return value.toString();
    }
    return QString();
}

// Dereferences the service's report without checking, so call it only when hasReportBlocks holds;
// the default branch is then reached only for the nurse type. Each branch gives 24 fields, e.g.
// care: 6 values, "000", two spaces, 5 values, then 10 spaces.
QStringList blockA(const VisitEndInputs& in)
{
    QStringList a;
    switch (in.serviceType) {
    case QVTServiceType_Care: {
        const QVTVisitReport_Care& c = *in.care;
        a << v(c.CPARAM_TF_1()) << v(c.CPARAM_TF_2()) << v(c.CPARAM_TF_3()) << v(c.CPARAM_TF_4())
          << v(c.CPARAM_TF_5()) << v(c.CPARAM_TF_6()) << kZeros << kSpace << kSpace << v(c.CPARAM_RB_B())
          << v(c.CPARAM_RB_E()) << v(c.CPARAM_RB_R()) << v(c.CPARAM_TF_BIG()) << v(c.CPARAM_TF_SMALL());
        for (int i = 18; i <= 27; ++i)
            a << kSpace;
        break;
    }
    case QVTServiceType_Bath: {
        const QVTVisitReport_Bath& b = *in.bath;
        for (int i = 4; i <= 10; ++i)
            a << kZeros;
        a << v(b.BPARAM_TF_CARNUMBER()) << v(b.BPARAM_RB_CNC());
        for (int i = 13; i <= 20; ++i)
            a << kSpace;
        a << v(b.BPARAM_RB_W()) << v(b.BPARAM_S_B1()) << v(b.BPARAM_S_B2()) << v(b.BPARAM_S_B3())
          << v(b.BPARAM_S_A1()) << v(b.BPARAM_S_A2()) << v(b.BPARAM_S_A3());
        break;
    }
    default: {
        const QVTVisitReport_Nurse& n = *in.nurse;
        a << v(n.NPARAM_TF_1()) << v(n.NPARAM_TF_2());
        for (int i = 6; i <= 10; ++i)
            a << kZeros;
        for (int i = 11; i <= 17; ++i)
            a << kSpace;
        // NPARAM_TF_LBP and NPARAM_TF_HBP share one field joined by '/', so when both are unset
        // the field is "/".
        a << v(n.NPARAM_TF_LBP()) + QLatin1Char('/') + v(n.NPARAM_TF_HBP()) << v(n.NPARAM_TF_P())
          << v(n.NPARAM_TF_T());
        for (int i = 21; i <= 27; ++i)
            a << kSpace;
        break;
    }
    }
    return a;
}

// Four spaces, then 8 care values or 8 spaces, then 12 nurse values or 12 spaces, giving 24 fields
// for any service. Like blockA, it needs the matching report to be present.
QStringList blockB(const VisitEndInputs& in)
{
    QStringList b;
    for (int i = 34; i <= 37; ++i)
        b << kSpace;
    if (in.serviceType == QVTServiceType_Care) {
        const QVTVisitReport_Care& c = *in.care;
        b << v(c.CPARAM_S_B1()) << v(c.CPARAM_S_B2()) << v(c.CPARAM_S_B3()) << v(c.CPARAM_S_B4())
          << v(c.CPARAM_S_B5()) << v(c.CPARAM_S_B6()) << v(c.CPARAM_S_H1()) << v(c.CPARAM_S_H2());
    } else {
        for (int i = 38; i <= 45; ++i)
            b << kSpace;
    }
    if (in.serviceType == QVTServiceType_Nurse) {
        const QVTVisitReport_Nurse& n = *in.nurse;
        b << v(n.NPARAM_S_H1()) << v(n.NPARAM_S_H2()) << v(n.NPARAM_S_H3()) << v(n.NPARAM_S_H4())
          << v(n.NPARAM_S_N1()) << v(n.NPARAM_S_N2()) << v(n.NPARAM_S_N3()) << v(n.NPARAM_S_N4())
          << v(n.NPARAM_S_N5()) << v(n.NPARAM_S_N6()) << v(n.NPARAM_S_N7()) << v(n.NPARAM_S_N8());
    } else {
        for (int i = 46; i <= 57; ++i)
            b << kSpace;
    }
    return b;
}

// Has the same precondition as blockA; an empty or unset remark becomes a single space.
QString remarkOf(const VisitEndInputs& in)
{
    switch (in.serviceType) {
    case QVTServiceType_Care:
        return remarkField(in.care->CPARAm_TF_REMARK());
    case QVTServiceType_Bath:
        return remarkField(in.bath->BPARAM_TF_REMARK());
    default:
        return remarkField(in.nurse->NPARAM_TF_REMARK());
    }
}

struct Wording
{
    QString confirmation;
    QString phrase;
};

// An unknown service type gives empty wording, so both messages carry no service sentence or
// phrase.
Wording wording(int userType, int serviceType)
{
    QString name;
    switch (serviceType) {
    case QVTServiceType_Care:
        name = QStringLiteral("방문요양");
        break;
    case QVTServiceType_Bath:
        name = QStringLiteral("방문목욕");
        break;
    case QVTServiceType_Nurse:
        name = QStringLiteral("방문간호");
        break;
    default:
        return {};
    }
    const bool worker = userType == QVTUserType_Helper;
    return {name + (worker ? QStringLiteral(" 서비스를 전송합니다.") : QStringLiteral(" 업무를 전송합니다.")),
            name + (worker ? QStringLiteral(" 서비스 ") : QStringLiteral(" 업무 "))};
}

} // namespace

namespace VisitEndRecord {

// Only a care worker with a known service type whose own report is present gets the 59-field
// layout; a report for a different service does not count.
bool hasReportBlocks(const VisitEndInputs& in)
{
    if (in.userType != QVTUserType_Helper)
        return false;
    switch (in.serviceType) {
    case QVTServiceType_Care:
        return in.care.has_value();
    case QVTServiceType_Bath:
        return in.bath.has_value();
    case QVTServiceType_Nurse:
        return in.nurse.has_value();
    default:
        return false;
    }
}

QStringList fields(const VisitEndInputs& in)
{
    // The first three fields come from the visit end in every layout.
    QStringList out{in.end.beaconID(), in.end.time_end_Str(), in.end.allowNum()};
    const QStringList location{f(in.latitude), f(in.longitude), f(in.altitude)};
    if (in.userType != QVTUserType_Helper) {
        out << location << kSpace << in.beaconBatteryValue << QStringLiteral("N") << QStringLiteral("N");
        return out;
    }
    if (!hasReportBlocks(in)) {
        out << location << kSpace << in.beaconBatteryValue << kSpace << signedFlag(in.recipientSigned)
            << kVersionMark;
        return out;
    }
    // Block A comes before location and battery, and the remark sits between battery and block B.
    out << blockA(in) << location << kSpace << in.beaconBatteryValue << remarkOf(in) << blockB(in)
        << signedFlag(in.recipientSigned) << kVersionMark;
    return out;
}

QString text(const VisitEndInputs& inputs)
{
    QString out;
    // Every field, including the last, is followed by '^', so ["a", "b"] gives "a^b^".
    for (const QString& field : fields(inputs))
        out += field + QLatin1Char('^');
    return out;
}

QString workCode(int userType)
{
    return userType == QVTUserType_Helper ? QStringLiteral("91") : QStringLiteral("23");
}

QString confirmationMessage(int userType, int serviceType, const QVTBeaconProcess_End& end)
{
    // The start and the end are each a date and a time joined by one space, each on its own line
    // after a label.
    return wording(userType, serviceType).confirmation +
           QStringLiteral("\n\n[시작시간]\n%1 %2\n[종료시간]\n%3 %4")
               .arg(end.time_start_Date(), end.time_start_Time(), end.time_end_Date(), end.time_end_Time());
}

QString successMessage(int userType, int serviceType, const QVTBeaconProcess_End& end)
{
    return QStringLiteral("%1님의 ").arg(end.reciverName()) + wording(userType, serviceType).phrase +
           QStringLiteral("%1분이 전송 되었습니다. 보담온 앱을 사용하지 않을 때는 설정에서 Wi-Fi 기능을 켜고 "
                          "인터넷 등을 사용할 수 있습니다.")
               .arg(end.time_total());
}

// Reads digits from the start and stops at the first non-digit, e.g. "87^3" gives 87. Once the
// value passes 100000 no further digits are added, which keeps the int from overflowing.
int batteryLevel(const QString& beaconBatteryValue)
{
    int value = 0;
    for (const QChar c : beaconBatteryValue) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > 100000)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace VisitEndRecord

// The checks run in order: no dictionary, an empty "H", a response code other than "00", then a
// work code other than "92" or "24". Only a reply that passes all of them is Accepted.
VisitEndReply VisitEndReply::read(const std::optional<QList<std::pair<QString, QVariant>>>& dictionary)
{
    VisitEndReply reply;
    if (!dictionary) {
        reply.kind = Kind::TransportError;
        return reply;
    }
    const QString headerText = replyText(*dictionary, QStringLiteral("H"));
    if (headerText.isEmpty())
        return reply; // NoHeader
    QVTResponse_Header header;
    header.initWithString(headerText);
    reply.kind = Kind::Failed;
    if (header.responseCode() != QLatin1String("00")) {
        reply.serverFailure = true;
        return reply;
    }
    const QString code = header.workCode();
    if (code != QLatin1String("92") && code != QLatin1String("24")) {
        // An empty header message falls back to kFailureText.
        reply.message = header.responseMessage().isEmpty() ? kFailureText : header.responseMessage();
        return reply;
    }
    reply.kind = Kind::Accepted;
    // allDay needs work code "92" and "Y" at index 2 of D. A shorter D gives an empty value, so
    // "a^b" is false and "a^b^Y" is true.
    reply.allDay =
        code == QLatin1String("92") &&
        replyText(*dictionary, QStringLiteral("D")).split(QLatin1Char('^')).value(2) == QLatin1String("Y");
    return reply;
}

// Uses the same header steps as read but accepts only work code "12". A D of "x^abc" gives "abc";
// an empty or missing D splits into one field and gives none.
std::optional<QString> allDayApproval(const std::optional<QList<std::pair<QString, QVariant>>>& dictionary)
{
    if (!dictionary)
        return std::nullopt;
    const QString headerText = replyText(*dictionary, QStringLiteral("H"));
    if (headerText.isEmpty())
        return std::nullopt;
    QVTResponse_Header header;
    header.initWithString(headerText);
    if (header.responseCode() != QLatin1String("00") || header.workCode() != QLatin1String("12"))
        return std::nullopt;
    const QStringList data = replyText(*dictionary, QStringLiteral("D")).split(QLatin1Char('^'));
    if (data.size() < 2)
        return std::nullopt; // an approval without its record is not one
    return data.at(1);
}

} // namespace hc
