// The stand-in's visit end and signature work codes: a table of requests (the three record
// layouts, the signed flag against F2, broken records and files, the user type against the work
// code, "43", "02", "64") with the reply each gets and what the stand-in keeps.
#include "localservice/VisitEndBook.h"

#include "report/SignatureImage.h"

#include <QtTest>

using namespace hc;
using namespace hc::localservice;

namespace {

// A Base64 JPEG as the form brings it (the app's "%2B" already read as "+").
QByteArray signature()
{
    // A 200 by 120 picture, so the square check in answers() shows the kept signature does not
    // keep the size the form sent.
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QString text = SignatureImageText::fromImage(image).text;
    // SignatureImageText's text may carry "%2B" for "+"; putting the "+" back leaves plain Base64,
    // which is all ASCII, so toLatin1 loses nothing.
    return text.replace(QStringLiteral("%2B"), QStringLiteral("+")).toLatin1();
}

// Ten caret-joined fields with the work code first and the user type fourth, which the book checks
// against each other ("91" wants "01", "23" wants "04"); the empty last field makes the text end
// in "^".
QString visitEndHeader(const QString& workCode, const QString& userType)
{
    return QStringList{workCode, "K", "R", userType, "01012345678", "Simulator", "I", "13.5", "215", ""}.join(
        '^');
}

// Every well-formed record ends in a caret: {"a", "b"} gives "a^b^". The "no final ^" row joins
// without it to get a refusal.
QString record(QStringList fields)
{
    return fields.join('^') + QLatin1Char('^');
}

// Gives 59 fields when count is 59 (3 + 24 + 6 + 24 + 2) and 11 fields for any other count (3 + 6
// + 2). The flag is the last field but one: "N" must come with F2 and "Y" without it.
QStringList careRecord(int count, const QString& flag)
{
    QStringList f{"B1", "20261214153000", "A1"};
    if (count == 59) {
        // Fields 4 to 27, all blank except field 10 (index 9), which must be "000"; the "field 10
        // not 000" row changes exactly that index.
        for (int i = 4; i <= 27; ++i)
            f << (i == 10 ? "000" : " ");
        // Fields 28 to 33 of the long layout hold the same six values the 11-field layout puts at
        // fields 4 to 9.
        f << "37.500000"
          << "127.000000"
          << "0.000000"
          << " "
          << "3"
          << " ";
        for (int i = 34; i <= 57; ++i)
            f << " ";
    } else {
        f << "37.500000"
          << "127.000000"
          << "0.000000"
          << " "
          << "3"
          << " ";
    }
    // Flag and date close both layouts: fields 58 and 59 of the long one, fields 10 and 11 of the
    // short one.
    f << flag << "20190612";
    return f;
}

// The ten-field record sent under work code "23" by user type "04".
const QStringList kOtherRecord{"B2", "20261214153000", "A2", "0.000000", "0.000000", "0.000000", " ", "", "N",
                               "N"};
} // namespace

class TestVisitEndBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("files"); // 0 none, 1 F1, 2 F1 and F2, -1 F1 not an image
        QTest::addColumn<QString>("replyWorkCode");
        QTest::addColumn<QString>("responseCode");
        // How many ended visits the book holds after the request: 1 for an accepted visit end, 0
        // otherwise.
        QTest::addColumn<int>("kept");
        // Every refused row also expects an empty reply work code and nothing kept.
        const QString ok = QStringLiteral("00"), bad = QStringLiteral("99");
        // An accepted "91" is answered with work code "92", an accepted "23" with "24".
        QTest::newRow("59 fields, signed") << "91"
                                           << "01" << record(careRecord(59, "N")) << 2 << "92" << ok << 1;
        QTest::newRow("59 fields, skipped") << "91"
                                            << "01" << record(careRecord(59, "Y")) << 1 << "92" << ok << 1;
        QTest::newRow("11 fields") << "91"
                                   << "01" << record(careRecord(11, "Y")) << 1 << "92" << ok << 1;
        QTest::newRow("10 fields, service manager") << "23"
                                                    << "04" << record(kOtherRecord) << 1 << "24" << ok << 1;
        // The flag and F2 must agree: "N" without F2 and "Y" with it are both refused.
        QTest::newRow("signed without F2") << "91"
                                           << "01" << record(careRecord(59, "N")) << 1 << "" << bad << 0;
        QTest::newRow("skipped with F2") << "91"
                                         << "01" << record(careRecord(59, "Y")) << 2 << "" << bad << 0;
        QTest::newRow("F1 not a JPEG") << "91"
                                       << "01" << record(careRecord(59, "N")) << -1 << "" << bad << 0;
        QTest::newRow("no F1") << "23"
                               << "04" << record(kOtherRecord) << 0 << "" << bad << 0;
        // mid(1) drops the first field, so the record has 58 fields and no layout fits it.
        QTest::newRow("58 fields") << "91"
                                   << "01" << record(careRecord(59, "N").mid(1)) << 2 << "" << bad << 0;
        {
            QStringList broken = careRecord(59, "N");
            broken[9] = QStringLiteral("0");
            QTest::newRow("59 fields, field 10 not 000") << "91"
                                                         << "01" << record(broken) << 2 << "" << bad << 0;
        }
        QTest::newRow("no final ^") << "91"
                                    << "01" << careRecord(59, "N").join('^') << 2 << "" << bad << 0;
        QTest::newRow("91 from a service manager")
            << "91"
            << "04" << record(careRecord(59, "N")) << 2 << "" << bad << 0;
        QTest::newRow("23 from a care worker") << "23"
                                               << "01" << record(kOtherRecord) << 1 << "" << bad << 0;
        QTest::newRow("10 fields, F2 too") << "23"
                                           << "04" << record(kOtherRecord) << 2 << "" << bad << 0;
        QTest::newRow("garbage") << "91"
                                 << "01"
                                 << "^^^" << 2 << "" << bad << 0;
        QTest::newRow("empty") << "23"
                               << "04"
                               << "" << 1 << "" << bad << 0;
        // "02" is accepted with F1 but keeps no visit and has no reply work code; it is refused
        // without F1 or with two fields.
        QTest::newRow("terms") << "02"
                               << ""
                               << "Y|Y^" << 1 << "" << ok << 0;
        QTest::newRow("terms without a signature") << "02"
                                                   << ""
                                                   << "Y|Y^" << 0 << "" << bad << 0;
        QTest::newRow("terms, two fields") << "02"
                                           << ""
                                           << "Y^Y^" << 1 << "" << bad << 0;
        // "64" from user type "05" is accepted and keeps no ended visit.
        QTest::newRow("trainee") << "64"
                                 << "05"
                                 << "QR-1^" << 1 << "" << ok << 0;
        // No visit has ended in this book, and the data matches none, so "43" is refused.
        QTest::newRow("all-day, unknown allow number") << "43"
                                                       << "01"
                                                       << "A9" << 0 << "" << bad << 0;
        QTest::newRow("all-day with ^") << "43"
                                        << "01"
                                        << "A1^" << 0 << "" << bad << 0;
    }
    void answers()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, userType);
        QFETCH(QString, data);
        QFETCH(int, files);
        QFETCH(QString, replyWorkCode);
        QFETCH(QString, responseCode);
        QFETCH(int, kept);
        VisitEndBook book;
        // The form always has three file fields: F1, F2 and an always empty third. With files at
        // -1, F1 is Base64 that does not decode as a picture.
        QList<QByteArray> form{files == -1  ? QByteArray("bm90IGFuIGltYWdl")
                               : files >= 1 ? signature()
                                            : QByteArray(),
                               files == 2 ? signature() : QByteArray(), QByteArray()};
        // answer() returns an optional; every work code in the table gets a reply, refusals
        // included.
        const auto answer = book.answer(workCode, visitEndHeader(workCode, userType), data, form,
                                        QDateTime::currentDateTime());
        QVERIFY(answer);
        QCOMPARE(answer->responseCode, responseCode);
        QCOMPARE(answer->replyWorkCode, replyWorkCode);
        QCOMPARE(book.endedVisits().size(), kept);
        // Every reply carries a non-empty note, refused ones too.
        QVERIFY(!answer->note.isEmpty());
        if (kept) {
            const EndedVisit visit = book.endedVisits().first();
            // Square although the sent picture is 200 by 120.
            QCOMPARE(visit.workerSignature.width(), visit.workerSignature.height());
            // The recipient signature is present only when F2 was sent.
            QCOMPARE(visit.recipientSignature.isNull(), files != 2);
            // The book keeps the JPEG as it came, not a decoded picture; it still decodes.
            QCOMPARE(visit.workerSignature.jpeg(), QByteArray::fromBase64(signature()));
            QCOMPARE(visit.workerSignature.image().size(), visit.workerSignature.size());
        }
    }

    // A field that starts like a JPEG but does not decode is no signature.
    void brokenJpegIsNoSignature()
    {
        // The helper's Base64 JPEG is accepted; JPEG start bytes followed by undecodable data, an
        // empty field and a default KeptJpeg all give null.
        QVERIFY(!KeptJpeg::fromFileField(signature()).isNull());
        QVERIFY(KeptJpeg::fromFileField(QByteArray("\xFF\xD8\xFF\xE0garbage").toBase64()).isNull());
        QVERIFY(KeptJpeg::fromFileField(QByteArray()).isNull());
        QVERIFY(KeptJpeg().image().isNull());
    }

    void allDayAfterAVisitEnd()
    {
        VisitEndBook book;
        // Allows a "43" request to follow a visit end.
        book.setOfferAllDay(true);
        const auto end = book.answer("91", visitEndHeader("91", "01"), record(careRecord(11, "Y")),
                                     {signature(), QByteArray(), QByteArray()}, QDateTime::currentDateTime());
        QVERIFY(end);
        // The "91" reply data is the record's field 1, field 3 and flag: "B1", "A1" and "Y".
        QCOMPARE(end->data, QStringLiteral("B1^A1^Y"));
        // "A1" is the third field of the visit just ended.
        const auto allDay = book.answer("43", visitEndHeader("43", "01"), "A1", {},
                                        QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        QVERIFY(allDay);
        QCOMPARE(allDay->replyWorkCode, QStringLiteral("12"));
        // The allow number, then the passed time as year to second: 14 Dec 2026 15:00 gives
        // "20261214150000".
        QCOMPARE(allDay->data, QStringLiteral("A1^20261214150000"));
        QCOMPARE(book.allDayContinuations(), QStringList{"A1"});
        // Ended visits are looked up by the record's first field.
        QVERIFY(book.endedVisit("B1"));
        QVERIFY(!book.endedVisit("B9"));
        // A work code the book does not handle, here "14", gets no answer at all.
        QVERIFY(!book.answer("14", visitEndHeader("14", "01"), "", {}, QDateTime::currentDateTime()));
    }
};

QTEST_MAIN(TestVisitEndBook)
#include "tst_visit_end_book.moc"
