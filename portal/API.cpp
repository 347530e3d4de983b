#include "portal/API.h"

#include "portal/CookieLine.h"
#include "portal/DocumentErrors.h"
#include "portal/DocumentFile.h"
#include "portal/DocumentFileName.h"
#include "portal/FilesInFlight.h"
#include "portal/JsonReply.h"
#include "portal/PortalError.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace corvath::portal {

namespace {

using Json = API::Json;

// The document goes to disk in pieces of this size, and is never held whole.
constexpr std::size_t documentPieceSize = 1024;

std::vector<std::string> headerLines(const std::string& returnsOrigin, const std::string& cookies) {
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

// The start of a value as JSON text for an error message: never more than
// about `limit` characters, and never deeper than a few levels, however big
// or deep the value (a whole serialisation could take the stack or gigabytes).
void preview(const Json& value, std::string& out, std::size_t limit, int levels) {
    if (out.size() >= limit)
        return;
    if (value.is_structured()) {
        const bool object = value.is_object();
        out += object ? '{' : '[';
        if (levels == 0) {
            out += "...";
        } else {
            bool first = true;
            for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
                out += first ? "" : ",";
                first = false;
                if (object)
                    out +=
                        Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ":";
                preview(*it, out, limit, levels - 1);
            }
        }
        out += object ? '}' : ']';
        return;
    }
    const Json shortened =
        value.is_string() ? Json(value.get_ref<const std::string&>().substr(0, limit)) : value;
    out += shortened.dump(-1, ' ', false, Json::error_handler_t::replace)
               .substr(0, limit + 1 - std::min(out.size(), limit));
}

std::string previewOf(const Json& value) {
    constexpr std::size_t limit = 200;
    std::string out;
    preview(value, out, limit, 4);
    return excerptOf(out, limit);
}

const Json& member(const Json& value, const char* name) {
    if (value.is_object()) {
        const auto found = value.find(name);
        if (found != value.end()) {
            return *found;
        }
    }
    throw ReplyError(ReplyError::Kind::MissingMember,
                     std::string("portal reply has no `") + name + "` member", previewOf(value));
}

bool isNumber(const Json& value, int number) {
    return value.is_number() && value == number;
}

// `status` is there and is the given number.
bool statusIs(const Json& reply, int number) {
    if (!reply.is_object()) {
        return false;
    }
    const auto found = reply.find("status");
    return found != reply.end() && isNumber(*found, number);
}

// Null, false, 0, "", [] and {} count as empty.
bool isEmptyValue(const Json& value) {
    return value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
           (value.is_number() && value == 0) || (value.is_string() && value.empty()) ||
           ((value.is_array() || value.is_object()) && value.empty());
}

Json nonEmptyDataOrReply(Json reply) {
    if (reply.is_object()) {
        const auto found = reply.find("data");
        if (found != reply.end() && !isEmptyValue(*found)) {
            return *found;
        }
    }
    return reply;
}

Json dataOrReply(Json reply) {
    if (reply.is_object()) {
        const auto found = reply.find("data");
        if (found != reply.end()) {
            return *found;
        }
    }
    return reply;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const std::string& textOf(const Json& value, const char* name) {
    if (!value.is_string()) {
        throw ReplyError(ReplyError::Kind::MissingMember,
                         std::string("portal reply's `") + name + "` is not text",
                         previewOf(value));
    }
    return value.get_ref<const std::string&>();
}

// How much of a refused document's answer is kept for the log.
constexpr std::size_t refusalExcerptSize = 200;

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

Json orNull(const API::Param& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

API::API(const nlohmann::json& cookies, const PortalHosts& hosts, std::filesystem::path dataFolder)
    : BASE_URL(PortalHosts::origin(hosts.returns) + "/returns/auth/api"),
      ANNUAL_BASE_URL(PortalHosts::origin(hosts.returns) + "/returns2/auth/api"),
      LITSERV_BASE_URL(PortalHosts::origin(hosts.services) + "/litserv/auth/api"),
      USER_PROFILE(PortalHosts::origin(hosts.returns) + "/services/api/ustatus"),
      DROPDOWN(BASE_URL + "/dropdown"), ROLE_STATUS(BASE_URL + "/rolestatus"),
      DRC_SEARCH(LITSERV_BASE_URL + "/case/search"),
      DRC_ENCDOCS(LITSERV_BASE_URL + "/usr/getEncrypDocIds"),
      DRC_PDF(PortalHosts::origin(hosts.services) + "/downloadhb/download/new"),
      ALL_STATES(PortalHosts::origin(hosts.returns) + "/master/allstates"),
      FORM_DETAILS(BASE_URL + "/formdetails"),
      GSTR1_TOTAL_SUMMARY(BASE_URL + "/gstr1/totalsummarycount"),
      SUMMARY(BASE_URL + "/gstr3b/summary"), GSTR1_INVOICE(BASE_URL + "/gstr1/invoice"),
      USER_DETAILS(BASE_URL + "/gstr1/userdetails"), GSTR2A_CTIN(BASE_URL + "/gstr2a/ctin"),
      GSTR2A_B2B(BASE_URL + "/gstr2a/b2b"), GSTR2A_CDN(BASE_URL + "/gstr2a/cdn"),
      GSTR2A_B2BA(BASE_URL + "/gstr2a/b2ba"), TDS_DROPDOWN(BASE_URL + "/r2x/dropdown"),
      GSTR2B_USER_DETAILS(PortalHosts::origin(hosts.gstr2b) +
                          "/gstr2b/auth/api/gstr2b/getuserdtls"),
      GSTR2B_DATA(PortalHosts::origin(hosts.gstr2b) + "/gstr2b/auth/api/gstr2b/getdata"),
      ANNUAL_ROLE_STATUS(ANNUAL_BASE_URL + "/annualrolestatus"),
      GSTR9_SUMMARY(ANNUAL_BASE_URL + "/gstr9/summary"),
      GSTR9_ALL_DETAILS(ANNUAL_BASE_URL + "/gstr9/details/calc"),
      GSTR9_DETAILS(ANNUAL_BASE_URL + "/gstr9/getDetails"),
      TDS_ROLE_STATUS(ANNUAL_BASE_URL + "/2xrolestatus"),
      TDS_CREDIT_RECIEVED(ANNUAL_BASE_URL + "/gstr2x/tds"),
      TCS_CREDIT_RECIEVED(ANNUAL_BASE_URL + "/gstr2x/tcs"),
      TDS_SUMMARY(ANNUAL_BASE_URL + "/gstr2x/summary"),
      GSTR4A_INVOICE(ANNUAL_BASE_URL + "/gstr4a/invoice"),
      GSTR4A_SUMMARY(ANNUAL_BASE_URL + "/gstr4a/secsummary"), CMP_GET(ANNUAL_BASE_URL + "/cmp/get"),
      DRC_FOLDER(LITSERV_BASE_URL + "/case/folder"),
      DRC_FOLDER_ITEMS(LITSERV_BASE_URL + "/case/folder/items"),
      headers_(headerLines(PortalHosts::origin(hosts.returns), cookieLine(cookies))),
      dataFolder_(std::move(dataFolder)), filesInFlight_(std::make_shared<FilesInFlight>()),
      session_(headers_, hosts.caFile) {}

std::string API::getText(const std::string& address, const std::vector<QueryParameter>& query) {
    return session_.get(withQuery(address, query), maxJsonReplyBytes);
}

API::Json API::getJson(const std::string& address, const std::vector<QueryParameter>& query) {
    return parseReply(getText(address, query));
}

API::Json API::postJson(const std::string& address, const Json& body) {
    return parseReply(session_.post(address, body.dump(), maxJsonReplyBytes));
}

// --- Operations the download runs use ---

API::Json API::getUserDetails() {
    return getJson(USER_PROFILE, {});
}

API::Json API::getDropDown(bool annualRtnFlg) {
    try {
        std::vector<QueryParameter> query;
        if (annualRtnFlg) {
            query.emplace_back("annualRtnFlg", "true");
        }
        return member(getJson(DROPDOWN, query), "data");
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
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

API::Json API::getRoleStatus(const Param& return_period, const Param& user_type) {
    const Json reply = getJson(ROLE_STATUS, {{"rtn_prd", return_period}, {"userType", user_type}});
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
    return postJson(DRC_SEARCH, body);
}

API::Json API::getDRC3_encryptDocs(const Param& arn, const Json& doc_ids) {
    Json body = Json::object();
    body["arn"] = orNull(arn);
    body["docIdList"] = doc_ids;
    std::cout << body.dump() << std::endl;
    return postJson(DRC_ENCDOCS, body);
}

void API::getDRC_document(const Param& arn, const Param& doc_id, const Param& ehash,
                          const Param& /*doc_name*/) {
    // The id becomes a file name: anything that could leave the folder is
    // refused before a request goes out.
    if (!doc_id || unusableFileNameReason(*doc_id)) {
        return;
    }
    const auto folder = documentFolder();
    // The folder and the file come into being once the portal answers with
    // a document, so a request that fails to connect or is refused leaves
    // nothing behind.
    std::optional<DocumentFile> file;
    std::optional<long> refusedWith;
    std::string refusal;
    const auto open = [&] {
        if (!file) {
            std::filesystem::create_directories(folder);
            file.emplace(folder / (*doc_id + ".pdf"), filesInFlight_.get());
        }
    };
    const auto takePiece = [&](std::string_view piece) {
        if (!file && !refusedWith) {
            if (const long status = session_.responseCode(); !isSuccess(status)) {
                refusedWith = status;
            }
        }
        if (refusedWith) {
            refusal.append(
                piece.substr(0, refusalExcerptSize - std::min(refusal.size(), refusalExcerptSize)));
            return;
        }
        open();
        file->write(piece);
    };
    session_.stream(withQuery(DRC_PDF, {{"docId", doc_id}, {"arn", arn}, {"eh", ehash}}), takePiece,
                    documentPieceSize);
    if (!file && !refusedWith && !isSuccess(session_.responseCode())) {
        refusedWith = session_.responseCode(); // an error without a body
    }
    if (refusedWith) {
        throw DocumentRefused(*refusedWith, excerptOf(refusal));
    }
    open(); // an empty body still gives its (empty) file
    file->commit();
}

// --- Further operations ---

API::Json API::getAllStates() {
    return member(getJson(ALL_STATES, {}), "data");
}

API::Json API::getGSTR1UserDetails(const Param& ctin) {
    return member(getJson(USER_DETAILS, {{"ctin", ctin}}), "data");
}

API::Json API::getFormDetails(const Param& return_period, const Param& return_type) {
    return member(getJson(FORM_DETAILS, {{"rtn_prd", return_period}, {"rtn_typ", return_type}}),
                  "data");
}

API::Json API::getFileReturns(const Param& return_period) {
    return getJson(ROLE_STATUS, {{"rtn_prd", return_period}});
}

API::Json API::getSummary(const Param& return_period) {
    return member(getJson(SUMMARY, {{"rtn_prd", return_period}}), "data");
}

API::Json API::getGSTR1TotalSummaryCount(const Param& return_period, const Param& sec_name) {
    return nonEmptyDataOrReply(
        getJson(GSTR1_TOTAL_SUMMARY, {{"rtn_prd", return_period}, {"sec_name", sec_name}}));
}

bool API::hasReturn(const Param& return_period, const std::string& return_ty, bool mustBeFiled) {
    for (const Json& user : getRoleStatus(return_period)) {
        for (const Json& record : member(user, "returns")) {
            if (member(record, "return_ty") != return_ty) {
                continue;
            }
            if (!mustBeFiled || member(record, "status") == "FIL") {
                return true;
            }
        }
    }
    return false;
}

bool API::getGSTR1Info(const Param& return_period) {
    return hasReturn(return_period, "GSTR1", false);
}

bool API::getGSTR2AInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR2A", false);
}

bool API::getGSTR2BInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR2B", false);
}

bool API::getGSTR3BInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR3B", true);
}

std::map<std::string, API::Json> API::sectionCounts(const Param& return_period) {
    std::map<std::string, Json> counts;
    const Json summary = getGSTR1TotalSummaryCount(return_period);
    for (const Json& entry : member(summary, "sec_count")) {
        counts[textOf(member(entry, "sec_name"), "sec_name")] = member(entry, "proc_cnt");
    }
    return counts;
}

namespace {

const Json& countOf(const std::map<std::string, Json>& counts, const std::string& section) {
    const auto found = counts.find(section);
    if (found == counts.end()) {
        throw ReplyError(ReplyError::Kind::MissingMember,
                         "section " + section + " is not in the summary counts", "");
    }
    return found->second;
}

} // namespace

API::Json API::getB2BSecDetails(const Param& return_period) {
    if (isNumber(countOf(sectionCounts(return_period), "B2B"), 0)) {
        return nullptr;
    }
    return getGSTR1TotalSummaryCount(return_period, "B2B");
}

API::Json API::getSecDetails(const Param& return_period, const std::string& sec_name) {
    if (isNumber(countOf(sectionCounts(return_period), sec_name), 0)) {
        return false;
    }
    return Json::object();
}

API::Json API::getInvoices(const Param& return_period, const Param& ctin, const Param& sec_name,
                           const Param& uploaded_by, const Param& inum, int count) {
    const std::string body = getText(GSTR1_INVOICE, {{"ctin", ctin},
                                                     {"rtn_prd", return_period},
                                                     {"sec_name", sec_name},
                                                     {"inum", inum},
                                                     {"uploaded_by", uploaded_by}});
    Json reply;
    try {
        reply = parseReply(body);
    } catch (const ReplyError& failure) {
        if (failure.kind() != ReplyError::Kind::NotJson)
            throw;
        // The portal answers a lapsed session with a page, not JSON.
        Json loginIssue = Json::object();
        loginIssue["status"] = 0;
        loginIssue["errorCode"] = "loginIssue";
        return loginIssue;
    }
    if (statusIs(reply, 0)) {
        if (count == 0) {
            return getInvoices(return_period, ctin, sec_name, uploaded_by, inum, 1);
        }
        return member(reply, "error");
    }
    return member(reply, "data");
}

API::Json API::getGSTR2A_CTIN(const Param& return_period, const Param& section_name) {
    return getJson(GSTR2A_CTIN, {{"rtn_prd", return_period}, {"section_name", section_name}});
}

API::Json API::getGSTR2A_B2B(const Param& return_period) {
    return getJson(GSTR2A_B2B, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2A_CDNR(const Param& return_period) {
    return getJson(GSTR2A_CDN, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2A_B2BA(const Param& return_period) {
    return getJson(GSTR2A_B2BA, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2B_user_details(const Param& return_period, const Param& fin_year) {
    Json reply = getJson(GSTR2B_USER_DETAILS, {{"rtnprd", return_period}, {"fy", fin_year}});
    if (statusIs(reply, 1)) {
        return member(reply, "data");
    }
    return reply;
}

API::Json API::getGSTR2B_data(const Param& return_period) {
    return nonEmptyDataOrReply(getJson(GSTR2B_DATA, {{"rtnprd", return_period}}));
}

API::Json API::getAnnualRoleStatus(const Param& return_period) {
    return member(member(getJson(ANNUAL_ROLE_STATUS, {{"return_prd", return_period}}), "data"),
                  "user");
}

API::Json API::getGSTR9Summary(const Param& return_period) {
    return member(getJson(GSTR9_SUMMARY, {{"fp", return_period}}), "data");
}

API::Json API::getGSTR9AllDetails(const Param& return_period, const Param& gstin) {
    return member(getJson(GSTR9_ALL_DETAILS, {{"ret_period", return_period}, {"gstin", gstin}}),
                  "data");
}

API::Json API::getGSTR9TableDetails(const Param& return_period, const Param& gstin,
                                    const Param& sec_name) {
    return dataOrReply(getJson(
        GSTR9_DETAILS, {{"gstin", gstin}, {"ret_period", return_period}, {"sec_name", sec_name}}));
}

API::Json API::getTDSDropdown() {
    return member(getJson(TDS_DROPDOWN, {}), "data");
}

API::Json API::getTDSRoleStatus(const Param& return_period) {
    return member(getJson(TDS_ROLE_STATUS, {{"return_prd", return_period}}), "data");
}

API::Json API::getTCS_tdsSummary(const Param& return_period) {
    return member(
        member(getJson(TDS_SUMMARY, {{"rtn_prd", return_period}, {"rtn_typ", "GSTR2X"}}), "data"),
        "summary");
}

API::Json API::getTDS_CR_Recieved(const Param& return_period) {
    return dataOrReply(getJson(TDS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

API::Json API::getTCS_CR_Recieved(const Param& return_period) {
    return dataOrReply(getJson(TCS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

API::Json API::getGSTR4A_Invoice(const Param& ctin, const Param& rtn_prd, const Param& sec_name) {
    return getJson(GSTR4A_INVOICE, {{"ctin", ctin}, {"rtn_prd", rtn_prd}, {"sec_name", sec_name}});
}

API::Json API::getGSTR4A_Summary(const Param& rtn_prd, const Param& sec_name) {
    return member(getJson(GSTR4A_SUMMARY, {{"rtn_prd", rtn_prd}, {"sec_name", sec_name}}), "data");
}

API::Json API::getCMP08_Get(const Param& gstin, const Param& return_period) {
    const Json reply = getJson(CMP_GET, {{"gstin", gstin}, {"ret_period", return_period}});
    return member(reply, statusIs(reply, 1) ? "data" : "error");
}

API::Json API::getDRC3_folder(const Param& case_id, const Param& gst_id) {
    Json body = Json::object();
    body["caseId"] = orNull(case_id);
    body["gstid"] = orNull(gst_id);
    body["caseTypeCd"] = "ADJVP";
    return postJson(DRC_FOLDER, body);
}

API::Json API::getDRC3_folderItems(const Param& folder_id) {
    Json body = Json::object();
    body["caseFolderId"] = orNull(folder_id);
    return postJson(DRC_FOLDER_ITEMS, body);
}

} // namespace corvath::portal
