#pragma once

#include "portal/CurlSession.h"
#include "portal/PortalHosts.h"
#include "portal/QueryString.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvath::portal {

class FilesInFlight;

// The portal's JSON interface, authenticated by the cookies of the browser
// session that signed in. One method per portal operation.
//
// Conventions of this class:
// - Results are JSON values in the member order the portal sent them
//   (`Json` is nlohmann::ordered_json). "No value" is JSON null: a result
//   that does not exist, or a member that the portal sent as null.
// - A parameter of type `Param` that holds no value is left out of the query
//   (or sent as null in a POST body). String literals convert to `Param`.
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

    // `cookies`: records with at least `name` and `value` (WebDriver's Get All
    // Cookies); `dataFolder`: where "DRC03_PDF" is kept. Sends nothing.
    // Throws std::invalid_argument for unusable cookie records.
    API(const nlohmann::json& cookies, const PortalHosts& hosts, std::filesystem::path dataFolder);

    // Addresses, built from the hosts at construction.
    const std::string BASE_URL;
    const std::string ANNUAL_BASE_URL;
    const std::string LITSERV_BASE_URL;
    const std::string USER_PROFILE;
    const std::string DROPDOWN;
    const std::string ROLE_STATUS;
    const std::string DRC_SEARCH;
    const std::string DRC_ENCDOCS;
    const std::string DRC_PDF;
    const std::string ALL_STATES;
    const std::string FORM_DETAILS;
    const std::string GSTR1_TOTAL_SUMMARY;
    const std::string SUMMARY;
    const std::string GSTR1_INVOICE;
    const std::string USER_DETAILS;
    const std::string GSTR2A_CTIN;
    const std::string GSTR2A_B2B;
    const std::string GSTR2A_CDN;
    const std::string GSTR2A_B2BA;
    const std::string TDS_DROPDOWN;
    const std::string GSTR2B_USER_DETAILS;
    const std::string GSTR2B_DATA;
    const std::string ANNUAL_ROLE_STATUS;
    const std::string GSTR9_SUMMARY;
    const std::string GSTR9_ALL_DETAILS;
    const std::string GSTR9_DETAILS;
    const std::string TDS_ROLE_STATUS;
    const std::string TDS_CREDIT_RECIEVED;
    const std::string TCS_CREDIT_RECIEVED;
    const std::string TDS_SUMMARY;
    const std::string GSTR4A_INVOICE;
    const std::string GSTR4A_SUMMARY;
    const std::string CMP_GET;
    const std::string DRC_FOLDER;
    const std::string DRC_FOLDER_ITEMS;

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
    // line on standard output first.
    Json getDRC3_encryptDocs(const Param& arn, const Json& doc_ids);
    // Writes the document to "DRC03_PDF/<doc_id>.pdf" in the data folder,
    // streamed in pieces of up to 1 KiB. An id that is not a plain file name
    // (see unusableFileNameReason), or no id, sends nothing and writes
    // nothing. The file appears under its name only once the whole body has
    // arrived; an earlier file of that name stays as it was when the request
    // fails: DocumentRefused when the portal answers with a status outside
    // 2xx (its error body is never taken for the document), PortalTransportError
    // when the connection fails or breaks, std::filesystem::filesystem_error
    // when the file cannot be written, WritingStopped when the program closed
    // in the middle.
    void getDRC_document(const Param& arn, const Param& doc_id, const Param& ehash,
                         const Param& doc_name);
    // Where getDRC_document writes: <data folder>/DRC03_PDF.
    std::filesystem::path documentFolder() const { return dataFolder_ / "DRC03_PDF"; }
    // The temporary file of the document being written, for the shutdown to
    // remove (FilesInFlight::removeAll, safe from any thread). Shared, so it
    // outlives this client if need be.
    std::shared_ptr<FilesInFlight> filesInFlight() const { return filesInFlight_; }

    // --- Further operations ---

    Json getAllStates();                                                       // `data`
    Json getGSTR1UserDetails(const Param& ctin);                               // `data`
    Json getFormDetails(const Param& return_period, const Param& return_type); // `data`
    Json getFileReturns(const Param& return_period);                           // whole reply
    Json getSummary(const Param& return_period);                               // `data`
    // Non-empty `data`, else the whole reply.
    Json getGSTR1TotalSummaryCount(const Param& return_period, const Param& sec_name = {});
    bool getGSTR1Info(const Param& return_period);
    bool getGSTR2AInfo(const Param& return_period);
    bool getGSTR2BInfo(const Param& return_period);
    // True only for a GSTR3B record with status "FIL".
    bool getGSTR3BInfo(const Param& return_period);
    // Null when the B2B count is 0, else the B2B section's summary (a second
    // request). Throws ReplyError when B2B is not among the sections.
    Json getB2BSecDetails(const Param& return_period);
    // false when the section's count is 0, else an empty object. Throws
    // ReplyError when the section is not among them.
    Json getSecDetails(const Param& return_period, const std::string& sec_name);
    // `data`; a first `status` 0 costs one immediate retry (count 1), a
    // second gives that reply's `error`; a reply that is not JSON gives
    // {"status":0,"errorCode":"loginIssue"} without retry.
    Json getInvoices(const Param& return_period, const Param& ctin = {}, const Param& sec_name = {},
                     const Param& uploaded_by = {}, const Param& inum = {}, int count = 0);
    Json getGSTR2A_CTIN(const Param& return_period, const Param& section_name); // whole reply
    Json getGSTR2A_B2B(const Param& return_period);                             // whole reply
    Json getGSTR2A_CDNR(const Param& return_period);                            // whole reply
    Json getGSTR2A_B2BA(const Param& return_period);                            // whole reply
    // `data` when `status` is the number 1, else the whole reply.
    Json getGSTR2B_user_details(const Param& return_period = {}, const Param& fin_year = {});
    // Non-empty `data`, else the whole reply.
    Json getGSTR2B_data(const Param& return_period);
    Json getAnnualRoleStatus(const Param& return_period);                    // `data`'s `user`
    Json getGSTR9Summary(const Param& return_period);                        // `data`
    Json getGSTR9AllDetails(const Param& return_period, const Param& gstin); // `data`
    // `data`, or the whole reply when it has no readable `data`.
    Json getGSTR9TableDetails(const Param& return_period, const Param& gstin,
                              const Param& sec_name);
    Json getTDSDropdown();                              // `data`
    Json getTDSRoleStatus(const Param& return_period);  // `data`
    Json getTCS_tdsSummary(const Param& return_period); // `data`'s `summary`
    // `data`, or the whole reply when it has no readable `data`.
    Json getTDS_CR_Recieved(const Param& return_period);
    Json getTCS_CR_Recieved(const Param& return_period);
    Json getGSTR4A_Invoice(const Param& ctin = {}, const Param& rtn_prd = {},
                           const Param& sec_name = {});                  // whole reply
    Json getGSTR4A_Summary(const Param& rtn_prd, const Param& sec_name); // `data`
    // `data` when `status` is the number 1, else `error`.
    Json getCMP08_Get(const Param& gstin, const Param& return_period);
    Json getDRC3_folder(const Param& case_id, const Param& gst_id); // whole reply
    Json getDRC3_folderItems(const Param& folder_id);               // whole reply

  private:
    std::string getText(const std::string& address, const std::vector<QueryParameter>& query);
    Json getJson(const std::string& address, const std::vector<QueryParameter>& query);
    Json postJson(const std::string& address, const Json& body);
    bool hasReturn(const Param& return_period, const std::string& return_ty, bool mustBeFiled);
    std::map<std::string, Json> sectionCounts(const Param& return_period);

    std::vector<std::string> headers_;
    std::filesystem::path dataFolder_;
    std::shared_ptr<FilesInFlight> filesInFlight_;
    CurlSession session_;
};

} // namespace corvath::portal
