#pragma once
// The stand-in's side of the trainee's QR attendance, kept per login ID and day. The caller
// passes the login bound to the request's session ("" when none) and its account (null when the
// books hold none for it).
//   "62"  the day: a trainee (permission pair 5 other than "00") gets "00" and D
//         "<training>^<today yyyy.MM.dd>^<mark1>^<mark2>", each mark "1" when that attendance was
//         recorded today, else "0"; a login that is not a trainee "6215".
//   "63"  the attendance code: D is the QR text as scanned (no "^" added). kFirstCode records the
//         first attendance of the day, kSecondCode the second: "00" (again "00" when already
//         recorded). Any other text "6301"; not a trainee "6215".
// Both need a login, as every work code of a logged-in user does: without one (a session the
// stand-in set up after the app's login, such as after its restart) "L9". "6216", the trainee
// lookup failing, answers a login whose account cannot be found.
// Replies carry a message for the app's popups. Thread-safe.
#include <QDate>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace hc::localservice {

struct UserAccount;

struct TraineeAnswer
{
    QString responseCode;
    QString message;
    QString data;
    QString note; // for the request log
};

class TraineeBook
{
public:
    static inline const QString kDayWorkCode = QStringLiteral("62");
    static inline const QString kAttendanceWorkCode = QStringLiteral("63");
    // The QR texts of the training's two attendances.
    static inline const QString kFirstCode = QStringLiteral("HCEDU-2026-0001-1");
    static inline const QString kSecondCode = QStringLiteral("HCEDU-2026-0001-2");
    static inline const QString kTraining = QStringLiteral("치매전문교육");

    static bool isTraineeWorkCode(const QString& workCode);

    // Empty for any other work code.
    std::optional<TraineeAnswer> answer(const QString& workCode, const QString& data, const QString& loginId,
                                        const UserAccount* user, const QDate& today);

    // The attendances recorded for a login on a day: 0 none, 1 first, 2 second, 3 both.
    int marks(const QString& loginId, const QDate& day) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_marks; // "<loginId> <yyyyMMdd>" -> marks
};

} // namespace hc::localservice
