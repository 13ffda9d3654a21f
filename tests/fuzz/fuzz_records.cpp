// Every record list parser, the reply header and the login record on the same input, read both as
// UTF-8 and as raw UTF-16 (which can hold unpaired surrogates).
#include "model/QVTResponse_Header.h"
#include "model/QVTResponse_Login.h"
#include "model/RecordLists.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// True when trimming blanks and tabs leaves the text unchanged, so a parsed name has no blanks or
// tabs at either end.
bool isTrimmed(const QString& text)
{
    return hc::model::trimBlanksAndTabs(text) == text;
}

// A list either fails whole or holds one record per piece.
template <typename List, typename Check> void parseList(const QString& text, Check&& checkRecord)
{
    const auto records = List::initWithString(text);
    // For example, a text that splits into three pieces must yield either no records or exactly
    // three.
    check(records.isEmpty() || records.size() == hc::model::splitRecords(text).size());
    for (const auto& record : records)
        checkRecord(record);
}

void parseAll(const QString& text)
{
    // Counted once and used as the expected outcome for both the header and the login record.
    const qsizetype fieldCount = hc::model::splitFields(text).size();

    QVTResponse_Header header;
    // The header must succeed exactly when there are at least kFieldCount fields. Fewer must fail,
    // and any more must still succeed.
    check(header.initWithString(text) == (fieldCount >= QVTResponse_Header::kFieldCount));
    (void)header.appUpgradeDescription();

    QVTResponse_Login login;
    // A login record with fewer than five fields may only be accepted when its agreement flag
    // reads "Y".
    if (login.initWithString(text))
        check(fieldCount >= 5 || login.agreeYn() == u"Y");

    parseList<QVTReciver_List>(text, [](const QVTReciver& r) { check(isTrimmed(r.name())); });
    parseList<QVTReciver_List_Beacon>(text, [](const QVTReciver_Beacon& r) {
        check(isTrimmed(r.name()));
        // Records from the beacon receiver list never carry an allowNumEnc value.
        check(r.allowNumEnc().isEmpty());
    });
    parseList<QVTHelper_List>(text, [](const QVTHelper& r) { check(isTrimmed(r.name())); });
    parseList<QVTAgency_List>(text, [](const QVTAgency& r) { check(isTrimmed(r.name())); });
    parseList<QVTSchedule_List>(
        text, [](const QVTSchedule& r) { check(isTrimmed(r.receiver_name()) && isTrimmed(r.agencyName())); });
    parseList<QVTOfferHistory_List>(text, [](const QVTOfferHistory& r) {
        check(isTrimmed(r.receiver_name()) && isTrimmed(r.agencyName()));
    });
    // These three lists are only checked for crashes, with no check on each record.
    parseList<QVTStudent_List>(text, [](const QVTStudent_DayInfo&) {});
    parseList<QVTManagerSchedule_List>(text, [](const QVTManagerSchedule&) {});
    parseList<QVTManagerOfferHistory_List>(text, [](const QVTOfferHistory&) {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(&discardMessage); // the failure lines are still formatted, not printed
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parseAll(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The same bytes are read as UTF-16 code units, so an odd final byte is dropped.
    parseAll(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
