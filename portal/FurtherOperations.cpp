// The operations of the portal's JSON interface that nothing in the program
// calls yet. They follow the same request conventions as the ones the
// download runs use.

#include "portal/API.h"

#include "portal/ApiEndpoints.h"
#include "portal/PortalError.h"
#include "portal/ReplyReading.h"

namespace corvath::portal {

using namespace replies;

API::Json API::getAllStates() {
    return member(getJson(endpoints_->ALL_STATES, {}), "data");
}

API::Json API::getGSTR1UserDetails(const Param& ctin) {
    return member(getJson(endpoints_->USER_DETAILS, {{"ctin", ctin}}), "data");
}

API::Json API::getFormDetails(const Param& return_period, const Param& return_type) {
    return member(
        getJson(endpoints_->FORM_DETAILS, {{"rtn_prd", return_period}, {"rtn_typ", return_type}}),
        "data");
}

API::Json API::getFileReturns(const Param& return_period) {
    return getJson(endpoints_->ROLE_STATUS, {{"rtn_prd", return_period}});
}

API::Json API::getSummary(const Param& return_period) {
    return member(getJson(endpoints_->SUMMARY, {{"rtn_prd", return_period}}), "data");
}

API::Json API::getGSTR1TotalSummaryCount(const Param& return_period, const Param& sec_name) {
    return nonEmptyDataOrReply(getJson(endpoints_->GSTR1_TOTAL_SUMMARY,
                                       {{"rtn_prd", return_period}, {"sec_name", sec_name}}));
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
    const std::string body = getText(endpoints_->GSTR1_INVOICE, {{"ctin", ctin},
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
    return getJson(endpoints_->GSTR2A_CTIN,
                   {{"rtn_prd", return_period}, {"section_name", section_name}});
}

API::Json API::getGSTR2A_B2B(const Param& return_period) {
    return getJson(endpoints_->GSTR2A_B2B, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2A_CDNR(const Param& return_period) {
    return getJson(endpoints_->GSTR2A_CDN, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2A_B2BA(const Param& return_period) {
    return getJson(endpoints_->GSTR2A_B2BA, {{"rtn_prd", return_period}});
}

API::Json API::getGSTR2B_user_details(const Param& return_period, const Param& fin_year) {
    Json reply =
        getJson(endpoints_->GSTR2B_USER_DETAILS, {{"rtnprd", return_period}, {"fy", fin_year}});
    if (statusIs(reply, 1)) {
        return member(reply, "data");
    }
    return reply;
}

API::Json API::getGSTR2B_data(const Param& return_period) {
    return nonEmptyDataOrReply(getJson(endpoints_->GSTR2B_DATA, {{"rtnprd", return_period}}));
}

API::Json API::getAnnualRoleStatus(const Param& return_period) {
    return member(
        member(getJson(endpoints_->ANNUAL_ROLE_STATUS, {{"return_prd", return_period}}), "data"),
        "user");
}

API::Json API::getGSTR9Summary(const Param& return_period) {
    return member(getJson(endpoints_->GSTR9_SUMMARY, {{"fp", return_period}}), "data");
}

API::Json API::getGSTR9AllDetails(const Param& return_period, const Param& gstin) {
    return member(
        getJson(endpoints_->GSTR9_ALL_DETAILS, {{"ret_period", return_period}, {"gstin", gstin}}),
        "data");
}

API::Json API::getGSTR9TableDetails(const Param& return_period, const Param& gstin,
                                    const Param& sec_name) {
    return dataOrReply(
        getJson(endpoints_->GSTR9_DETAILS,
                {{"gstin", gstin}, {"ret_period", return_period}, {"sec_name", sec_name}}));
}

API::Json API::getTDSDropdown() {
    return member(getJson(endpoints_->TDS_DROPDOWN, {}), "data");
}

API::Json API::getTDSRoleStatus(const Param& return_period) {
    return member(getJson(endpoints_->TDS_ROLE_STATUS, {{"return_prd", return_period}}), "data");
}

API::Json API::getTCS_tdsSummary(const Param& return_period) {
    return member(member(getJson(endpoints_->TDS_SUMMARY,
                                 {{"rtn_prd", return_period}, {"rtn_typ", "GSTR2X"}}),
                         "data"),
                  "summary");
}

API::Json API::getTDS_CR_Recieved(const Param& return_period) {
    return dataOrReply(getJson(endpoints_->TDS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

API::Json API::getTCS_CR_Recieved(const Param& return_period) {
    return dataOrReply(getJson(endpoints_->TCS_CREDIT_RECIEVED, {{"rtn_prd", return_period}}));
}

API::Json API::getGSTR4A_Invoice(const Param& ctin, const Param& rtn_prd, const Param& sec_name) {
    return getJson(endpoints_->GSTR4A_INVOICE,
                   {{"ctin", ctin}, {"rtn_prd", rtn_prd}, {"sec_name", sec_name}});
}

API::Json API::getGSTR4A_Summary(const Param& rtn_prd, const Param& sec_name) {
    return member(
        getJson(endpoints_->GSTR4A_SUMMARY, {{"rtn_prd", rtn_prd}, {"sec_name", sec_name}}),
        "data");
}

API::Json API::getCMP08_Get(const Param& gstin, const Param& return_period) {
    const Json reply =
        getJson(endpoints_->CMP_GET, {{"gstin", gstin}, {"ret_period", return_period}});
    return member(reply, statusIs(reply, 1) ? "data" : "error");
}

API::Json API::getDRC3_folder(const Param& case_id, const Param& gst_id) {
    Json body = Json::object();
    body["caseId"] = orNull(case_id);
    body["gstid"] = orNull(gst_id);
    body["caseTypeCd"] = "ADJVP";
    return postJson(endpoints_->DRC_FOLDER, body);
}

API::Json API::getDRC3_folderItems(const Param& folder_id) {
    Json body = Json::object();
    body["caseFolderId"] = orNull(folder_id);
    return postJson(endpoints_->DRC_FOLDER_ITEMS, body);
}

} // namespace corvath::portal
