// The built-in JSON API answers from the running scenario.

#include "tests/localportal/SignedInPortalTest.h"

namespace corvath::testing {
namespace {

using nlohmann::json;

// Builds the scenario the fixture starts with. The three cases sit on quarter edges (30/06/2023,
// 01/07/2023, 31/03/2024), so a bound that is off by one day loses or gains a case. The documents
// differ in their hash: D1 has no hash key and the portal makes one, D2 has null and needs none,
// D3 has a given value. Tests rely on these differences, so a change here reaches several of them.
json smallScenario() {
    // In nlohmann::json a braced list becomes an object only if each element is a pair that starts
    // with a string; other lists become arrays. The number of braces therefore decides the shape,
    // and json::array() is written out where an empty array is needed.
    return {
        {"gstin", "29AAACB7715K1ZA"},
        {"financial_years", {"2023-24"}},
        {"profile", {{"lgnm", "Test Traders"}}},
        {"returns",
         {{"042023", {{"users", {{{"returns", {{{"return_ty", "GSTR1"}, {"status", "FIL"}}}}}}}}},
          {"052023",
           {{"users",
             {{{"returns",
                {{{"return_ty", "GSTR1"}, {"status", "FIL"}, {"rtn_subtype", "IFF"}}}}}}}}}}},
        {"drc03",
         {{"cases",
           {{{"date", "30/06/2023"},
             {"arn", "AD290623000001A"},
             {"documents",
              {{{"id", "D1"}, {"docName", "one.pdf"}, {"text", "%PDF-1.4 first"}},
               {{"id", "D2"}, {"docName", "two.pdf"}, {"hash", nullptr}}}}},
            {{"date", "01/07/2023"},
             {"arn", "AD290723000002B"},
             {"documents", {{{"id", "D3"}, {"docName", "three.pdf"}, {"hash", "H3"}}}}},
            {{"date", "31/03/2024"}, {"arn", "AD290324000003C"}, {"documents", json::array()}}}}}},
        {"documents",
         {{"big", {{"size", 3000000}}},
          {"note", {{"text", "plain"}}},
          {"cut", {{"size", 3000000}, {"drop_after", 1000000}}}}},
    };
}

// Hands smallScenario() to the base fixture. A test that needs other data changes a fresh copy and
// passes it to portal.setScenario().
class ApiTest : public SignedInPortalTest {
  protected:
    ApiTest() : SignedInPortalTest(smallScenario()) {}

    // Searches with the one case type that finds cases here, ADJVP. Dates are DD/MM/YYYY and must
    // be the first and last day of one quarter, or the portal answers with an error object in
    // place of an array.
    json searchCases(const std::string& from, const std::string& to) {
        return postJson(services("/litserv/auth/api/case/search"),
                        {{"caseTypeCd", "ADJVP"}, {"startDate", from}, {"endDate", to}});
    }
    // The query is appended as it stands, so the caller must percent-encode it. The whole reply is
    // returned because callers also check status, headers and the curl code.
    HttpReply download(const std::string& query) {
        return client.get(services("/downloadhb/download/new?" + query), signedIn());
    }
};

// Tries five addresses with three cookie lines each, 15 refusals in all, over the returns, gstr2b
// and services hosts.
TEST_F(ApiTest, RequestsWithoutALiveSessionAreRefused) {
    const std::vector<std::string> addresses = {
        returns("/services/api/ustatus"), returns("/returns/auth/api/dropdown"),
        returns("/returns2/auth/api/gstr9/summary?fp=032024"),
        gstr2b("/gstr2b/auth/api/gstr2b/getdata?rtnprd=042023"),
        services("/downloadhb/download/new?docId=note&arn=x")};
    // No cookie at all, a made-up token, and the fixture's own cookie text under the name Other.
    // substr(8) drops as many characters as "Cookie: " has.
    const std::vector<std::string> cookies = {"", "Cookie: AuthToken=forged;",
                                              "Cookie: Other=" + cookie.substr(8)};
    for (const auto& address : addresses) {
        for (const auto& line : cookies) {
            HttpsTestClient::Options options;
            // An empty entry stands for a request without the header, not for an empty header
            // line.
            if (!line.empty()) {
                options.headers.push_back(line);
            }
            const auto reply = client.get(address, options);
            EXPECT_EQ(reply.status, 401) << address << " with " << line;
            const auto body = json::parse(reply.body);
            EXPECT_EQ(body["status"], 0);
            EXPECT_EQ(body["error"]["errorCode"], "AUTH4033");
        }
        // The same address succeeds with a session, so the 401 replies above come from the missing
        // session and not from a bad path or query.
        EXPECT_EQ(client.get(address, signedIn()).status, 200) << address;
    }
}

TEST_F(ApiTest, ProfileAndDropDownComeFromTheScenario) {
    const auto profile = getJson(returns("/services/api/ustatus"));
    EXPECT_EQ(profile["gstin"], "29AAACB7715K1ZA");
    EXPECT_EQ(profile["lgnm"], "Test Traders");

    const auto dropdown = getJson(returns("/returns/auth/api/dropdown"));
    EXPECT_EQ(dropdown["status"], 1);
    // A reference into dropdown, which must stay alive while years is used. The size checks are
    // ASSERTs because indexing past the end of a const json array is undefined.
    const auto& years = dropdown["data"]["Years"];
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]["year"], "2023-24");
    ASSERT_EQ(years[0]["months"].size(), 12u);
    // Values are MMYYYY and a financial year runs from April to March: "2023-24" starts at 042023,
    // and its last three months take the second year, ending at 032024.
    EXPECT_EQ(years[0]["months"][0], (json{{"month", "April"}, {"value", "042023"}}));
    EXPECT_EQ(years[0]["months"][11], (json{{"month", "March"}, {"value", "032024"}}));

    // With the annual flag the same year offers a single entry in place of twelve.
    const auto annual = getJson(returns("/returns/auth/api/dropdown?annualRtnFlg=true"));
    EXPECT_EQ(annual["data"]["Years"][0]["months"].size(), 1u);
}

TEST_F(ApiTest, RoleStatusFollowsThePeriodAndAScenarioSwitch) {
    // The period picks the entry under "returns" in the scenario; its "users" list comes back as
    // "user".
    auto april = getJson(returns("/returns/auth/api/rolestatus?rtn_prd=042023&userType=NT"));
    EXPECT_EQ(april["status"], 1);
    EXPECT_EQ(april["data"]["user"][0]["returns"][0]["status"], "FIL");
    auto may = getJson(returns("/returns/auth/api/rolestatus?rtn_prd=052023&userType=NT"));
    EXPECT_EQ(may["data"]["user"][0]["returns"][0]["rtn_subtype"], "IFF");
    // A period the scenario does not list, a query without a period and no query at all each give
    // status 0.
    for (const std::string query : {"?rtn_prd=062023&userType=NT", "?userType=NT", ""}) {
        EXPECT_EQ(getJson(returns("/returns/auth/api/rolestatus" + query))["status"], 0) << query;
    }

    auto scenario = smallScenario();
    scenario["returns"]["042023"]["users"][0]["returns"][0]["status"] = "NF";
    // A listed period with no users is not the same as an unlisted one: 062023 gave status 0 above
    // and now gives status 1 with an empty list.
    scenario["returns"]["062023"] = {{"users", json::array()}};
    portal.setScenario(scenario);
    april = getJson(returns("/returns/auth/api/rolestatus?rtn_prd=042023"));
    EXPECT_EQ(april["data"]["user"][0]["returns"][0]["status"], "NF");
    const auto june = getJson(returns("/returns/auth/api/rolestatus?rtn_prd=062023"));
    EXPECT_EQ(june["status"], 1);
    EXPECT_EQ(june["data"]["user"], json::array());
}

// Both bounds count as inside the range: the case of 30/06/2023 is found with that day as end
// date, and the case of 01/07/2023 with that day as start date. October to December holds no case
// and must give an empty array.
TEST_F(ApiTest, CaseSearchTakesTheCasesOfTheDateRange) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> arns;
    };
    const Case cases[] = {
        {"01/04/2023", "30/06/2023", {"AD290623000001A"}},
        {"01/07/2023", "30/09/2023", {"AD290723000002B"}},
        {"01/10/2023", "31/12/2023", {}},
        {"01/01/2024", "31/03/2024", {"AD290324000003C"}},
    };
    for (const auto& [from, to, arns] : cases) {
        const auto found = searchCases(from, to);
        // Stops here on an error object, which the loop below would otherwise walk through as if
        // its values were cases.
        ASSERT_TRUE(found.is_array()) << found;
        std::vector<std::string> got;
        for (const auto& record : found) {
            got.push_back(record["arn"]);
        }
        EXPECT_EQ(got, arns) << from << " - " << to;
    }

    // Plain auto copies the record; a reference would dangle once the temporary array from
    // searchCases() is gone.
    const auto first = searchCases("01/04/2023", "30/06/2023")[0];
    // itemJson is a string that itself holds JSON, so it needs a second parse.
    const auto item = json::parse(first["appItem"]["itemJson"].get<std::string>());
    // The documents keep the scenario's order and show just name, type and id. Neither D1's text
    // nor D2's null hash shows up in the list.
    EXPECT_EQ(item["vp"]["pysum"]["dcupdtls"],
              (json{{{"docName", "one.pdf"}, {"docType", "application/pdf"}, {"id", "D1"}},
                    {{"docName", "two.pdf"}, {"docType", "application/pdf"}, {"id", "D2"}}}));

    // Another case type finds nothing.
    EXPECT_EQ(postJson(services("/litserv/auth/api/case/search"), {{"caseTypeCd", "ADJSCN"},
                                                                   {"startDate", "01/04/2023"},
                                                                   {"endDate", "30/06/2023"}}),
              json::array());
}

TEST_F(ApiTest, CaseSearchRefusesAnythingButTheBoundsOfOneQuarter) {
    // A client that sends wrong bounds must fail loudly, not find a case by
    // luck of a wide range.
    struct Refusal {
        const char* from;
        const char* to;
        const char* errorCode;
    };
    // LIT4002 means a bound is not a real date written DD/MM/YYYY: 31/06/2023 does not exist and
    // 1/4/2023 lacks its zeros. LIT4003 means both dates are real but do not enclose exactly one
    // quarter, as when 01/04/2023 is paired with 30/06/2024, the right day of the wrong year.
    const Refusal refusals[] = {
        {"01/04/2023", "31/03/2024", "LIT4003"}, // the whole year
        {"02/04/2023", "30/06/2023", "LIT4003"}, {"01/04/2023", "29/06/2023", "LIT4003"},
        {"01/04/2023", "30/09/2023", "LIT4003"}, {"01/01/2024", "31/03/2023", "LIT4003"},
        {"01/04/2023", "30/06/2024", "LIT4003"}, {"01/04/2023", "31/06/2023", "LIT4002"},
        {"30/02/2024", "31/03/2024", "LIT4002"}, {"1/4/2023", "30/6/2023", "LIT4002"},
        {"2023-04-01", "x", "LIT4002"},          {"", "", "LIT4002"},
    };
    for (const auto& [from, to, errorCode] : refusals) {
        // Posts through the client directly because the HTTP status is part of what is checked.
        const auto reply = client.post(
            services("/litserv/auth/api/case/search"),
            json{{"caseTypeCd", "ADJVP"}, {"startDate", from}, {"endDate", to}}.dump(), signedIn());
        EXPECT_EQ(reply.status, 400) << from << " - " << to;
        EXPECT_EQ(json::parse(reply.body)["error"]["errorCode"], errorCode) << from << " - " << to;
    }
}

TEST_F(ApiTest, EncryptedIdsAndDocumentDownload) {
    // Asks for four ids under one case. Ids that yield no hash are left out of the answer without
    // an error, so only D1 comes back.
    const auto hashes =
        postJson(services("/litserv/auth/api/usr/getEncrypDocIds"),
                 {{"arn", "AD290623000001A"}, {"docIdList", {"D1", "D2", "D3", "nope"}}});
    // D2 has no hash; D3 belongs to another case.
    ASSERT_TRUE(hashes.is_object());
    ASSERT_EQ(hashes.size(), 1u) << hashes;
    // The scenario gives D1 no hash, so this value is the portal's own and has to be read from the
    // reply before the download can be made.
    const std::string d1Hash = hashes["D1"];
    // The hashes hold the characters a query must encode.
    for (const char c : {'+', '/', '='}) {
        EXPECT_NE(d1Hash.find(c), std::string::npos) << d1Hash;
    }
    std::string encodedHash;
    for (const char c : d1Hash) {
        // Encodes just the three characters checked above, so "a+b=" becomes "a%2Bb%3D". The
        // std::string in the last branch makes the whole expression a string.
        encodedHash += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    }
    // A hash written in the scenario is handed out unchanged.
    EXPECT_EQ(postJson(services("/litserv/auth/api/usr/getEncrypDocIds"),
                       {{"arn", "AD290723000002B"}, {"docIdList", {"D3"}}}),
              (json{{"D3", "H3"}}));

    auto reply = download("docId=D1&arn=AD290623000001A&eh=" + encodedHash);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/pdf");
    EXPECT_EQ(reply.body, "%PDF-1.4 first");

    // A document without a hash, and one the scenario gives no bytes for.
    reply = download("docId=D2&arn=AD290623000001A");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.substr(0, 8), "%PDF-1.4");
    EXPECT_NE(reply.body.find("%%EOF"), std::string::npos);

    struct Refusal {
        std::string query;
        long status;
    };
    // An id that belongs to the case but has a missing or wrong hash gives 403. An id outside the
    // case gives 404 even with its correct hash, as D3 with H3 shows. In the unencoded hash, "+"
    // reads as a space in a form-encoded query, so it no longer matches.
    for (const auto& [query, status] : {Refusal{"docId=D1&arn=AD290623000001A", 403},
                                        Refusal{"docId=D1&arn=AD290623000001A&eh=wrong", 403},
                                        // the hash as it stands, not form-encoded
                                        Refusal{"docId=D1&arn=AD290623000001A&eh=" + d1Hash, 403},
                                        Refusal{"docId=D3&arn=AD290623000001A&eh=H3", 404},
                                        Refusal{"docId=missing&arn=AD290623000001A", 404}}) {
        reply = download(query);
        EXPECT_EQ(reply.status, status) << query;
        EXPECT_EQ(json::parse(reply.body)["status"], 0) << query;
    }
}

TEST_F(ApiTest, AScenarioSwitchChangesCasesHashesAndDocumentsAtOnce) {
    auto scenario = smallScenario();
    // A reference into the local scenario: the edits below go straight into it and must come
    // before setScenario().
    auto& moved = scenario["drc03"]["cases"][0];
    moved["date"] = "15/10/2023";
    moved["documents"][0]["hash"] = "NEWHASH";
    moved["documents"][0]["text"] = "%PDF-1.4 second";
    portal.setScenario(scenario);

    // The case moved from June to October, so its old quarter is now empty and the search for
    // October to December finds it.
    EXPECT_EQ(searchCases("01/04/2023", "30/06/2023"), json::array());
    const auto third = searchCases("01/10/2023", "31/12/2023");
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0]["arn"], "AD290623000001A");
    EXPECT_EQ(postJson(services("/litserv/auth/api/usr/getEncrypDocIds"),
                       {{"arn", "AD290623000001A"}, {"docIdList", {"D1"}}}),
              (json{{"D1", "NEWHASH"}}));
    // NEWHASH is all letters and needs no encoding.
    EXPECT_EQ(download("docId=D1&arn=AD290623000001A&eh=NEWHASH").body, "%PDF-1.4 second");
}

TEST_F(ApiTest, SizedDocumentStreamsItsExactLength) {
    // Documents in the scenario's top-level "documents" are found by id alone; the arn may be
    // anything, as the equal bodies for "any" and "other" show.
    const auto first = download("docId=big&arn=any");
    ASSERT_EQ(first.code, CURLE_OK);
    ASSERT_EQ(first.body.size(), 3000000u);
    EXPECT_EQ(first.header("Content-Length"), "3000000");
    EXPECT_EQ(first.body.substr(0, 8), "%PDF-1.4");
    // The end mark and its newline are six bytes, and they must be the very last ones: filler has
    // to fit between start and end so that the total is exactly 3000000.
    EXPECT_EQ(first.body.substr(first.body.size() - 6), "%%EOF\n");
    EXPECT_EQ(download("docId=big&arn=other").body, first.body);
    EXPECT_EQ(download("docId=note&arn=x").body, "plain");

    // The header announces 3000000 bytes but the connection ends after 1000000, which curl reports
    // as a partial file. What did arrive equals the start of "big", since both have the same size
    // and the same generated content.
    const auto cut = download("docId=cut&arn=x");
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.header("Content-Length"), "3000000");
    EXPECT_EQ(cut.body, first.body.substr(0, 1000000));
}

TEST_F(ApiTest, FurtherEndpointsAnswerOnTheirHostWithTheEnvelope) {
    const std::vector<std::string> onReturns = {
        "/master/allstates",
        "/returns/auth/api/formdetails?rtn_prd=042023&rtn_typ=GSTR1",
        "/returns/auth/api/rolestatus?rtn_prd=042023",
        "/returns/auth/api/gstr3b/summary?rtn_prd=042023",
        "/returns/auth/api/gstr1/totalsummarycount?rtn_prd=042023",
        "/returns/auth/api/gstr1/totalsummarycount?rtn_prd=042023&sec_name=B2B",
        "/returns/auth/api/gstr1/invoice?rtn_prd=042023",
        "/returns/auth/api/gstr1/userdetails?ctin=29AABCT1332L1ZU",
        "/returns/auth/api/gstr2a/ctin?rtn_prd=042023&section_name=B2B",
        "/returns/auth/api/gstr2a/b2b?rtn_prd=042023",
        "/returns/auth/api/gstr2a/cdn?rtn_prd=042023",
        "/returns/auth/api/gstr2a/b2ba?rtn_prd=042023",
        "/returns/auth/api/r2x/dropdown",
        "/returns2/auth/api/annualrolestatus?return_prd=032024",
        "/returns2/auth/api/gstr9/summary?fp=032024",
        "/returns2/auth/api/gstr9/details/calc?ret_period=032024&gstin=29AAACB7715K1ZA",
        "/returns2/auth/api/gstr9/getDetails?gstin=29AAACB7715K1ZA&ret_period=032024&sec_name=T4",
        "/returns2/auth/api/2xrolestatus?return_prd=042023",
        "/returns2/auth/api/gstr2x/tds?rtn_prd=042023",
        "/returns2/auth/api/gstr2x/tcs?rtn_prd=042023",
        "/returns2/auth/api/gstr2x/summary?rtn_prd=042023&rtn_typ=GSTR2X",
        "/returns2/auth/api/gstr4a/invoice?rtn_prd=042023",
        "/returns2/auth/api/gstr4a/secsummary?rtn_prd=042023&sec_name=B2B",
        "/returns2/auth/api/cmp/get?gstin=29AAACB7715K1ZA&ret_period=062023",
    };
    // Each target is asked twice, on its own host and on the services host. The second must give
    // 404 even with a session, so a client that mixes up hosts is noticed.
    for (const auto& target : onReturns) {
        const auto reply = getJson(returns(target));
        EXPECT_EQ(reply["status"], 1) << target << ": " << reply;
        EXPECT_TRUE(reply.contains("data")) << target;
        EXPECT_EQ(client.get(services(target), signedIn()).status, 404) << target;
    }
    EXPECT_EQ(getJson(returns("/master/allstates"))["data"].size(), 38u);
    EXPECT_TRUE(
        getJson(returns("/returns2/auth/api/gstr2x/summary?rtn_prd=042023&rtn_typ=GSTR2X"))["data"]
            .contains("summary"));
    // Without sec_name the reply lists the counts of the sections as an array under sec_count.
    const auto counts =
        getJson(returns("/returns/auth/api/gstr1/totalsummarycount?rtn_prd=042023"));
    EXPECT_TRUE(counts["data"]["sec_count"].is_array());
    // A period that is not MMYYYY, or another taxpayer's CMP-08, gives status 0.
    EXPECT_EQ(getJson(returns("/returns/auth/api/gstr3b/summary?rtn_prd=2023"))["status"], 0);
    EXPECT_EQ(getJson(returns(
                  "/returns2/auth/api/cmp/get?gstin=27AAPFU0939F1ZV&ret_period=062023"))["status"],
              0);

    // These two paths belong to the gstr2b host, so here the returns host is the wrong one.
    for (const std::string target :
         {"/gstr2b/auth/api/gstr2b/getuserdtls", "/gstr2b/auth/api/gstr2b/getdata?rtnprd=042023"}) {
        EXPECT_EQ(getJson(gstr2b(target))["status"], 1) << target;
        EXPECT_EQ(client.get(returns(target), signedIn()).status, 404) << target;
    }

    // The calls form a chain: the case id, here "VP" followed by the first case's arn, gives a
    // folder, and the folder's id gives its items. The ASSERTs on size guard the indexing that
    // follows.
    const auto folders = postJson(
        services("/litserv/auth/api/case/folder"),
        {{"caseId", "VPAD290623000001A"}, {"gstid", "29AAACB7715K1ZA"}, {"caseTypeCd", "ADJVP"}});
    ASSERT_EQ(folders.size(), 1u) << folders;
    const auto items = postJson(services("/litserv/auth/api/case/folder/items"),
                                {{"caseFolderId", folders[0]["caseFolderId"]}});
    ASSERT_EQ(items.size(), 2u) << items;
    // Items keep the scenario's document order, D1 and then D2.
    EXPECT_EQ(items[1]["docId"], "D2");
}

} // namespace
} // namespace corvath::testing
