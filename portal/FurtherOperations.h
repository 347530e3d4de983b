#pragma once

#include "portal/API.h"

#include <map>
#include <string>

namespace corvath::portal {

// The operations of the portal's JSON interface that nothing in the program
// calls yet. They go out over the connections of the API client they are
// given, with its headers and cookie line, and follow its conventions
// (see API): what an operation returns and throws is said beside it.
//
// Holds the client by reference: it must outlive this object. Not for use
// by two threads at once, nor beside the client's own calls from another.
class FurtherOperations {
  public:
    using Json = API::Json;
    using Param = API::Param;

    explicit FurtherOperations(API& api) : api_(api) {}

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
    const API::Endpoints& endpoints() const;
    bool hasReturn(const Param& return_period, const std::string& return_ty, bool mustBeFiled);
    std::map<std::string, Json> sectionCounts(const Param& return_period);

    API& api_;
};

} // namespace corvath::portal
