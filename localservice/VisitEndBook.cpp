/*
 * Checks the requests that end a visit or carry a signature, and builds each reply. answer()
 * filters by work code and passes "91" and "23" to visitEnd(). It handles "43" by looking up the
 * allow number among ended visits, and "02" and "64" by checking one text field and an F1 image.
 * Accepted visit ends, counters and continuations share m_mutex, which every reader also takes, so
 * a "43" succeeds only after a matching visit end was kept. Every broken rule yields refuse()'s
 * code "99", with the rule named only in the note.
 */
#include "localservice/VisitEndBook.h"

#include <QMutexLocker>

namespace hc::localservice {

namespace {

constexpr int kReportFields = 59;
constexpr int kNoReportFields = 11;
constexpr int kOtherUserFields = 10;
const QString kVersionMark = QStringLiteral("20190612");
const QString kCareWorker = QStringLiteral("01");

// The empty first field keeps the request's work code, and the client sees the same fixed message
// for every refusal; only the log note says which rule failed.
VisitEndAnswer refuse(const QString& why)
{
    return {QString(), QStringLiteral("99"), QStringLiteral("요청 형식이 올바르지 않습니다."), QString(),
            why};
}

// The fields of a "^"-terminated record; none when the text does not end with "^".
std::optional<QStringList> recordFields(const QString& data)
{
    // Example: "a^b^" splits into "a", "b", "" and loses the last piece, giving two fields; "a^b"
    // and "" give none, and "^" gives one empty field.
    if (!data.endsWith(QLatin1Char('^')))
        return std::nullopt;
    QStringList fields = data.split(QLatin1Char('^'));
    fields.removeLast();
    return fields;
}

} // namespace

bool VisitEndBook::isVisitEndWorkCode(const QString& workCode)
{
    static const QStringList codes = {QStringLiteral("91"), QStringLiteral("23"), QStringLiteral("43"),
                                      QStringLiteral("02"), QStringLiteral("64")};
    return codes.contains(workCode);
}

KeptJpeg KeptJpeg::fromFileField(const QByteArray& fileField)
{
    // An empty field is treated as no image at all, not as a broken one.
    if (fileField.isEmpty())
        return KeptJpeg();
    // With this flag, any character outside Base64 fails the decode instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(fileField, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith("\xFF\xD8"))
        return KeptJpeg();
    // Decoded once to check it, then only the bytes are kept.
    const QImage image = QImage::fromData(decoded.decoded, "JPEG");
    if (image.isNull())
        return KeptJpeg();
    KeptJpeg kept;
    // Bytes are stored only after QImage decoded them, so a non-null KeptJpeg always holds a
    // picture that decodes.
    kept.m_jpeg = decoded.decoded;
    kept.m_size = image.size();
    return kept;
}

QImage KeptJpeg::image() const
{
    // The picture is decoded again on each call; nothing decoded is cached.
    return m_jpeg.isEmpty() ? QImage() : QImage::fromData(m_jpeg, "JPEG");
}

std::optional<VisitEndAnswer> VisitEndBook::answer(const QString& workCode, const QString& header,
                                                   const QString& data, const QList<QByteArray>& files,
                                                   const QDateTime& now)
{
    if (!isVisitEndWorkCode(workCode))
        return std::nullopt;
    // Takes the fourth "^" piece of the header, e.g. "a^b^c^01^" gives "01".
    const QString userType = header.section(QLatin1Char('^'), 3, 3);
    const QByteArray f1 = files.value(0);

    if (workCode == QLatin1String("91") || workCode == QLatin1String("23"))
        return visitEnd(workCode, userType, data, files, now);

    if (workCode == QLatin1String("43")) {
        if (data.isEmpty() || data.contains(QLatin1Char('^')))
            return refuse(QStringLiteral("all-day continuation: the allow number alone expected"));
        QMutexLocker lock(&m_mutex);
        // Matches a visit of either "91" or "23"; an allow number that was never kept is refused.
        const bool known = std::any_of(m_ended.cbegin(), m_ended.cend(),
                                       [&](const EndedVisit& v) { return v.allowNum == data; });
        if (!known)
            return refuse(QStringLiteral("all-day continuation: no visit of this allow number ended"));
        // Appended on every accepted request, so the same allow number can appear more than once.
        m_allDay << data;
        return VisitEndAnswer{QStringLiteral("12"), QStringLiteral("00"), QString(),
                              data + QLatin1Char('^') + now.toString(QStringLiteral("yyyyMMddHHmmss")),
                              QStringLiteral("all-day care continues")};
    }

    // "02" and "64": one text followed by "^", and a signature in F1.
    const std::optional<QStringList> fields = recordFields(data);
    // Exactly one non-empty field is allowed, e.g. "text^"; "text^more^" or "^" are refused.
    if (!fields || fields->size() != 1 || fields->first().isEmpty())
        return refuse(QStringLiteral("signature: one text followed by \"^\" expected"));
    if (jpegImage(f1).isNull())
        return refuse(QStringLiteral("signature: F1 is not a Base64 JPEG image"));
    // The lock covers only the counters, since the checks above read no shared state.
    QMutexLocker lock(&m_mutex);
    if (workCode == QLatin1String("02")) {
        ++m_terms;
        return VisitEndAnswer{QString(), QStringLiteral("00"), QString(), QString(),
                              QStringLiteral("terms signature kept")};
    }
    ++m_trainee;
    return VisitEndAnswer{QString(), QStringLiteral("00"), QString(),
                          QStringLiteral("출석이 확인되었습니다.^"),
                          QStringLiteral("trainee signature kept")};
}

VisitEndAnswer VisitEndBook::visitEnd(const QString& workCode, const QString& userType, const QString& data,
                                      const QList<QByteArray>& files, const QDateTime& now)
{
    const bool careWorker = workCode == QLatin1String("91");
    // "91" needs user type "01", and "23" needs any other type; e.g. "23" sent with "01" is
    // refused.
    if (careWorker != (userType == kCareWorker))
        return refuse(QStringLiteral("visit end: %1 from user type \"%2\"").arg(workCode, userType));
    const std::optional<QStringList> fields = recordFields(data);
    if (!fields)
        return refuse(QStringLiteral("visit end: the record does not end with \"^\""));
    const qsizetype count = fields->size();
    // recordFields always leaves at least one field, so at(0) is safe, and the count < 3 test runs
    // before at(2) is read.
    if (fields->at(0).isEmpty() || count < 3 || fields->at(2).isEmpty())
        return refuse(QStringLiteral("visit end: no beacon ID or allow number"));

    EndedVisit visit;
    visit.workerSignature = KeptJpeg::fromFileField(files.value(0));
    if (visit.workerSignature.isNull())
        return refuse(QStringLiteral("visit end: F1 is not a Base64 JPEG image"));
    if (careWorker) {
        if (count != kReportFields && count != kNoReportFields)
            return refuse(QStringLiteral("visit end: %1 fields, 59 or 11 expected").arg(count));
        if (fields->last() != kVersionMark)
            return refuse(QStringLiteral("visit end: the last field is not the version mark"));
        // The signed flag sits just before the version mark, e.g. index 9 of an 11-field record.
        const QString flag = fields->at(count - 2);
        if (flag != QLatin1String("N") && flag != QLatin1String("Y"))
            return refuse(QStringLiteral("visit end: the signed flag is neither N nor Y"));
        const bool recipientSigned = flag == QLatin1String("N");
        visit.recipientSignature = KeptJpeg::fromFileField(files.value(1));
        // "N" requires a valid F2. "Y" refuses a valid F2, but an F2 that does not decode is kept
        // as null and passes.
        if (recipientSigned == visit.recipientSignature.isNull())
            return refuse(QStringLiteral("visit end: F2 does not match the signed flag"));
        // Index 9 is the tenth field, matching the 1-based numbers in the messages.
        if (count == kReportFields && fields->at(9) != QLatin1String("000"))
            return refuse(QStringLiteral("visit end: field 10 is not \"000\""));
        if (count == kReportFields && fields->at(32).isEmpty())
            return refuse(QStringLiteral("visit end: the remark field is empty (one space expected)"));
    } else {
        if (count != kOtherUserFields)
            return refuse(QStringLiteral("visit end: %1 fields, 10 expected").arg(count));
        // With exactly 10 fields, indexes 8 and 9 are the last two.
        if (fields->at(8) != QLatin1String("N") || fields->at(9) != QLatin1String("N"))
            return refuse(QStringLiteral("visit end: the last two fields are not N"));
        if (!files.value(1).isEmpty())
            return refuse(QStringLiteral("visit end: F2 sent by a user who is not a care worker"));
    }
    // Example: a 59-field record checks indexes 27 to 29, while 11- and 10-field records check 3
    // to 5; every accepted count is large enough for both.
    const qsizetype location = careWorker && count == kReportFields ? 27 : 3; // latitude, longitude, altitude
    for (qsizetype j = location; j < location + 3; ++j) {
        bool ok = false;
        fields->at(j).toDouble(&ok);
        if (!ok)
            return refuse(QStringLiteral("visit end: field %1 is not a number").arg(j + 1));
    }

    visit.workCode = workCode;
    visit.userType = userType;
    visit.beaconID = fields->at(0);
    visit.allowNum = fields->at(2);
    visit.fields = *fields;
    visit.endedAt = now;
    QMutexLocker lock(&m_mutex);
    // Visits are only appended, never replaced, so a beacon can have several entries.
    m_ended.append(visit);
    const QString note = QStringLiteral("visit end kept: %1 fields, %2 signature image(s)")
                             .arg(count)
                             .arg(visit.recipientSignature.isNull() ? 1 : 2);
    if (!careWorker)
        return {QStringLiteral("24"), QStringLiteral("00"), QString(), QString(), note};
    // m_offerAllDay is read while the lock is still held, so setOfferAllDay() cannot change it
    // mid-reply.
    return {
        QStringLiteral("92"), QStringLiteral("00"), QString(),
        QStringList{visit.beaconID, visit.allowNum, m_offerAllDay ? QStringLiteral("Y") : QStringLiteral("N")}
            .join(QLatin1Char('^')),
        note};
}

void VisitEndBook::setOfferAllDay(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_offerAllDay = on;
}

QList<EndedVisit> VisitEndBook::endedVisits() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy taken under the lock, so callers can iterate without holding it.
    return m_ended;
}

std::optional<EndedVisit> VisitEndBook::endedVisit(const QString& beaconID) const
{
    QMutexLocker lock(&m_mutex);
    // Searches from the end, so the most recently ended visit of the beacon wins.
    for (auto it = m_ended.crbegin(); it != m_ended.crend(); ++it) {
        if (it->beaconID == beaconID)
            return *it;
    }
    return std::nullopt;
}

int VisitEndBook::termsSignatures() const
{
    QMutexLocker lock(&m_mutex);
    return m_terms;
}

int VisitEndBook::traineeSignatures() const
{
    QMutexLocker lock(&m_mutex);
    return m_trainee;
}

QStringList VisitEndBook::allDayContinuations() const
{
    QMutexLocker lock(&m_mutex);
    return m_allDay;
}

} // namespace hc::localservice
