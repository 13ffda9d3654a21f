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
// error, reported by name and never turned into an empty or "(null)" host. So is a file that is not
// trusted (TrustedFile.h: not the user's own, or writable by others or by a group that holds other
// users, itself or where its link leads, or reached through a folder or link that others may
// change).
//
// "portOffset" (default 0) moves every port the app connects to at the service's hosts (the API
// ports of server selection, the push check, the push server's list and read ports and the
// notification service's default port) by that many; it decodes to a whole number from 0 to
// kMaxPortOffset, so that the highest of those ports stays a port. It follows a stand-in started
// with the same --port-offset.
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
    PortOffset,               // "portOffset": added to every port of the service's hosts
};
inline constexpr int kHiddenKeyCount = int(HiddenKey::PortOffset) + 1;

struct HiddenConfigLoadResult;

class HiddenConfig
{
public:
    using LoadResult = HiddenConfigLoadResult;

    static const HiddenConfig& defaults();
    // The defaults with the members of json (an object of encoded texts) put in their place.
    static LoadResult fromJson(const QByteArray& json);
    static LoadResult fromFile(const QString& path);

    // Sets the member "portOffset" of the hidden values file at path to offset, encoded (0 takes the
    // member out), keeping every other member as it is; a missing file is made, except for 0. The
    // file must hold a JSON object; it is written atomically, readable by its owner only. An empty
    // text when done, else why not (the file then stays as it was).
    static QString storePortOffset(const QString& path, int offset);
    // Likewise sets the hosts of every server ("hostK", "hostS", "hostL", "fallbackHost") to host,
    // encoded; the default host (127.0.0.1) takes them out. host must be a non-empty text.
    static QString storeServerHost(const QString& path, const QString& host);

    static std::shared_ptr<const HiddenConfig> current();
    static void install(HiddenConfig config);
    static void resetToDefaults();

    static QString keyName(HiddenKey key);

    QString encoded(HiddenKey key) const { return m_encoded[std::size_t(key)]; }
    QString value(HiddenKey key) const { return m_decoded[std::size_t(key)]; } // always decodable

    // The highest port the app connects to (the push check's 9800) plus the offset stays a port.
    static constexpr int kMaxPortOffset = 65535 - 9800;
    int portOffset() const { return m_portOffset; }
    // port moved by the port offset (for the app's own ports, which kMaxPortOffset keeps ports).
    int servicePort(int port) const { return port + m_portOffset; }
    // port moved by the port offset when the sum is still a port (1 to 65535), else nullopt: a
    // port from the settings may be as high as 65535 and must not wrap around to another port.
    std::optional<quint16> movedPort(int port) const
    {
        const int moved = port + m_portOffset;
        if (port < 1 || moved > 65535)
            return std::nullopt;
        return quint16(moved);
    }

private:
    HiddenConfig() = default;
    static std::optional<QString> setValue(HiddenConfig& config, HiddenKey key, const QString& encoded);

    std::array<QString, kHiddenKeyCount> m_encoded;
    std::array<QString, kHiddenKeyCount> m_decoded;
    int m_portOffset = 0;
};

struct HiddenConfigLoadResult
{
    std::optional<HiddenConfig> config; // nullopt on error
    QString error;                      // names the offending member
};

} // namespace hc
