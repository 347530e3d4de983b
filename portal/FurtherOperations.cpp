/*
 * Turns questions to the portal into requests through api_ and hands back the part of the JSON
 * reply that answers them. A method picks an address from the shared endpoint table and names its
 * parameters, then unwraps the reply or returns it whole, so callers must know which they get. The
 * checks for a return scan the role status, while the section methods fetch the GSTR1 counts first
 * and decide from those. No method here stores a reply, so asking again goes through api_ again.
 */
#include "portal/FurtherOperations.h"

#include "portal/ApiEndpoints.h"
#include "portal/PortalError.h"
#include "portal/ReplyReading.h"

namespace corvath::portal {

using namespace replies;

// Dereferences the pointer api_ holds, so it must be set before the first request made here.
const API::Endpoints& FurtherOperations::endpoints() const {
    return *api_.endpoints_;
}

FurtherOperations::Json FurtherOperations::getAllStates() {
    return member(api_.getJson(endpoints().ALL_STATES, {}), "data");
}

FurtherOperations::Json FurtherOperations::getGSTR1UserDetails(const Param& ctin) {
    return member(api_.getJson(endpoints().USER_DETAILS, {{"ctin", ctin}}), "data");
}

FurtherOperations::Json FurtherOperations::getFormDetails(const Param& return_period,
                                                          const Param& return_type) {
    return member(api_.getJson(endpoints().FORM_DETAILS,
                               {{"rtn_prd", return_period}, {"rtn_typ", return_type}}),
                  "data");
}

FurtherOperations::Json FurtherOperations::getFileReturns(const Param& return_period) {
    return api_.getJson(endpoints().ROLE_STATUS, {{"rtn_prd", return_period}});
}

FurtherOperations::Json FurtherOperations::getSummary(const Param& return_period) {
    return member(api_.getJson(endpoints().SUMMARY, {{"rtn_prd", return_period}}), "data");
}

// sectionCounts reads sec_count directly from this result, so the unwrapping has to stay in this
// method.
FurtherOperations::Json FurtherOperations::getGSTR1TotalSummaryCount(const Param& return_period,
                                                                     const Param& sec_name) {
    return nonEmptyDataOrReply(api_.getJson(endpoints().GSTR1_TOTAL_SUMMARY,
                                            {{"rtn_prd", return_period}, {"sec_name", sec_name}}));
}

// One matching record of any user is enough, and the search stops there; with no users or no
// records the answer is false. With mustBeFiled, a record of the right type but another status
// than "FIL" does not end the search, since a later one may still match.
bool FurtherOperations::hasReturn(const Param& return_period, const std::string& return_ty,
                                  bool mustBeFiled) {
    for (const Json& user : api_.getRoleStatus(return_period)) {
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

bool FurtherOperations::getGSTR1Info(const Param& return_period) {
    return hasReturn(return_period, "GSTR1", false);
}

bool FurtherOperations::getGSTR2AInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR2A", false);
}

bool FurtherOperations::getGSTR2BInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR2B", false);
}

// Unlike the three checks above, this one wants a filed return: a GSTR3B record that is present
// but not at "FIL" gives false.
bool FurtherOperations::getGSTR3BInfo(const Param& return_period) {
    return hasReturn(return_period, "GSTR3B", true);
}

// Maps a section's name to its proc_cnt, left as Json because callers test it with isNumber. A
// section listed twice keeps the count of its last entry.
std::map<std::string, FurtherOperations::Json>
FurtherOperations::sectionCounts(const Param& return_period) {
    std::map<std::string, Json> counts;
    // Held in a local so the reply outlives the loop; a temporary inside the range expression
    // could be destroyed before the first entry is read.
    const Json summary = getGSTR1TotalSummaryCount(return_period);
    for (const Json& entry : member(summary, "sec_count")) {
        counts[textOf(member(entry, "sec_name"), "sec_name")] = member(entry, "proc_cnt");
    }
    return counts;
}

namespace {

// Returns a reference into the map. Both callers pass a temporary map, which lives until the end
// of the full expression, so the count may be tested there but not kept.
const Json& countOf(const std::map<std::string, Json>& counts, const std::string& section) {
    const auto found = counts.find(section);
    // A section that is not listed is an error, not a count of 0, because callers turn 0 into an
    // ordinary answer.
    if (found == counts.end()) {
        throw ReplyError(ReplyError::Kind::MissingMember,
                         "section " + section + " is not in the summary counts", "");
    }
    return found->second;
}

} // namespace

// The counts decide whether a second request, for the B2B section alone, is made. With a count of
// 0 the answer is JSON null.
FurtherOperations::Json FurtherOperations::getB2BSecDetails(const Param& return_period) {
    if (isNumber(countOf(sectionCounts(return_period), "B2B"), 0)) {
        return nullptr;
    }
    return getGSTR1TotalSummaryCount(return_period, "B2B");
}

// Answers from the counts alone and fetches no details: JSON false when the section's count is 0,
// an empty object otherwise.
FurtherOperations::Json FurtherOperations::getSecDetails(const Param& return_period,
                                                         const std::string& sec_name) {
    if (isNumber(countOf(sectionCounts(return_period), sec_name), 0)) {
        return false;
    }
    return Json::object();
}

// count says whether a retry is left: 0 allows one, any other value none. If both replies have
// status 0, the calls run with count 0, then 1, and the second reply's error member is returned; a
// good second reply gives its data.
FurtherOperations::Json FurtherOperations::getInvoices(const Param& return_period,
                                                       const Param& ctin, const Param& sec_name,
                                                       const Param& uploaded_by, const Param& inum,
                                                       int count) {
    // Fetched as text so that parsing happens inside the try below, where a body that is not JSON
    // can be told from other failures.
    const std::string body =
        api_.getText(endpoints().GSTR1_INVOICE, {{"ctin", ctin},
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
        // Returned whole and without a retry, so a caller has to look for errorCode before
        // treating the result as invoices.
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

FurtherOperations::Json FurtherOperations::getGSTR2A_CTIN(const Param& return_period,
                                                          const Param& section_name) {
    return api_.getJson(endpoints().GSTR2A_CTIN,
                        {{"rtn_prd", return_period}, {"section_name", section_name}});
}

FurtherOperations::Json FurtherOperations::getGSTR2A_B2B(const Param& return_period) {
    return api_.getJson(endpoints().GSTR2A_B2B, {{"rtn_prd", return_period}});
}

FurtherOperations::Json FurtherOperations::getGSTR2A_CDNR(const Param& return_period) {
    return api_.getJson(endpoints().GSTR2A_CDN, {{"rtn_prd", return_period}});
}

FurtherOperations::Json FurtherOperations::getGSTR2A_B2BA(const Param& return_period) {
    return api_.getJson(endpoints().GSTR2A_B2BA, {{"rtn_prd", return_period}});
}

FurtherOperations::Json FurtherOperations::getGSTR2B_user_details(const Param& return_period,
                                                                  const Param& fin_year) {
    // The period goes out as "rtnprd" here; other requests in this class use "rtn_prd",
    // "return_prd", "ret_period" or "fp", so the key cannot be copied from one call to another.
    Json reply = api_.getJson(endpoints().GSTR2B_USER_DETAILS,
                              {{"rtnprd", return_period}, {"fy", fin_year}});
    // Any other status returns the whole reply, which lets the caller still see that status.
    if (statusIs(reply, 1)) {
        return member(reply, "data");
    }
    return reply;
}

FurtherOperations::Json FurtherOperations::getGSTR2B_data(const Param& return_period) {
    return nonEmptyDataOrReply(api_.getJson(endpoints().GSTR2B_DATA, {{"rtnprd", return_period}}));
}

FurtherOperations::Json FurtherOperations::getAnnualRoleStatus(const Param& return_period) {
    return member(
        member(api_.getJson(endpoints().ANNUAL_ROLE_STATUS, {{"return_prd", return_period}}),
               "data"),
        "user");
}

FurtherOperations::Json FurtherOperations::getGSTR9Summary(const Param& return_period) {
    return member(api_.getJson(endpoints().GSTR9_SUMMARY, {{"fp", return_period}}), "data");
}

FurtherOperations::Json FurtherOperations::getGSTR9AllDetails(const Param& return_period,
                                                              const Param& gstin) {
    return member(api_.getJson(endpoints().GSTR9_ALL_DETAILS,
                               {{"ret_period", return_period}, {"gstin", gstin}}),
                  "data");
}

FurtherOperations::Json FurtherOperations::getGSTR9TableDetails(const Param& return_period,
                                                                const Param& gstin,
                                                                const Param& sec_name) {
    return dataOrReply(
        api_.getJson(endpoints().GSTR9_DETAILS,
                     {{"gstin", gstin}, {"ret_period", return_period}, {"sec_name", sec_name}}));
}

FurtherOperations::Json FurtherOperations::getTDSDropdown() {
    return member(api_.getJson(endpoints().TDS_DROPDOWN, {}), "data");
}

FurtherOperations::Json FurtherOperations::getTDSRoleStatus(const Param& return_period) {
    return member(api_.getJson(endpoints().TDS_ROLE_STATUS, {{"return_prd", return_period}}),
                  "data");
}

// The return type is fixed to "GSTR2X", and the summary is looked up inside data, not beside it.
FurtherOperations::Json FurtherOperations::getTCS_tdsSummary(const Param& return_period) {
    return member(member(api_.getJson(endpoints().TDS_SUMMARY,
                                      {{"rtn_prd", return_period}, {"rtn_typ", "GSTR2X"}}),
                         "data"),
                  "summary");
}

FurtherOperations::Json FurtherOperations::getTDS_CR_Recieved(const Param& return_period) {
    return dataOrReply(api_.getJson(endpoints().TDS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

FurtherOperations::Json FurtherOperations::getTCS_CR_Recieved(const Param& return_period) {
    return dataOrReply(api_.getJson(endpoints().TCS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

FurtherOperations::Json FurtherOperations::getGSTR4A_Invoice(const Param& ctin,
                                                             const Param& rtn_prd,
                                                             const Param& sec_name) {
    return api_.getJson(endpoints().GSTR4A_INVOICE,
                        {{"ctin", ctin}, {"rtn_prd", rtn_prd}, {"sec_name", sec_name}});
}

FurtherOperations::Json FurtherOperations::getGSTR4A_Summary(const Param& rtn_prd,
                                                             const Param& sec_name) {
    return member(
        api_.getJson(endpoints().GSTR4A_SUMMARY, {{"rtn_prd", rtn_prd}, {"sec_name", sec_name}}),
        "data");
}

// Status 1 gives the data member, any other the error member. Nothing in the result marks which
// one it is, so a caller must tell them apart by content.
FurtherOperations::Json FurtherOperations::getCMP08_Get(const Param& gstin,
                                                        const Param& return_period) {
    const Json reply =
        api_.getJson(endpoints().CMP_GET, {{"gstin", gstin}, {"ret_period", return_period}});
    return member(reply, statusIs(reply, 1) ? "data" : "error");
}

// Both ids are present as keys in the posted body whatever the arguments hold, and the case type
// is fixed to "ADJVP". The reply comes back whole, with no status check.
FurtherOperations::Json FurtherOperations::getDRC3_folder(const Param& case_id,
                                                          const Param& gst_id) {
    Json body = Json::object();
    body["caseId"] = orNull(case_id);
    body["gstid"] = orNull(gst_id);
    body["caseTypeCd"] = "ADJVP";
    return api_.postJson(endpoints().DRC_FOLDER, body);
}

FurtherOperations::Json FurtherOperations::getDRC3_folderItems(const Param& folder_id) {
    Json body = Json::object();
    body["caseFolderId"] = orNull(folder_id);
    return api_.postJson(endpoints().DRC_FOLDER_ITEMS, body);
}

} // namespace corvath::portal
