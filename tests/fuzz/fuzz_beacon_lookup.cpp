// The beacon lookup reply ("14") and the recipient choice built from it, on input read both as
// UTF-8 and as raw UTF-16 (which can hold unpaired surrogates); then the tag reply's next step for
// the same text as record data under every reply work code and both variants.
#include "visit/BeaconLookupReply.h"
#include "visit/BeaconTagReply.h"

#include <QSet>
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

void parseAll(const QString& text)
{
    const hc::BeaconLookupReply reply = hc::BeaconLookupReply::parse(text);
    check(!reply.key.contains(QLatin1Char('^')));
    check(text.startsWith(reply.key));
    const QList<hc::BeaconChoiceEntry> entries = hc::beaconChoiceEntries(reply.rows);
    // Every row exactly once, each entry naming its own row.
    check(entries.size() == reply.rows.size());
    QSet<int> rows;
    for (const hc::BeaconChoiceEntry& entry : entries) {
        check(entry.row >= 0 && entry.row < reply.rows.size());
        check(!rows.contains(entry.row));
        rows.insert(entry.row);
        check(entry.code == reply.rows.at(entry.row).allowNum());
        check(entry.title.endsWith(QStringLiteral(" (%1)").arg(reply.rows.at(entry.row).beaconID())));
    }

    for (const char* code : {"11", "15", "91", "23", "31", "41", "61", "99"}) {
        for (const hc::TagVariant variant : {hc::TagVariant::Beacon, hc::TagVariant::Nfc}) {
            hc::TagReplyInput input;
            input.hasDictionary = true;
            input.headerText = QStringLiteral("10^00^20261214100000^0^");
            input.responseCode = QStringLiteral("00");
            input.replyWorkCode = QString::fromLatin1(code);
            input.data = text;
            const hc::TagStep step = hc::tagReplyStep(variant, input);
            check(step != hc::TagStep::ErrorPopup);
            if (variant == hc::TagVariant::Nfc && text.isEmpty())
                check(step == hc::TagStep::Nothing || step == hc::TagStep::Minimum30 ||
                      step == hc::TagStep::Minimum40);
        }
    }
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
    parseAll(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
