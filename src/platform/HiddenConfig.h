#pragma once
// The app's hidden values: carrier hosts, the fallback address, API, session and page paths and
// link texts, each kept encoded with the hidden-string codec (HiddenString.h).
//
// The compiled-in defaults point every host at loopback (127.0.0.1). A JSON file may override any
// of them: one object whose members are the names below and whose values are ENCODED texts, e.g.
//     { "hostK": "yQJ7IaPdyC3t", "fallbackHost": "yQJ7IaPdyC3t" }
// (`homecare --encode-hidden TEXT` prints the encoded form of TEXT). Every value is decoded when
// the configuration is made: a file that is not a JSON object, an unknown name, a value that is
// not a text or does not decode, or a decoded host or path that is empty, is a configuration
// error, reported by name and never turned into an empty or "(null)" host.
//
// current() is the configuration in use (the defaults until install() replaces them); thread-safe.
#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace hc {

enum class HiddenKey {
    HostK,                    // "hostK": host of carrier letter "K" (also its push server)
    HostS,                    // "hostS": host of carrier letter "S"
    HostL,                    // "hostL": host of carrier letter "L"
    FallbackHost,             // "fallbackHost": host used without a (known) carrier, port "8002"
    Port,                     // "port": a port text that server selection only logs
    ApiPath,                  // "apiPath": path of every work-code request under the server base
    SessionPath,              // "sessionPath": path of session set-up and refresh
    NoticePagePath,           // "noticePagePath": notice-by-code and emergency notice page
    TermsPagePath,            // "termsPagePath": terms-agreement page
    TermsLinkText,            // "termsLinkText": marks a terms-detail link
    NoticeListPagePath,       // "noticeListPagePath": notice list (placeholders %1 login ID, %2 page)
    NoticeLinkPath,           // "noticeLinkPath": marks a notice-detail link
    SchedulePagePath,         // "schedulePagePath": recipient schedule page
    AgencyManagerPagePath,    // "agencyManagerPagePath": main screen page of the agency manager
    RecipientPagePath,        // "recipientPagePath": main screen page of the recipient
    ContractStatusLinkText,   // "contractStatusLinkText": main screen link, contract and service status
    TagApplicationLinkText,   // "tagApplicationLinkText": main screen link, tag application status
    EvaluationDateLinkText,   // "evaluationDateLinkText": main screen link, evaluation date enquiry
    PlanPagePath,             // "planPagePath": side menu, recipient's plan
    ReceivedServicesPagePath, // "receivedServicesPagePath": side menu, received services
    CareRecordPagePath,       // "careRecordPagePath": side menu, care record
};
inline constexpr int kHiddenKeyCount = int(HiddenKey::CareRecordPagePath) + 1;

struct HiddenConfigLoadResult;

class HiddenConfig
{
public:
    using LoadResult = HiddenConfigLoadResult;

    static const HiddenConfig& defaults();
    // The defaults with the members of json (an object of encoded texts) put in their place.
    static LoadResult fromJson(const QByteArray& json);
    static LoadResult fromFile(const QString& path);

    static std::shared_ptr<const HiddenConfig> current();
    static void install(HiddenConfig config);
    static void resetToDefaults();

    static QString keyName(HiddenKey key);

    QString encoded(HiddenKey key) const { return m_encoded[std::size_t(key)]; }
    QString value(HiddenKey key) const { return m_decoded[std::size_t(key)]; } // always decodable

private:
    HiddenConfig() = default;
    static std::optional<QString> setValue(HiddenConfig& config, HiddenKey key, const QString& encoded);

    std::array<QString, kHiddenKeyCount> m_encoded;
    std::array<QString, kHiddenKeyCount> m_decoded;
};

struct HiddenConfigLoadResult
{
    std::optional<HiddenConfig> config; // nullopt on error
    QString error;                      // names the offending member
};

} // namespace hc
