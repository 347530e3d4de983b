// Each operation against scripted portal answers: what it returns, what it
// fails with, and how many requests it costs.
#include "PortalTest.h"

#include "portal/PortalError.h"

#include <functional>
#include <optional>

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

constexpr const char* roleStatus = "/returns/auth/api/rolestatus";
constexpr const char* dropDown = "/returns/auth/api/dropdown";
constexpr const char* invoice = "/returns/auth/api/gstr1/invoice";
constexpr const char* summaryCount = "/returns/auth/api/gstr1/totalsummarycount";

struct Case {
    const char* what;
    const char* path;
    const char* replies; // the scripted REPLY list for `path`
    std::function<API::Json(API&)> call;
    // The result as JSON text, or the failure.
    std::optional<const char*> result;
    std::optional<ReplyError::Kind> failure;
    std::size_t requests;
};

Case returns(const char* what, const char* path, const char* replies,
             std::function<API::Json(API&)> call, const char* result, std::size_t requests = 1) {
    return {what, path, replies, std::move(call), result, std::nullopt, requests};
}

Case fails(const char* what, const char* path, const char* replies,
           std::function<API::Json(API&)> call, ReplyError::Kind failure,
           std::size_t requests = 1) {
    return {what, path, replies, std::move(call), std::nullopt, failure, requests};
}

constexpr auto notJson = ReplyError::Kind::NotJson;
constexpr auto missing = ReplyError::Kind::MissingMember;

const char* const yearsReply = R"([{"body": {"status": 1, "data": {"Years": [
    {"year": "2022-23", "months": [{"month": "April", "value": "042022"}]},
    {"year": "2023-24", "months": [{"month": "March", "value": "032024"},
                                   {"month": "APRIL", "value": "042023"},
                                   {"month": "april", "value": "later"}]},
    {"year": "2023-24", "months": [{"month": "May", "value": "052023"}]},
    {"year": "FY2024-25", "months": [{"month": "April", "value": "042024"}]}]}}}])";

} // namespace

class ApiReplies : public PortalTest {};

TEST_F(ApiReplies, EachOperationReadsTheMemberItShouldAndCountsItsRequests) {
    const Case cases[] = {
        // Role status: status 0 wins over any data.
        returns(
            "role status 0", roleStatus,
            R"([{"body": {"status": 0, "data": {"user": [{"returns": []}]}}}])",
            [](API& a) { return a.getRoleStatus("042023"); }, "[]"),
        returns(
            "role status 1", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [{"b": 1, "a": 2}]}]}}}])",
            [](API& a) { return a.getRoleStatus("042023"); }, R"([{"returns":[{"b":1,"a":2}]}])"),
        fails(
            "role status without status", roleStatus, R"([{"body": {"data": {"user": []}}}])",
            [](API& a) { return a.getRoleStatus("042023"); }, missing),
        fails(
            "role status 1 without user", roleStatus, R"([{"body": {"status": 1, "data": {}}}])",
            [](API& a) { return a.getRoleStatus("042023"); }, missing),
        fails(
            "role status not JSON", roleStatus, R"([{"raw": "<html>session expired</html>"}])",
            [](API& a) { return a.getRoleStatus("042023"); }, notJson),

        // Profile: the whole reply, whatever the HTTP status.
        returns(
            "profile", "/services/api/ustatus",
            R"([{"status": 500, "body": {"gstin": "27AAAAA0000A1Z5", "bname": "X"}}])",
            [](API& a) { return a.getUserDetails(); },
            R"({"gstin":"27AAAAA0000A1Z5","bname":"X"})"),
        fails(
            "profile not JSON", "/services/api/ustatus", R"([{"raw": ""}])",
            [](API& a) { return a.getUserDetails(); }, notJson),

        // Drop-down swallows every failure.
        returns(
            "drop-down not JSON", dropDown, R"([{"raw": "<html>"}])",
            [](API& a) { return a.getDropDown(); }, "null"),
        returns(
            "drop-down without data", dropDown, R"([{"body": {"status": 1}}])",
            [](API& a) { return a.getDropDown(); }, "null"),
        returns(
            "drop-down data", dropDown, R"([{"status": 404, "body": {"data": {"Years": []}}}])",
            [](API& a) { return a.getDropDown(); }, R"({"Years":[]})"),

        // Return period: exact year, month in any case, first match only.
        returns(
            "period found", dropDown, yearsReply,
            [](API& a) { return a.getReturnPeriod("2023-24", "april"); }, R"("042023")"),
        returns(
            "period in a later entry of the same year", dropDown, yearsReply,
            [](API& a) { return a.getReturnPeriod("2023-24", "MAY"); }, R"("052023")"),
        returns(
            "year differs in letter case", dropDown, yearsReply,
            [](API& a) { return a.getReturnPeriod("fy2024-25", "april"); }, "null"),
        returns(
            "no such month", dropDown, yearsReply,
            [](API& a) { return a.getReturnPeriod("2022-23", "may"); }, "null"),
        returns(
            "no financial year", dropDown, yearsReply,
            [](API& a) { return a.getReturnPeriod(std::nullopt, "april"); }, "null"),
        returns(
            "drop-down failed", dropDown, R"([{"raw": "<html>"}])",
            [](API& a) { return a.getReturnPeriod("2023-24", "april"); }, "null"),
        fails(
            "drop-down without Years", dropDown, R"([{"body": {"data": {"years": []}}}])",
            [](API& a) { return a.getReturnPeriod("2023-24", "april"); }, missing),
        fails(
            "matching year without months", dropDown,
            R"([{"body": {"data": {"Years": [{"year": "2023-24"}]}}}])",
            [](API& a) { return a.getReturnPeriod("2023-24", "april"); }, missing),

        // Invoices: one retry after status 0, none after a reply that is not JSON.
        returns(
            "invoices 0 then 0", invoice,
            R"([{"body": {"status": 0, "error": {"message": "first"}}},
                    {"body": {"status": 0, "error": {"message": "second"}}}])",
            [](API& a) { return a.getInvoices("042023"); }, R"({"message":"second"})", 2),
        returns(
            "invoices 0 then 1", invoice,
            R"([{"body": {"status": 0, "error": {}}}, {"body": {"status": 1, "data": [7]}}])",
            [](API& a) { return a.getInvoices("042023"); }, "[7]", 2),
        returns(
            "invoices not JSON", invoice, R"([{"raw": "<html>login</html>"}])",
            [](API& a) { return a.getInvoices("042023"); },
            R"({"status":0,"errorCode":"loginIssue"})"),
        returns(
            "invoices 1", invoice, R"([{"body": {"status": 1, "data": {"b2b": []}}}])",
            [](API& a) { return a.getInvoices("042023"); }, R"({"b2b":[]})"),
        returns(
            "invoices without status", invoice, R"([{"body": {"data": 5}}])",
            [](API& a) { return a.getInvoices("042023"); }, "5"),
        fails(
            "invoices 0 then 0 without error", invoice,
            R"([{"body": {"status": 0}}, {"body": {"status": 0}}])",
            [](API& a) { return a.getInvoices("042023"); }, missing, 2),

        // Non-empty data, else the whole reply.
        returns(
            "summary count, data empty list", summaryCount,
            R"([{"body": {"status": 1, "data": []}}])",
            [](API& a) { return a.getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":[]})"),
        returns(
            "summary count, data empty object", summaryCount,
            R"([{"body": {"status": 1, "data": {}}}])",
            [](API& a) { return a.getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":{}})"),
        returns(
            "summary count, data null", summaryCount, R"([{"body": {"status": 1, "data": null}}])",
            [](API& a) { return a.getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":null})"),
        returns(
            "summary count, data", summaryCount,
            R"([{"body": {"status": 1, "data": {"sec_count": []}}}])",
            [](API& a) { return a.getGSTR1TotalSummaryCount("042023"); }, R"({"sec_count":[]})"),
        returns(
            "2B data, empty", "/gstr2b/auth/api/gstr2b/getdata",
            R"([{"body": {"status": 0, "data": 0, "error": "E"}}])",
            [](API& a) { return a.getGSTR2B_data("042023"); },
            R"({"status":0,"data":0,"error":"E"})"),
        returns(
            "2B data", "/gstr2b/auth/api/gstr2b/getdata",
            R"([{"body": {"status": 1, "data": {"docdata": 1}}}])",
            [](API& a) { return a.getGSTR2B_data("042023"); }, R"({"docdata":1})"),

        // Status 1 picks a member, anything else another result.
        returns(
            "2B user details, status 0", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 0, "data": {"x": 1}}}])",
            [](API& a) { return a.getGSTR2B_user_details(); }, R"({"status":0,"data":{"x":1}})"),
        returns(
            "2B user details, status 1", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 1, "data": {"x": 1}}}])",
            [](API& a) { return a.getGSTR2B_user_details(); }, R"({"x":1})"),
        fails(
            "2B user details, status 1 without data", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 1}}])", [](API& a) { return a.getGSTR2B_user_details(); },
            missing),
        returns(
            "CMP-08, status 0", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 0, "error": {"errorCode": "RT-1"}, "data": 1}}])",
            [](API& a) { return a.getCMP08_Get("G", "062023"); }, R"({"errorCode":"RT-1"})"),
        returns(
            "CMP-08, status 1", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 1, "data": {"tax": 10}}}])",
            [](API& a) { return a.getCMP08_Get("G", "062023"); }, R"({"tax":10})"),
        fails(
            "CMP-08, status 0 without error", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 0}}])", [](API& a) { return a.getCMP08_Get("G", "062023"); },
            missing),

        // Section counts.
        returns(
            "B2B count 0", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 0}]}}}])",
            [](API& a) { return a.getB2BSecDetails("042023"); }, "null", 1),
        returns(
            "B2B count 4", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 4}]}}},
                    {"body": {"data": {"b2b": "details"}}}])",
            [](API& a) { return a.getB2BSecDetails("042023"); }, R"({"b2b":"details"})", 2),
        returns(
            "B2B later entry wins", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 4},
                                                     {"sec_name": "B2B", "proc_cnt": 0}]}}}])",
            [](API& a) { return a.getB2BSecDetails("042023"); }, "null", 1),
        fails(
            "B2B missing", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 1}]}}}])",
            [](API& a) { return a.getB2BSecDetails("042023"); }, missing),
        returns(
            "section count 3", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 3}]}}}])",
            [](API& a) { return a.getSecDetails("042023", "B2CS"); }, "{}"),
        returns(
            "section count 0", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 0}]}}}])",
            [](API& a) { return a.getSecDetails("042023", "B2CS"); }, "false"),
        fails(
            "section missing", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 3}]}}}])",
            [](API& a) { return a.getSecDetails("042023", "B2CS"); }, missing),

        // Role-status tests.
        returns(
            "3B not filed", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR3B", "status": "NF"}]}]}}}])",
            [](API& a) { return API::Json(a.getGSTR3BInfo("042023")); }, "false"),
        returns(
            "3B filed in a later record", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [
                    {"returns": [{"return_ty": "GSTR3B", "status": "NF"},
                                 {"return_ty": "GSTR1"}]},
                    {"returns": [{"return_ty": "GSTR3B", "status": "FIL"}]}]}}}])",
            [](API& a) { return API::Json(a.getGSTR3BInfo("042023")); }, "true"),
        returns(
            "GSTR-1 with status 0", roleStatus,
            R"([{"body": {"status": 0, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR1"}]}]}}}])",
            [](API& a) { return API::Json(a.getGSTR1Info("042023")); }, "false"),
        returns(
            "GSTR-1 present", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR2A"}, {"return_ty": "GSTR1", "status": "NF"}]}]}}}])",
            [](API& a) { return API::Json(a.getGSTR1Info("042023")); }, "true"),
        returns(
            "GSTR-2B absent", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR2A"}]}]}}}])",
            [](API& a) { return API::Json(a.getGSTR2BInfo("042023")); }, "false"),

        // Data, or the whole reply when there is no readable data.
        returns(
            "TDS credit, a list", "/returns2/auth/api/gstr2x/tds", R"([{"body": [1, 2]}])",
            [](API& a) { return a.getTDS_CR_Recieved("042023"); }, "[1,2]"),
        returns(
            "TDS credit, data", "/returns2/auth/api/gstr2x/tds",
            R"([{"body": {"status": 1, "data": null}}])",
            [](API& a) { return a.getTDS_CR_Recieved("042023"); }, "null"),
        returns(
            "TCS credit, no data", "/returns2/auth/api/gstr2x/tcs",
            R"([{"body": {"status": 0, "error": "E"}}])",
            [](API& a) { return a.getTCS_CR_Recieved("042023"); }, R"({"status":0,"error":"E"})"),
        fails(
            "GSTR-9 table, not JSON", "/returns2/auth/api/gstr9/getDetails", R"([{"raw": "oops"}])",
            [](API& a) { return a.getGSTR9TableDetails("032024", "G", "4"); }, notJson),
        returns(
            "TDS summary", "/returns2/auth/api/gstr2x/summary",
            R"([{"body": {"data": {"summary": {"tds": 1}}}}])",
            [](API& a) { return a.getTCS_tdsSummary("032024"); }, R"({"tds":1})"),
        returns(
            "annual role status", "/returns2/auth/api/annualrolestatus",
            R"([{"body": {"data": {"user": ["u"]}}}])",
            [](API& a) { return a.getAnnualRoleStatus("2023-24"); }, R"(["u"])"),

        // Not enveloped.
        returns(
            "case search", "/litserv/auth/api/case/search",
            R"([{"body": [{"arn": "AD1", "appItem": {"itemJson": "{}"}}]}])",
            [](API& a) { return a.getDRC3_CaseSearch("01/04/2023", "30/06/2023"); },
            R"([{"arn":"AD1","appItem":{"itemJson":"{}"}}])"),
        fails(
            "case search not JSON", "/litserv/auth/api/case/search", R"([{"raw": "<html>"}])",
            [](API& a) { return a.getDRC3_CaseSearch("01/04/2023", "30/06/2023"); }, notJson),
    };

    const json cookies = sessionCookies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptReplies(c.path, json::parse(c.replies));
        auto api = apiWith(cookies);
        if (c.result) {
            API::Json result;
            ASSERT_NO_THROW(result = c.call(*api));
            // The stand-in sends scripted bodies with sorted members, so
            // member order is checked on its own below.
            EXPECT_EQ(json::parse(result.dump()), json::parse(*c.result));
        } else {
            try {
                c.call(*api);
                ADD_FAILURE() << "no failure";
            } catch (const ReplyError& error) {
                EXPECT_EQ(error.kind(), *c.failure) << error.what();
            }
        }
        EXPECT_EQ(journal(c.requests).size(), c.requests);
    }
}

TEST_F(ApiReplies, TheFoundPeriodOrItsAbsenceGoesIntoTheRoleStatusQuery) {
    auto api = signedInApi();
    for (const auto& [value, query] : {std::pair{R"("042023")", "rtn_prd=042023&userType=NT"},
                                       std::pair{"42023", "rtn_prd=42023&userType=NT"}}) {
        useScenario({{"replies",
                      {{dropDown, json::parse(std::string(R"([{"body": {"data": {"Years": [{"year":
                          "2023-24", "months": [{"month": "April", "value": )") +
                                              value + "}]}]}}}]")},
                       {roleStatus, json::parse(R"([{"body": {"status": 0}}])")}}}});
        api->getRoleStatus(API::asParam(api->getReturnPeriod("2023-24", "APRIL")));
        EXPECT_EQ(journal().at(1).at("query"), query);
    }
}

TEST_F(ApiReplies, FailedDropDownLeavesTheRolePeriodOutOfTheQuery) {
    auto api = signedInApi();
    scriptReplies(dropDown, json::parse(R"([{"raw": "<html>"}])"));
    const auto period = api->getReturnPeriod("2023-24", "april");
    ASSERT_TRUE(period.is_null());
    scriptReplies(roleStatus, json::parse(R"([{"body": {"status": 0}}])"));
    api->getRoleStatus(API::asParam(period));
    EXPECT_EQ(journal().at(0).at("query"), "userType=NT");
}

TEST_F(ApiReplies, ResultsKeepTheMemberOrderOfTheReplyAndOfTheLoginIssueObject) {
    auto api = signedInApi();
    scriptReplies(
        "/services/api/ustatus",
        json::array({{{"raw", R"({"status":1,"gstin":"G","bname":"B","adr":{"z":1,"a":2}})"}}}));
    EXPECT_EQ(api->getUserDetails().dump(),
              R"({"status":1,"gstin":"G","bname":"B","adr":{"z":1,"a":2}})");

    scriptReplies(invoice, json::parse(R"([{"raw": "<html>login</html>"}])"));
    EXPECT_EQ(api->getInvoices("042023").dump(), R"({"status":0,"errorCode":"loginIssue"})");
}
