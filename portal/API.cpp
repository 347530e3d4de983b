/*
 * Carries out portal operations as HTTP requests over one shared CurlSession. JSON operations go
 * through getJson or postJson, which hand the body to parseReply, and then pick out the members
 * they need. Documents take another path: their bytes stream piece by piece into a
 * DocumentReceiver and are not parsed here. Addresses and headers are fixed in the constructor, so
 * new cookies need a new client.
 */
#include "portal/API.h"

#include "portal/ApiEndpoints.h"
#include "portal/CookieLine.h"
#include "portal/CurlSession.h"
#include "portal/DocumentFileName.h"
#include "portal/DocumentReceiver.h"
#include "portal/FilesInFlight.h"
#include "portal/PortalError.h"
#include "portal/ReplyReading.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace corvath::portal {

using namespace replies;

namespace {

// The document goes to disk in pieces of this size, and is never held whole.
constexpr std::size_t documentPieceSize = 1024;

std::vector<std::string> headerLines(const std::string& returnsOrigin, const std::string& cookies) {
    // CurlSession appends its own Expect line, and a Content-Type line for a POST, so neither
    // belongs in this list.
    return {
        "Connection: keep-alive",
        R"(sec-ch-ua: " Not A;Brand";v="99", "Chromium";v="99", "Google Chrome";v="99")",
        "Accept: application/json, text/plain, */*",
        "sec-ch-ua-mobile: ?0",
        "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
        "Gecko) Chrome/99.0.4844.51 Safari/537.36",
        R"(sec-ch-ua-platform: "Windows")",
        "Sec-Fetch-Site: same-origin",
        "Sec-Fetch-Mode: cors",
        "Sec-Fetch-Dest: empty",
        "Referer: " + returnsOrigin + "/returns/auth/gstr1",
        "Accept-Encoding: gzip, deflate, br",
        "Accept-Language: en-IN,en-GB;q=0.9,en-US;q=0.8,en;q=0.7",
        // "Cookie:" with nothing after it would make libcurl drop the header;
        // "Cookie;" sends it with an empty value.
        cookies.empty() ? std::string("Cookie;") : "Cookie: " + cookies,
    };
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for most negative values,
    // which bytes above 127 become where plain char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Members are built in the order the header declares them, whatever the order here; session_ has
// to stay declared after headers_, which it reads.
API::API(const nlohmann::json& cookies, const PortalHosts& hosts,
         std::filesystem::path documentFolder, LineSink printLine, const os::CancelToken& cancel)
    : endpoints_(std::make_unique<const Endpoints>(hosts)),
      headers_(headerLines(PortalHosts::origin(hosts.returns), cookieLine(cookies))),
      documentFolder_(std::move(documentFolder)), printLine_(std::move(printLine)),
      filesInFlight_(std::make_shared<FilesInFlight>()),
      session_(
          std::make_unique<CurlSession>(headers_, hosts.caFile, cancel, hosts.requestTimeout)) {
    if (!printLine_) {
        throw std::invalid_argument("the API client needs somewhere to print its lines");
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete Endpoints and
// CurlSession types to delete them.
API::~API() = default;
API::API(API&&) noexcept = default;
API& API::operator=(API&&) noexcept = default;

std::string API::getText(const std::string& address, const std::vector<QueryParameter>& query) {
    return session_->get(withQuery(address, query), maxJsonReplyBytes);
}

API::Json API::getJson(const std::string& address, const std::vector<QueryParameter>& query) {
    return parseReply(getText(address, query));
}

// The dumped text is a temporary that lives until post returns, which matters because libcurl
// reads the POST body in place without copying it.
API::Json API::postJson(const std::string& address, const Json& body) {
    return parseReply(session_->post(address, body.dump(), maxJsonReplyBytes));
}

// --- Operations the download runs use ---

API::Json API::getUserDetails() {
    return getJson(endpoints_->USER_PROFILE, {});
}

API::Json API::getDropDown(bool annualRtnFlg) {
    try {
        std::vector<QueryParameter> query;
        if (annualRtnFlg) {
            query.emplace_back("annualRtnFlg", "true");
        }
        return member(getJson(endpoints_->DROPDOWN, query), "data");
    } catch (const std::exception&) {
        // The caller treats a missing drop-down like a month it cannot find.
        return nullptr;
    }
}

API::Json API::getReturnPeriod(const Param& period, const Param& fy_month) {
    const Json dropDown = getDropDown();
    if (dropDown.is_null()) {
        return nullptr;
    }
    const Json& years = member(dropDown, "Years");
    if (!years.is_array()) {
        throw ReplyError(ReplyError::Kind::MissingMember, "drop-down `Years` is not a list",
                         previewOf(years));
    }
    // A matching year does not end the search: if none of its months fits, later entries with the
    // same year are tried too.
    for (const Json& year : years) {
        const Json& yearText = member(year, "year");
        if (!period || !yearText.is_string() || yearText.get_ref<const std::string&>() != *period) {
            continue;
        }
        for (const Json& month : member(year, "months")) {
            const std::string& name = textOf(member(month, "month"), "month");
            if (fy_month && lowerCase(name) == lowerCase(*fy_month)) {
                return member(month, "value");
            }
        }
    }
    return nullptr;
}

API::Param API::asParam(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    // dump would keep the JSON quotes: the text 042023 would reach the query as eight characters
    // instead of six.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

API::Json API::getRoleStatus(const Param& return_period, const Param& user_type) {
    const Json reply =
        getJson(endpoints_->ROLE_STATUS, {{"rtn_prd", return_period}, {"userType", user_type}});
    // Tested before `data` is touched, so a reply with status 0 needs no `data` member.
    if (isNumber(member(reply, "status"), 0)) {
        return Json::array();
    }
    return member(member(reply, "data"), "user");
}

API::Json API::getDRC3_CaseSearch(const Param& start_date, const Param& end_date) {
    Json body = Json::object();
    body["caseTypeCd"] = "ADJVP";
    body["startDate"] = orNull(start_date);
    body["endDate"] = orNull(end_date);
    return postJson(endpoints_->DRC_SEARCH, body);
}

API::Json API::getDRC3_encryptDocs(const Param& arn, const Json& doc_ids) {
    Json body = Json::object();
    body["arn"] = orNull(arn);
    body["docIdList"] = doc_ids;
    printLine_(body.dump());
    return postJson(endpoints_->DRC_ENCDOCS, body);
}

void API::getDRC_document(const Param& arn, const Param& doc_id, const Param& ehash,
                          const Param& /*doc_name*/) {
    // The id becomes a file name: anything that could leave the folder is
    // refused before a request goes out.
    if (!doc_id || unusableFileNameReason(*doc_id)) {
        return;
    }
    DocumentReceiver receiver(documentFolder_ / (*doc_id + ".pdf"), filesInFlight_.get());
    // The status is asked for at each piece because it is known only once the reply has begun. A
    // 2500-byte delivery from libcurl reaches the receiver as pieces of 1024, 1024 and 452 bytes.
    session_->stream(
        withQuery(endpoints_->DRC_PDF, {{"docId", doc_id}, {"arn", arn}, {"eh", ehash}}),
        [&](std::string_view piece) { receiver.take(session_->responseCode(), piece); },
        documentPieceSize);
    // Reached only when the stream ended whole; an exception from the transfer or the receiver
    // skips it. An empty body hands over no piece, so the status is passed once more here.
    receiver.finish(session_->responseCode());
}

} // namespace corvath::portal
