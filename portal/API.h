#pragma once

#include "portal/PortalHosts.h"
#include "portal/QueryString.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::os {
class CancelToken;
}

namespace corvath::portal {

class CurlSession;
class FilesInFlight;

// The portal's JSON interface, authenticated by the cookies of the browser
// session that signed in. One method per portal operation the download runs
// use; the operations nothing calls yet are FurtherOperations, over this
// client's connections.
//
// Conventions of this class:
// - Results are JSON values in the member order the portal sent them
//   (`Json` is nlohmann::ordered_json). "No value" is JSON null: a result
//   that does not exist, or a member that the portal sent as null.
// - A parameter of type `Param` that holds no value is left out of the query
//   (or sent as null in a POST body). String literals convert to `Param`.
// - A request ends with os::Cancelled within moments of a cancel of the
//   token given, even while the portal sends nothing; a request that takes
//   longer than the hosts' requestTimeout ends with a Timeout
//   PortalTransportError.
// - A request that cannot be completed throws PortalTransportError; a reply that is
//   not JSON, or lacks a member the operation reads, throws ReplyError. The
//   few operations that answer otherwise say so.
// - The HTTP status of a reply is not looked at; the body decides.
// - Every request carries the same 13 headers, fixed at construction, with
//   the cookie line taken once from the records given; cookies the portal
//   sets later are not kept.
// - One connection per host is kept open and reused. Not for use by two
//   threads at once; move-only.
class API {
  public:
    using Json = nlohmann::ordered_json;
    using Param = std::optional<std::string>;

    // Where the client's diagnostic lines go: the program's own output, which
    // keeps lines of different threads whole. Never given a secret.
    using LineSink = std::function<void(std::string_view line)>;

    // `cookies`: records with at least `name` and `value` (WebDriver's Get All
    // Cookies); `documentFolder`: where getDRC_document writes, the file
    // locations' "DRC03_PDF"; `printLine`: the program's line output;
    // `cancel`: the program's cancellation, which must outlive the client.
    // The addresses are built from the hosts. Sends nothing. Throws
    // std::invalid_argument for unusable cookie records or no `printLine`.
    API(const nlohmann::json& cookies, const PortalHosts& hosts,
        std::filesystem::path documentFolder, LineSink printLine, const os::CancelToken& cancel);
    ~API();
    API(API&&) noexcept;
    API& operator=(API&&) noexcept;
    API(const API&) = delete;
    API& operator=(const API&) = delete;

    // The 13 header lines every request carries, in libcurl's form
    // ("Name: value"; an empty cookie line is "Cookie;", sent as "Cookie:").
    const std::vector<std::string>& headers() const { return headers_; }

    // --- Operations the download runs use ---

    // The whole reply (the taxpayer's profile; `gstin` is read from it).
    Json getUserDetails();
    // `data` of the drop-down reply; null on any failure, which it swallows.
    Json getDropDown(bool annualRtnFlg = false);
    // The `value` of the first month entry named `fy_month` (any letter case)
    // in the year entry whose `year` is exactly `period`; null when none
    // matches or the drop-down failed. One drop-down request per call.
    Json getReturnPeriod(const Param& period, const Param& fy_month);
    // A JSON result as a query parameter: text as it is, null as no value,
    // any other value as its JSON text (a number 42023 as "42023"). Turns
    // the result of getReturnPeriod into the period of getRoleStatus.
    static Param asParam(const Json& value);
    // An empty array when the reply's `status` is the number 0, else `data`'s
    // `user` (the user records with their `returns`).
    Json getRoleStatus(const Param& return_period, const Param& user_type = "NT");
    // The whole reply: the DRC-03 cases between two dates (dd/mm/yyyy).
    Json getDRC3_CaseSearch(const Param& start_date, const Param& end_date);
    // The whole reply: document id -> hash. Prints its request body as one
    // line first.
    Json getDRC3_encryptDocs(const Param& arn, const Json& doc_ids);
    // Writes the document to "<doc_id>.pdf" in the document folder,
    // streamed in pieces of up to 1 KiB. An id that is not a plain file name
    // (see unusableFileNameReason), or no id, sends nothing and writes
    // nothing. The file appears under its name only once the whole body has
    // arrived; an earlier file of that name stays as it was when the request
    // fails: DocumentRefused when the portal answers with a status outside
    // 2xx, or with a body that is empty, a web page or a JSON reply (told by
    // its first bytes; an error body is never taken for the document),
    // PortalTransportError when the connection fails or breaks,
    // std::filesystem::filesystem_error when the file cannot be written,
    // WritingStopped or os::Cancelled when the program closed in the middle.
    void getDRC_document(const Param& arn, const Param& doc_id, const Param& ehash,
                         const Param& doc_name);
    // Where getDRC_document writes, as given at construction.
    const std::filesystem::path& documentFolder() const { return documentFolder_; }
    // The temporary file of the document being written, for the shutdown to
    // remove (FilesInFlight::removeAll, safe from any thread). Shared, so it
    // outlives this client if need be.
    std::shared_ptr<FilesInFlight> filesInFlight() const { return filesInFlight_; }

  private:
    // The operations nothing in the program calls yet go out over this
    // client's connections and read its addresses.
    friend class FurtherOperations;

    // The addresses of the operations, by the portal's names for them.
    struct Endpoints;

    std::string getText(const std::string& address, const std::vector<QueryParameter>& query);
    Json getJson(const std::string& address, const std::vector<QueryParameter>& query);
    Json postJson(const std::string& address, const Json& body);

    std::unique_ptr<const Endpoints> endpoints_;
    std::vector<std::string> headers_;
    std::filesystem::path documentFolder_;
    LineSink printLine_;
    std::shared_ptr<FilesInFlight> filesInFlight_;
    // Behind a pointer so that libcurl stays out of this header.
    std::unique_ptr<CurlSession> session_;
};

} // namespace corvath::portal
