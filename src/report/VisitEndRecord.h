#pragma once
// The end-of-visit record (VisitEndRecord) and the texts and reply readings around its sending.
//
// Layouts (every field followed by "^"):
// - care worker (500000) with service type 400001-400003 and that service's report model: 59
//   fields (visit, block A, location, battery, remark, block B, signed flag, "20190612");
// - care worker with any other service type, or without the report model of the service type
//   (a visit end reached without a report): 11 fields (visit, location, " ", battery, " ",
//   signed flag, "20190612");
// - any other user type: 10 fields (visit, location, " ", battery, "N", "N").
// Blocks A and B follow the signature screen's service type. Report values that are unset count
// as empty; only the remark turns empty into " ". The signed flag is "N" when the recipient signed
// and "Y" when the recipient's signature was skipped. Pure functions, any thread.
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace hc {

struct VisitEndInputs
{
    int userType = 0;
    int serviceType = 0; // the signature screen's
    QVTBeaconProcess_End end;
    std::optional<QVTVisitReport_Care> care;
    std::optional<QVTVisitReport_Bath> bath;
    std::optional<QVTVisitReport_Nurse> nurse;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    QString beaconBatteryValue;
    bool recipientSigned = false;
};

namespace VisitEndRecord {

inline constexpr int kCareWorkerFields = 59;
inline constexpr int kCareWorkerNoReportFields = 11;
inline constexpr int kOtherUserFields = 10;
inline const QString kVersionMark = QStringLiteral("20190612");

QStringList fields(const VisitEndInputs& inputs);
// fields() each followed by "^".
QString text(const VisitEndInputs& inputs);
// Whether fields() uses the 59-field layout for these inputs.
bool hasReportBlocks(const VisitEndInputs& inputs);

// "91" for a care worker, "23" for any other user type.
QString workCode(int userType);

// The confirmation text: the service's sentence (by the user's kind), then the start and end.
QString confirmationMessage(int userType, int serviceType, const QVTBeaconProcess_End& end);
// "<name>님의 " + the service phrase + "<total>분이 전송 되었습니다. ..."
QString successMessage(int userType, int serviceType, const QVTBeaconProcess_End& end);

// The leading decimal integer of the battery list ("" and no digits: 0).
int batteryLevel(const QString& beaconBatteryValue);

} // namespace VisitEndRecord

// What a reply to "91"/"23" means once the common reply step has run.
struct VisitEndReply
{
    enum class Kind {
        TransportError, // no dictionary: show the error text
        NoHeader,       // "H" missing or empty: nothing
        Failed,         // not "00", or an unexpected work code: the message (the common step
                        // already showed a server failure)
        Accepted,
    };
    Kind kind = Kind::NoHeader;
    bool allDay = false;        // "92" with D field 2 "Y"
    bool serverFailure = false; // a response code other than "00" (the common step showed it)
    QString message;            // Failed with "00": the header's message, or the fallback text

    static inline const QString kFailureText = QStringLiteral("전송에 실패했습니다.");
    static VisitEndReply read(const std::optional<QList<std::pair<QString, QVariant>>>& dictionary);
};

// The all-day approval ("43" answered "12" with "00"): D field 1, or none when it is not one.
std::optional<QString> allDayApproval(const std::optional<QList<std::pair<QString, QVariant>>>& dictionary);

} // namespace hc
