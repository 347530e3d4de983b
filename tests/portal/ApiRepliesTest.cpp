// Each operation against scripted portal answers: what it returns, what it
// fails with, and how many requests it costs.
#include "OperationCases.h"

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

constexpr const char* roleStatus = "/returns/auth/api/rolestatus";
constexpr const char* dropDown = "/returns/auth/api/dropdown";

// Each entry sets a trap for the period search. "2023-24" comes twice, and May stands only in the
// second, so the search must go on past the first. "APRIL" comes before "april", so a search in
// any letter case must give "042023" and not "later". "FY2024-25" has letters, so that a year
// asked for as "fy2024-25" can show that years are compared exactly.
const char* const yearsReply = R"([{"body": {"status": 1, "data": {"Years": [
    {"year": "2022-23", "months": [{"month": "April", "value": "042022"}]},
    {"year": "2023-24", "months": [{"month": "March", "value": "032024"},
                                   {"month": "APRIL", "value": "042023"},
                                   {"month": "april", "value": "later"}]},
    {"year": "2023-24", "months": [{"month": "May", "value": "052023"}]},
    {"year": "FY2024-25", "months": [{"month": "April", "value": "042024"}]}]}}}])";

} // namespace

class ApiReplies : public OperationCaseTest {};

// A case is a label, the path whose answers are scripted, the scripted answers, the call, and what
// must come of it. `returns` takes the expected result as JSON text, so a string keeps its quotes
// (R"("042023")") and "null" is the JSON null. `fails` takes the kind of failure, `missing` or
// `notJson`.
TEST_F(ApiReplies, EachOperationReadsTheMemberItShouldAndCountsItsRequests) {
    // `body` holds JSON, while `raw` holds text that need not be JSON, such as a login page or
    // nothing at all. Status 0 is given together with a filled `user` on purpose: the result must
    // still be "[]".
    const ReplyCase cases[] = {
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

    // The last period cases depend on where the failure lies. getReturnPeriod reads what
    // getDropDown gives: a reply that is not JSON has already become null there, so the period is
    // null too. A readable reply without `Years`, or a matching year without `months`, fails as
    // `missing` instead. The lower-case `years` in that script shows that the member's name is
    // matched exactly.
    expectReplies(cases);
}

// The portal's value may be a JSON string or a number, and asParam must turn either into query
// text. The string keeps its leading zero, "042023"; a JSON number cannot have one, so 42023 goes
// out as "42023".
TEST_F(ApiReplies, TheFoundPeriodOrItsAbsenceGoesIntoTheRoleStatusQuery) {
    auto api = signedInApi();
    // `value` is JSON text pasted into the script below, which is why the first one carries its
    // own quotes and the second has none.
    for (const auto& [value, query] : {std::pair{R"("042023")", "rtn_prd=042023&userType=NT"},
                                       std::pair{"42023", "rtn_prd=42023&userType=NT"}}) {
        // Both paths are scripted at once, because the two requests are made in one expression.
        // The scenario is set in each round so that the journal counts from zero again.
        useScenario({{"replies",
                      {{dropDown, json::parse(std::string(R"([{"body": {"data": {"Years": [{"year":
                          "2023-24", "months": [{"month": "April", "value": )") +
                                              value + "}]}]}}}]")},
                       {roleStatus, json::parse(R"([{"body": {"status": 0}}])")}}}});
        // The inner call has to finish first, so the drop-down request is entry 0 of the journal
        // and the role status request is entry 1.
        api->getRoleStatus(API::asParam(api->getReturnPeriod("2023-24", "APRIL")));
        EXPECT_EQ(journal().at(1).at("query"), query);
    }
}

TEST_F(ApiReplies, FailedDropDownLeavesTheRolePeriodOutOfTheQuery) {
    auto api = signedInApi();
    scriptReplies(dropDown, json::parse(R"([{"raw": "<html>"}])"));
    const auto period = api->getReturnPeriod("2023-24", "april");
    // Stops the test here if a period was found, since the rest is about what asParam makes of
    // null.
    ASSERT_TRUE(period.is_null());
    scriptReplies(roleStatus, json::parse(R"([{"body": {"status": 0}}])"));
    api->getRoleStatus(API::asParam(period));
    // The parameter is left out altogether; it is not sent as "rtn_prd=" or "rtn_prd=null". Entry
    // 0 is the role status request, because scripting its reply began a new journal after the
    // drop-down call.
    EXPECT_EQ(journal().at(0).at("query"), "userType=NT");
}

TEST_F(ApiReplies, ResultsKeepTheMemberOrderOfTheReply) {
    auto api = signedInApi();
    // The reply is given as raw text because nlohmann::json sorts the members of an object: as a
    // `body`, "adr" would go out first and {"z":1,"a":2} would become {"a":2,"z":1}.
    scriptReplies(
        "/services/api/ustatus",
        json::array({{{"raw", R"({"status":1,"gstin":"G","bname":"B","adr":{"z":1,"a":2}})"}}}));
    // Compared as text, since comparing two sorted json objects would not show a changed order.
    EXPECT_EQ(api->getUserDetails().dump(),
              R"({"status":1,"gstin":"G","bname":"B","adr":{"z":1,"a":2}})");
}
