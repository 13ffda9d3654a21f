// The three visit records of a tagging reply and the text helpers they use, on input read both as
// UTF-8 and as raw UTF-16 (which can hold unpaired surrogates).
#include "model/RecordText.h"
#include "model/VisitRecords.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Swallows every Qt log message, so the warnings printed for rejected records do not flood the
// fuzzer's output.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Aborts on a failed property, so the fuzzer records it as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isYesNo(const QString& text)
{
    return text == u"Y" || text == u"N";
}

// Parses one text as each of the three records. Each record must succeed exactly when splitFields
// finds at least its mandatory field count, and a record that fails must leave its fields empty.
void parseAll(const QString& text)
{
    const qsizetype fieldCount = hc::model::splitFields(text).size();

    QVTBeaconProcess_Start start;
    const bool startOk = start.initWithString(text);
    check(startOk == (fieldCount >= QVTBeaconProcess_Start::kMandatoryFieldCount));
    if (!startOk)
        check(start.service24Yn().isEmpty() && start.startDate().isEmpty() && start.beaconID().isEmpty());
    // startDate and startTime are set together or not at all, whether parsing succeeded or not.
    check(start.startDate().isEmpty() == start.startTime().isEmpty());

    QVTBeaconProcess_End end;
    const bool endOk = end.initWithString(text);
    check(endOk == (fieldCount >= QVTBeaconProcess_End::kMandatoryFieldCount));
    // carNumList is present exactly when parsing succeeded, and it then holds at least one entry.
    check(end.carNumList().has_value() == endOk);
    if (endOk) {
        bool isNumber = false;
        end.time_total().toInt(&isNumber);
        check(isNumber);
        check(!end.carNumList()->isEmpty());
        // Besides the three known service types, an accepted record may hold 0.
        check(end.serviceType() == 0 || end.serviceType() == QVTServiceType_Care ||
              end.serviceType() == QVTServiceType_Bath || end.serviceType() == QVTServiceType_Nurse);
    } else {
        check(end.serviceType() == QVTServiceType_None && end.time_total().isEmpty());
    }

    QVTBeaconProcess_NotEndStart open;
    const bool openOk = open.initWithString(text);
    check(openOk == (fieldCount >= QVTBeaconProcess_NotEndStart::kMandatoryFieldCount));
    check(openOk ? isYesNo(open.two_hour_restriction()) : open.two_hour_restriction().isEmpty());

    // The helpers on the raw text as well.
    const QString trimmed = hc::model::trimBlanksAndTabs(text);
    // Trimming an already trimmed text must change nothing.
    check(hc::model::trimBlanksAndTabs(trimmed) == trimmed);
    bool isNumber = false;
    // leadingIntegerText must give text that toInt accepts, whatever the input.
    hc::model::leadingIntegerText(text).toInt(&isNumber);
    check(isNumber);
    // splitTimestamp succeeds only on texts of 14 characters, and then its parts are 4 code units
    // longer than the text: 14 units give 18.
    if (const auto parts = hc::model::splitTimestamp(text))
        check(hc::model::characterCount(text) == 14 &&
              parts->date.size() + parts->time.size() == text.size() + 4);
    else
        check(hc::model::characterCount(text) != 14);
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
    // Reads the raw bytes as UTF-16 code units and drops an odd last byte, so 7 bytes give 3
    // units; unpaired surrogates reach the parsers this way.
    parseAll(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
