// Each further operation against scripted portal answers: what it returns,
// what it fails with, and how many requests it costs.
#include "OperationCases.h"

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

// Three operations read this reply and search the returns of every user record, not just the
// first. For GSTR-3B the entry must have status "FIL"; for GSTR-1 an entry with "NF" is enough,
// but a reply whose own status is 0 gives false even when the entry is there.
constexpr const char* roleStatus = "/returns/auth/api/rolestatus";
// Only an explicit status 0 causes the second request. A reply without any status is taken as good
// and its data returned, here the number 5.
constexpr const char* invoice = "/returns/auth/api/gstr1/invoice";
// Three operations read this path, and they treat the same sec_count list differently. For a
// section count of 0, getB2BSecDetails() gives null and getSecDetails() gives false; for a
// positive count, the first spends another request on the details while the second returns an
// empty object. A section absent from the list is a failure for both, not a count of 0.
constexpr const char* summaryCount = "/returns/auth/api/gstr1/totalsummarycount";

} // namespace

class FurtherOperationsReplies : public OperationCaseTest {};

// Pins down how the operations differ on replies that look alike, since a caller has to tell a
// result from an error by its shape. A page instead of JSON becomes a login-issue object for
// getInvoices() but an exception for getGSTR9TableDetails(). A null data member makes
// getGSTR1TotalSummaryCount() return the whole reply, while getTDS_CR_Recieved() returns the null
// itself. Merging two of these operations into one shared helper would therefore change results
// that the rows fix.
TEST_F(FurtherOperationsReplies, EachOperationReadsTheMemberItShouldAndCountsItsRequests) {
    // Each row gives a name, the path whose replies are scripted, the replies in order, the call,
    // and the expected JSON or failure; a number at the end is the count of requests. In "invoices
    // 0 then 0" the first status 0 leads to a second request, and the error returned is "second",
    // so the first error is dropped. In "B2B later entry wins" the counts are 4 and then 0: the
    // last one stands, so the result is null after a single request. Calls that yield a bool are
    // wrapped in API::Json to give every row the same result type.
    const ReplyCase cases[] = {
        // Invoices: one retry after status 0, none after a reply that is not JSON.
        returns(
            "invoices 0 then 0", invoice,
            R"([{"body": {"status": 0, "error": {"message": "first"}}},
                    {"body": {"status": 0, "error": {"message": "second"}}}])",
            [](API& a) { return further(a).getInvoices("042023"); }, R"({"message":"second"})", 2),
        returns(
            "invoices 0 then 1", invoice,
            R"([{"body": {"status": 0, "error": {}}}, {"body": {"status": 1, "data": [7]}}])",
            [](API& a) { return further(a).getInvoices("042023"); }, "[7]", 2),
        returns(
            "invoices not JSON", invoice, R"([{"raw": "<html>login</html>"}])",
            [](API& a) { return further(a).getInvoices("042023"); },
            R"({"status":0,"errorCode":"loginIssue"})"),
        returns(
            "invoices 1", invoice, R"([{"body": {"status": 1, "data": {"b2b": []}}}])",
            [](API& a) { return further(a).getInvoices("042023"); }, R"({"b2b":[]})"),
        returns(
            "invoices without status", invoice, R"([{"body": {"data": 5}}])",
            [](API& a) { return further(a).getInvoices("042023"); }, "5"),
        fails(
            "invoices 0 then 0 without error", invoice,
            R"([{"body": {"status": 0}}, {"body": {"status": 0}}])",
            [](API& a) { return further(a).getInvoices("042023"); }, missing, 2),

        // Non-empty data, else the whole reply.
        returns(
            "summary count, data empty list", summaryCount,
            R"([{"body": {"status": 1, "data": []}}])",
            [](API& a) { return further(a).getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":[]})"),
        returns(
            "summary count, data empty object", summaryCount,
            R"([{"body": {"status": 1, "data": {}}}])",
            [](API& a) { return further(a).getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":{}})"),
        returns(
            "summary count, data null", summaryCount, R"([{"body": {"status": 1, "data": null}}])",
            [](API& a) { return further(a).getGSTR1TotalSummaryCount("042023"); },
            R"({"status":1,"data":null})"),
        returns(
            "summary count, data", summaryCount,
            R"([{"body": {"status": 1, "data": {"sec_count": []}}}])",
            [](API& a) { return further(a).getGSTR1TotalSummaryCount("042023"); },
            R"({"sec_count":[]})"),
        returns(
            "2B data, empty", "/gstr2b/auth/api/gstr2b/getdata",
            R"([{"body": {"status": 0, "data": 0, "error": "E"}}])",
            [](API& a) { return further(a).getGSTR2B_data("042023"); },
            R"({"status":0,"data":0,"error":"E"})"),
        returns(
            "2B data", "/gstr2b/auth/api/gstr2b/getdata",
            R"([{"body": {"status": 1, "data": {"docdata": 1}}}])",
            [](API& a) { return further(a).getGSTR2B_data("042023"); }, R"({"docdata":1})"),

        // Status 1 picks a member, anything else another result.
        returns(
            "2B user details, status 0", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 0, "data": {"x": 1}}}])",
            [](API& a) { return further(a).getGSTR2B_user_details(); },
            R"({"status":0,"data":{"x":1}})"),
        returns(
            "2B user details, status 1", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 1, "data": {"x": 1}}}])",
            [](API& a) { return further(a).getGSTR2B_user_details(); }, R"({"x":1})"),
        fails(
            "2B user details, status 1 without data", "/gstr2b/auth/api/gstr2b/getuserdtls",
            R"([{"body": {"status": 1}}])",
            [](API& a) { return further(a).getGSTR2B_user_details(); }, missing),
        returns(
            "CMP-08, status 0", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 0, "error": {"errorCode": "RT-1"}, "data": 1}}])",
            [](API& a) { return further(a).getCMP08_Get("G", "062023"); },
            R"({"errorCode":"RT-1"})"),
        returns(
            "CMP-08, status 1", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 1, "data": {"tax": 10}}}])",
            [](API& a) { return further(a).getCMP08_Get("G", "062023"); }, R"({"tax":10})"),
        fails(
            "CMP-08, status 0 without error", "/returns2/auth/api/cmp/get",
            R"([{"body": {"status": 0}}])",
            [](API& a) { return further(a).getCMP08_Get("G", "062023"); }, missing),

        // Section counts.
        returns(
            "B2B count 0", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 0}]}}}])",
            [](API& a) { return further(a).getB2BSecDetails("042023"); }, "null", 1),
        returns(
            "B2B count 4", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 4}]}}},
                    {"body": {"data": {"b2b": "details"}}}])",
            [](API& a) { return further(a).getB2BSecDetails("042023"); }, R"({"b2b":"details"})",
            2),
        returns(
            "B2B later entry wins", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 4},
                                                     {"sec_name": "B2B", "proc_cnt": 0}]}}}])",
            [](API& a) { return further(a).getB2BSecDetails("042023"); }, "null", 1),
        fails(
            "B2B missing", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 1}]}}}])",
            [](API& a) { return further(a).getB2BSecDetails("042023"); }, missing),
        returns(
            "section count 3", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 3}]}}}])",
            [](API& a) { return further(a).getSecDetails("042023", "B2CS"); }, "{}"),
        returns(
            "section count 0", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2CS", "proc_cnt": 0}]}}}])",
            [](API& a) { return further(a).getSecDetails("042023", "B2CS"); }, "false"),
        fails(
            "section missing", summaryCount,
            R"([{"body": {"data": {"sec_count": [{"sec_name": "B2B", "proc_cnt": 3}]}}}])",
            [](API& a) { return further(a).getSecDetails("042023", "B2CS"); }, missing),

        // Role-status tests.
        returns(
            "3B not filed", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR3B", "status": "NF"}]}]}}}])",
            [](API& a) { return API::Json(further(a).getGSTR3BInfo("042023")); }, "false"),
        returns(
            "3B filed in a later record", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [
                    {"returns": [{"return_ty": "GSTR3B", "status": "NF"},
                                 {"return_ty": "GSTR1"}]},
                    {"returns": [{"return_ty": "GSTR3B", "status": "FIL"}]}]}}}])",
            [](API& a) { return API::Json(further(a).getGSTR3BInfo("042023")); }, "true"),
        returns(
            "GSTR-1 with status 0", roleStatus,
            R"([{"body": {"status": 0, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR1"}]}]}}}])",
            [](API& a) { return API::Json(further(a).getGSTR1Info("042023")); }, "false"),
        returns(
            "GSTR-1 present", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR2A"}, {"return_ty": "GSTR1", "status": "NF"}]}]}}}])",
            [](API& a) { return API::Json(further(a).getGSTR1Info("042023")); }, "true"),
        returns(
            "GSTR-2B absent", roleStatus,
            R"([{"body": {"status": 1, "data": {"user": [{"returns": [
                    {"return_ty": "GSTR2A"}]}]}}}])",
            [](API& a) { return API::Json(further(a).getGSTR2BInfo("042023")); }, "false"),

        // Data, or the whole reply when there is no readable data.
        returns(
            "TDS credit, a list", "/returns2/auth/api/gstr2x/tds", R"([{"body": [1, 2]}])",
            [](API& a) { return further(a).getTDS_CR_Recieved("042023"); }, "[1,2]"),
        returns(
            "TDS credit, data", "/returns2/auth/api/gstr2x/tds",
            R"([{"body": {"status": 1, "data": null}}])",
            [](API& a) { return further(a).getTDS_CR_Recieved("042023"); }, "null"),
        returns(
            "TCS credit, no data", "/returns2/auth/api/gstr2x/tcs",
            R"([{"body": {"status": 0, "error": "E"}}])",
            [](API& a) { return further(a).getTCS_CR_Recieved("042023"); },
            R"({"status":0,"error":"E"})"),
        fails(
            "GSTR-9 table, not JSON", "/returns2/auth/api/gstr9/getDetails", R"([{"raw": "oops"}])",
            [](API& a) { return further(a).getGSTR9TableDetails("032024", "G", "4"); }, notJson),
        returns(
            "TDS summary", "/returns2/auth/api/gstr2x/summary",
            R"([{"body": {"data": {"summary": {"tds": 1}}}}])",
            [](API& a) { return further(a).getTCS_tdsSummary("032024"); }, R"({"tds":1})"),
        returns(
            "annual role status", "/returns2/auth/api/annualrolestatus",
            R"([{"body": {"data": {"user": ["u"]}}}])",
            [](API& a) { return further(a).getAnnualRoleStatus("2023-24"); }, R"(["u"])"),
    };
    // When adding an operation, cover its empty forms as well. For the summary count an empty
    // list, an empty object and null all count as no data, and for the 2B data so does the number
    // 0, but {"sec_count":[]} is data, because the object has a member even though that member is
    // empty.
    expectReplies(cases);
}

// Member order is part of this result, and a comparison of JSON values need not notice it: two
// objects with equal members can be equal as values and still print differently. This test
// therefore compares the printed text. The default nlohmann::json sorts its keys and would print
// errorCode before status, so building the object with that type, or passing it through one, would
// make this fail.
TEST_F(FurtherOperationsReplies, TheLoginIssueObjectKeepsItsMemberOrder) {
    auto api = signedInApi();
    // The body is markup, so parsing it as JSON fails, and that failure is what produces the
    // object. One scripted reply is enough, because getInvoices() does not retry after a reply
    // that is not JSON; its second request is kept for status 0.
    scriptReplies(invoice, json::parse(R"([{"raw": "<html>login</html>"}])"));
    // dump() without an indent adds no blanks or line breaks, so the expected text has to match
    // byte for byte. The status is the number 0 and not a string, the same form as in the portal's
    // own error replies, so a caller can test status the same way for both.
    EXPECT_EQ(further(*api).getInvoices("042023").dump(),
              R"({"status":0,"errorCode":"loginIssue"})");
}
