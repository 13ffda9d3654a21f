// The entry conditions of the tag reply's next step for the beacon and the NFC variant: a missing
// dictionary, an empty header, an error text, a refusal, an empty data text for the codes that read
// a record and for those that do not, and records that cannot be read.
#include "visit/BeaconTagReply.h"

#include <QtTest>

using namespace hc;

// Registered so these enums can serve as QTest data columns.
Q_DECLARE_METATYPE(hc::TagVariant)
Q_DECLARE_METATYPE(hc::TagStep)

namespace {
// An eleven-field record separated by ^, used for the codes that read one. The 8-field row cuts it
// with section to show that code 91 needs more fields.
const QString kEnd = QStringLiteral("B1^홍길동^001^20261214090000^20261214100000^60^R0001^3^^Y^N");
}

class TestBeaconTagReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows change one input at a time from a complete reply. h is a non-empty header, response
    // code "00" goes on to a step while "E1" gives Nothing, replyWorkCode picks the step, and "x"
    // is a data text.
    void step_data()
    {
        QTest::addColumn<TagVariant>("variant");
        QTest::addColumn<bool>("dictionary");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("replyWorkCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<TagStep>("step");
        const auto b = TagVariant::Beacon;
        const auto n = TagVariant::Nfc;
        const QString h = QStringLiteral("11^00^20261214100000^0^");
        // Without a dictionary only the error text matters: ErrorPopup for either variant when it
        // is present, Nothing when it is absent.
        QTest::newRow("beacon, no reply, error") << b << false << ""
                                                 << ""
                                                 << ""
                                                 << "" << true << TagStep::ErrorPopup;
        QTest::newRow("nfc, no reply, error") << n << false << ""
                                              << ""
                                              << ""
                                              << "" << true << TagStep::ErrorPopup;
        QTest::newRow("no reply, no error") << n << false << ""
                                            << ""
                                            << ""
                                            << "" << false << TagStep::Nothing;
        // With a dictionary but an empty header, neither variant gets a step, even with a known
        // work code.
        QTest::newRow("nfc, empty header: the common alert only") << n << true << ""
                                                                  << "00"
                                                                  << "11"
                                                                  << "x" << false << TagStep::Nothing;
        QTest::newRow("beacon, empty header") << b << true << ""
                                              << "00"
                                              << "11"
                                              << "x" << false << TagStep::Nothing;
        // An error text next to a reply stops the NFC variant with ErrorPopup, while the beacon
        // variant goes on to the step of its work code.
        QTest::newRow("nfc, error text with a reply") << n << true << h << "00"
                                                      << "11"
                                                      << "x" << true << TagStep::ErrorPopup;
        QTest::newRow("beacon, error text with a reply goes on") << b << true << h << "00"
                                                                 << "41"
                                                                 << "" << true << TagStep::Minimum30;
        QTest::newRow("refused") << b << true << h << "E1"
                                 << "11"
                                 << "x" << false << TagStep::Nothing;
        // Work code 11 with empty data starts care for the beacon variant but gives Nothing for
        // NFC.
        QTest::newRow("beacon 11, empty D") << b << true << h << "00"
                                            << "11"
                                            << "" << false << TagStep::StartCare;
        QTest::newRow("nfc 11, empty D") << n << true << h << "00"
                                         << "11"
                                         << "" << false << TagStep::Nothing;
        QTest::newRow("nfc 15") << n << true << h << "00"
                                << "15"
                                << "x" << false << TagStep::StartManager;
        // For NFC, codes 41 and 61 need no data text and give Minimum30 and Minimum40.
        QTest::newRow("nfc 41, empty D") << n << true << h << "00"
                                         << "41"
                                         << "" << false << TagStep::Minimum30;
        QTest::newRow("nfc 61, empty D") << n << true << h << "00"
                                         << "61"
                                         << "" << false << TagStep::Minimum40;
        // Code 91 needs the full record: the first 8 fields of kEnd give Nothing.
        QTest::newRow("91") << b << true << h << "00"
                            << "91" << kEnd << false << TagStep::End;
        QTest::newRow("91, 8 fields") << b << true << h << "00"
                                      << "91" << kEnd.section(u'^', 0, 7) << false << TagStep::Nothing;
        QTest::newRow("23") << n << true << h << "00"
                            << "23" << kEnd << false << TagStep::Signature;
        // Among the counts tried, code 31 accepts records of exactly 5 or 12 fields. Records of 4,
        // 6 and 11 fields give Nothing, so a trailing empty field counts toward the total.
        QTest::newRow("31, 5 fields") << b << true << h << "00"
                                      << "31"
                                      << "B1^김^001^20261213090000^R2" << false << TagStep::NotEndStart;
        QTest::newRow("31, 6 fields") << b << true << h << "00"
                                      << "31"
                                      << "B1^김^001^20261213090000^R2^" << false << TagStep::Nothing;
        QTest::newRow("31, 11 fields") << b << true << h << "00"
                                       << "31"
                                       << "B1^김^001^2026^R2^^^^^^" << false << TagStep::Nothing;
        QTest::newRow("31, 12 fields") << b << true << h << "00"
                                       << "31"
                                       << "B1^김^001^2026^R2^^^^^^^1" << false << TagStep::NotEndStart;
        QTest::newRow("31, 4 fields") << b << true << h << "00"
                                      << "31"
                                      << "B1^김^001^2026" << false << TagStep::Nothing;
        // A work code with no step of its own gives Nothing.
        QTest::newRow("unknown code") << b << true << h << "00"
                                      << "12"
                                      << "x" << false << TagStep::Nothing;
    }
    void step()
    {
        QFETCH(TagVariant, variant);
        QFETCH(bool, dictionary);
        QFETCH(QString, header);
        QFETCH(QString, code);
        QFETCH(QString, replyWorkCode);
        QFETCH(QString, data);
        QFETCH(bool, hasError);
        QFETCH(TagStep, step);
        TagReplyInput input;
        input.hasDictionary = dictionary;
        input.headerText = header;
        input.responseCode = code;
        input.replyWorkCode = replyWorkCode;
        input.data = data;
        // input.error keeps its default unless the row asks for an error.
        if (hasError)
            input.error = QStringLiteral("서버 연결이 원활하지 못합니다.");
        QCOMPARE(tagReplyStep(variant, input), step);
    }
};

QTEST_GUILESS_MAIN(TestBeaconTagReply)
#include "tst_beacon_tag_reply.moc"
