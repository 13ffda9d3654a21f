#pragma once
// The stand-in's side of the end of a visit and of the two other signatures: it answers
//   "91"  a care worker's visit end (request header field 3 "01"): the VisitEndRecord must have
//         59 fields (with the report blocks) or 11 (without), each followed by "^", end with
//         "20190612", and carry "N" (recipient signed: F1 and F2) or "Y" (skipped: F1 only) in
//         its signed-flag field; F1/F2 must be Base64 JPEG images. Reply "92", "00", D
//         "beaconID^allowNum^Y|N" (Y: all-day care offered, a test switch).
//   "23"  any other user's visit end: 10 fields, the last two "N", F1 a JPEG. Reply "24", "00".
//   "43"  all-day continuation: D the allow number with no "^" of a visit ended here. Reply "12",
//         "00", D "allowNum^<start timestamp>".
//   "02"  terms signature: D "<agreement text>^", F1 a JPEG. Reply "00".
//   "64"  trainee signature: D "<QR text>^", F1 a JPEG. Reply "00", D "<message>^".
// A request that breaks these rules gets response code "99" with a message saying what is wrong
// (never a crash). Accepted visit ends are kept, with both images decoded, per beacon: the visit of
// that beacon has ended, so its next tag starts a new one. ("05", the logout, is the accounts'.)
// Thread-safe.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::localservice {

struct VisitEndAnswer
{
    QString replyWorkCode; // empty: the request's
    QString responseCode;
    QString message;
    QString data;
    QString note; // for the request log: no signature data, no remark text
};

// A signature image as it arrived: the JPEG bytes and the picture's size, checked to decode when
// kept; decoded again only when asked (a decoded 150-pixel picture takes 90 kB, its JPEG about 1).
class KeptJpeg
{
public:
    KeptJpeg() = default;
    // The Base64 JPEG of a form field; null when it is not one that decodes.
    static KeptJpeg fromFileField(const QByteArray& fileField);

    bool isNull() const { return m_jpeg.isEmpty(); }
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    const QByteArray& jpeg() const { return m_jpeg; }
    QImage image() const;

private:
    QByteArray m_jpeg;
    QSize m_size;
};

struct EndedVisit
{
    QString workCode; // "91" or "23"
    QString userType; // request header field 3
    QString beaconID;
    QString allowNum;
    QStringList fields;        // the record's fields (without the trailing empty one)
    KeptJpeg workerSignature;    // F1
    KeptJpeg recipientSignature; // F2, null when skipped or not sent
    QDateTime endedAt;
};

class VisitEndBook
{
public:
    static bool isVisitEndWorkCode(const QString& workCode);

    // files: the raw F1, F2, F3 form values (percent-decoded).
    std::optional<VisitEndAnswer> answer(const QString& workCode, const QString& header, const QString& data,
                                         const QList<QByteArray>& files, const QDateTime& now);

    // Test switch: "91" replies offer all-day care (D field 2 "Y").
    void setOfferAllDay(bool on);

    QList<EndedVisit> endedVisits() const;
    // The last ended visit of a beacon, if any.
    std::optional<EndedVisit> endedVisit(const QString& beaconID) const;
    int termsSignatures() const;
    int traineeSignatures() const;
    QStringList allDayContinuations() const; // allow numbers approved by "43"

    // A Base64 JPEG of a form field as an image; null when it is not one.
    static QImage jpegImage(const QByteArray& fileField) { return KeptJpeg::fromFileField(fileField).image(); }

private:
    VisitEndAnswer visitEnd(const QString& workCode, const QString& userType, const QString& data,
                            const QList<QByteArray>& files, const QDateTime& now);

    mutable QMutex m_mutex;
    bool m_offerAllDay = false;
    QList<EndedVisit> m_ended;
    int m_terms = 0;
    int m_trainee = 0;
    QStringList m_allDay;
};

} // namespace hc::localservice
