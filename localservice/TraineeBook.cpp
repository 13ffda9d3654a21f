/*
 * Answers the trainee day and attendance work codes. It first checks the session login, the
 * account and the trainee permission. It then either reports today's two attendance marks or
 * records one of them. Marks are bit flags (1 first, 2 second), kept per login ID and day in a
 * mutex-guarded hash.
 */
#include "localservice/TraineeBook.h"

#include "localservice/AccountBook.h"

#include <QMutexLocker>

namespace hc::localservice {
namespace {

const QString kTraineeOk = QStringLiteral("00");

bool isTrainee(const UserAccount& user)
{
    // A trainee has a 10-character permission with either of its last two characters other than
    // '0'; any other length is not a trainee.
    return user.permission.size() == 10 && (user.permission.at(8) != u'0' || user.permission.at(9) != u'0');
}

QString key(const QString& loginId, const QDate& day)
{
    // The space separates the login ID from the yyyyMMdd date within one key.
    return loginId + u' ' + day.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

bool TraineeBook::isTraineeWorkCode(const QString& workCode)
{
    return workCode == kDayWorkCode || workCode == kAttendanceWorkCode;
}

std::optional<TraineeAnswer> TraineeBook::answer(const QString& workCode, const QString& data,
                                                 const QString& loginId, const UserAccount* user,
                                                 const QDate& today)
{
    if (!isTraineeWorkCode(workCode))
        return std::nullopt;
    if (loginId.isEmpty())
        return TraineeAnswer{QStringLiteral("L9"), QStringLiteral("로그인 후 이용하세요."), QString(),
                             QStringLiteral("trainee: the session has no login")};
    // The account must belong to the session's own login; a null account or another login's
    // account gets "6216".
    if (!user || user->loginId != loginId)
        return TraineeAnswer{QStringLiteral("6216"), QStringLiteral("교육생 정보를 찾을 수 없습니다."),
                             QString(), QStringLiteral("trainee: the login's account not found")};
    if (!isTrainee(*user))
        return TraineeAnswer{QStringLiteral("6215"), QStringLiteral("교육생이 아닙니다."), QString(),
                             QStringLiteral("trainee: not a trainee")};
    if (workCode == kDayWorkCode) {
        const int m = marks(user->loginId, today);
        // D ends with "1" or "0" for each mark, e.g. marks 2 give "…^0^1".
        const QString d = QStringList{kTraining, today.toString(QStringLiteral("yyyy.MM.dd")),
                                      QLatin1String((m & 1) ? "1" : "0"), QLatin1String((m & 2) ? "1" : "0")}
                              .join(u'^');
        return TraineeAnswer{kTraineeOk, QStringLiteral("정상 처리되었습니다."), d,
                             QStringLiteral("trainee day, marks %1").arg(m)};
    }
    int mark = 0;
    // The data must equal one of the two codes exactly; anything else, empty included, is refused,
    // and the log note gives only its length.
    if (data == kFirstCode)
        mark = 1;
    else if (data == kSecondCode)
        mark = 2;
    if (mark == 0)
        return TraineeAnswer{QStringLiteral("6301"), QStringLiteral("등록되지 않은 출석 코드입니다."),
                             QString(),
                             QStringLiteral("attendance code refused (%1 characters)").arg(data.size())};
    {
        QMutexLocker lock(&m_mutex);
        // OR keeps an earlier mark, so a repeated code changes nothing and both codes give 3.
        m_marks[key(user->loginId, today)] |= mark;
    }
    return TraineeAnswer{kTraineeOk, QStringLiteral("출석이 확인되었습니다."), QString(),
                         QStringLiteral("attendance %1 recorded").arg(mark)};
}

int TraineeBook::marks(const QString& loginId, const QDate& day) const
{
    QMutexLocker lock(&m_mutex);
    // A day with no record reads as 0.
    return m_marks.value(key(loginId, day));
}

} // namespace hc::localservice
