// What the client puts on the wire, read back from the local portal's
// journal: the header set, the query and the POST bodies.
#ifndef _WIN32
#include "CapturingTlsServer.h"
#endif
#include "OperationCases.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Sorted, because the order of headers is not part of the check. A list of pairs keeps a header
// that was sent twice, which a map would hide.
HeaderList headersOf(const json& entry) {
    HeaderList headers;
    for (const auto& header : entry.at("headers")) {
        headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

#ifndef _WIN32
// The header lines of a raw request, each split at its first colon with the
// blanks around the value removed.
HeaderList headersOfRaw(const std::string& request) {
    HeaderList headers;
    // The first line break ends the request line, so the headers begin two characters after it.
    std::size_t at = request.find("\r\n") + 2;
    const std::size_t end = request.find("\r\n\r\n");
    // `end` is where the last header's own line break starts, so the loop is over once `at`
    // reaches end + 2. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n", `at` starts at 16 and `end` is 20;
    // after the line "A: 1", `at` is 22 and the loop stops. A request without headers gives an
    // empty list.
    while (at < end + 2) {
        const auto lineEnd = request.find("\r\n", at);
        const std::string line = request.substr(at, lineEnd - at);
        const auto colon = line.find(':');
        std::string value = line.substr(colon + 1);
        // A value of blanks only ends up empty: the first search gives npos, so everything is
        // erased, and in the next line npos + 1 wraps to 0, which erases nothing more from the
        // empty string.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        headers.emplace_back(line.substr(0, colon), value);
        at = lineEnd + 2;
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}
#endif

// The client's thirteen headers plus Host, sorted as headersOf sorts them, so that the lists can
// be compared directly. Only `host` and `cookie` vary between requests; Referer names the returns
// host even for requests to the other two.
HeaderList expectedHeaders(const PortalHosts& hosts, const std::string& host,
                           const std::string& cookie) {
    HeaderList headers = {
        {"Connection", "keep-alive"},
        {"sec-ch-ua", R"(" Not A;Brand";v="99", "Chromium";v="99", "Google Chrome";v="99")"},
        {"Accept", "application/json, text/plain, */*"},
        {"sec-ch-ua-mobile", "?0"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                       "Gecko) Chrome/99.0.4844.51 Safari/537.36"},
        {"sec-ch-ua-platform", R"("Windows")"},
        {"Sec-Fetch-Site", "same-origin"},
        {"Sec-Fetch-Mode", "cors"},
        {"Sec-Fetch-Dest", "empty"},
        {"Referer", "https://" + hosts.returns + "/returns/auth/gstr1"},
        {"Accept-Encoding", "gzip, deflate, br"},
        {"Accept-Language", "en-IN,en-GB;q=0.9,en-US;q=0.8,en;q=0.7"},
        {"Cookie", cookie},
        {"Host", host},
    };
    std::sort(headers.begin(), headers.end());
    return headers;
}

} // namespace

class ApiWire : public OperationCaseTest {};

TEST_F(ApiWire, EveryHostGetsExactlyTheThirteenHeadersAndHost) {
    // httplib drops a header with an empty value, so the empty cookie line
    // is checked on the raw wire below.
    struct Case {
        const char* cookies;
        const char* line;
    };
    // Each cookie is written as name=value with a semicolon, the last one too, and a blank stands
    // between two. The domain "x" has no effect: the cookie still goes to all three hosts.
    const Case cases[] = {
        {R"([{"name":"a","value":"1"}])", "a=1;"},
        {R"([{"name":"a","value":"1","domain":"x"},{"name":"b","value":"2"}])", "a=1; b=2;"},
    };
    const auto h = hosts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookies);
        useScenario(json::object());
        auto api = apiWith(json::parse(c.cookies));
        api->getDropDown();                                                 // returns host, GET
        // An unscripted reply may lack what the operation wants to read. Here only the request
        // matters, so such failures are let pass.
        ignoringFailures([&] { further(*api).getGSTR2B_user_details(); });  // GSTR-2B host, GET
        ignoringFailures([&] { further(*api).getDRC3_folderItems("F1"); }); // services

        const json entries = journal(3);
        // Stops here if a request is absent, because the entries are read by index below.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(headersOf(entries[0]), expectedHeaders(h, h.returns, c.line));
        EXPECT_EQ(headersOf(entries[1]), expectedHeaders(h, h.gstr2b, c.line));

        EXPECT_EQ(entries[2].at("method"), "POST");
        auto post = expectedHeaders(h, h.services, c.line);
        post.emplace_back("Content-Type", "application/json");
        // The length goes with the folder id "F1" sent above; an id of another length changes it.
        post.emplace_back("Content-Length", "21");
        // The two added headers stand at the end, so the list must be sorted again before it can
        // equal the sorted one from the journal.
        std::sort(post.begin(), post.end());
        EXPECT_EQ(headersOf(entries[2]), post);
    }
}

TEST_F(ApiWire, QueryKeepsTheListedOrderAndLeavesOutMissingValues) {
    // The flag before the expected query says whether the request has one at all. An absent period
    // is left out, and so is the annual flag when it is false: getDropDown(false) sends no query,
    // not "annualRtnFlg=false".
    const QueryCase cases[] = {
        {"role status without period", [](API& a) { a.getRoleStatus(std::nullopt); }, "returns",
         "/returns/auth/api/rolestatus", true, "userType=NT"},
        {"role status", [](API& a) { a.getRoleStatus("042023"); }, "returns",
         "/returns/auth/api/rolestatus", true, "rtn_prd=042023&userType=NT"},
        {"drop-down", [](API& a) { a.getDropDown(false); }, "returns", "/returns/auth/api/dropdown",
         false, ""},
        {"annual drop-down", [](API& a) { a.getDropDown(true); }, "returns",
         "/returns/auth/api/dropdown", true, "annualRtnFlg=true"},
        {"profile", [](API& a) { a.getUserDetails(); }, "returns", "/services/api/ustatus", false,
         ""},
    };
    expectQueries(cases);
}

// The raw-capture server makes its certificate with OpenSSL, which only the
// Linux build has.
#ifndef _WIN32
TEST_F(ApiWire, RawRequestsCarryNoOtherHeaderAndAnEmptyCookieLineStillGoesOut) {
    struct Case {
        const char* cookies;
        const char* line;
    };
    // No cookies at all must still give a Cookie header, with an empty value. The count of headers
    // therefore does not depend on the session.
    const Case cases[] = {
        {R"([])", ""},
        {R"([{"name":"a","value":"1"}])", "a=1;"},
        {R"([{"name":"a","value":"1"},{"name":"b","value":"2"}])", "a=1; b=2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookies);
        // The one canned reply has to suit both calls: status 1 with an empty `user` for role
        // status, and a `data` member for the folder items, whose failure is not ignored here.
        CapturingTlsServer server(R"({"status":1,"data":{"user":[]}})");
        // One server stands for all three hosts, so both requests land in the same list. Its own
        // certificate file is passed along because the client would otherwise refuse the
        // connection.
        PortalHosts h{server.host(), server.host(), server.host(), server.caFile().string()};
        API api(json::parse(c.cookies), h, documentFolder(), printSink(), cancel);
        api.getRoleStatus("042023");
        further(api).getDRC3_folderItems("F1");

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
                  "GET /returns/auth/api/rolestatus?rtn_prd=042023&userType=NT HTTP/1.1");
        // Equality of the full lists is what shows that nothing was added, for instance by the
        // HTTP library.
        EXPECT_EQ(headersOfRaw(requests[0]), expectedHeaders(h, h.returns, c.line));
        auto post = expectedHeaders(h, h.services, c.line);
        post.emplace_back("Content-Type", "application/json");
        post.emplace_back("Content-Length", "21");
        std::sort(post.begin(), post.end());
        EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")),
                  "POST /litserv/auth/api/case/folder/items HTTP/1.1");
        EXPECT_EQ(headersOfRaw(requests[1]), post);
    }
}

TEST_F(ApiWire, PostBodiesHoldTheMembersInTheListedOrderAsUtf8) {
    // Bodies are given as exact text, so member order counts: "startDate" before "endDate", and
    // "arn" before "docIdList". The ids "z9" and "a1" are out of alphabetical order to show that
    // the list is sent as given.
    const PostCase cases[] = {
        {"case search", [](API& a) { a.getDRC3_CaseSearch("01/04/2023", "30/06/2023"); },
         "/litserv/auth/api/case/search",
         R"({"caseTypeCd":"ADJVP","startDate":"01/04/2023","endDate":"30/06/2023"})"},
        {"encrypted ids",
         [](API& a) {
             a.getDRC3_encryptDocs("AD2904230000011", API::Json::array({"z9", "a1"}));
         },
         "/litserv/auth/api/usr/getEncrypDocIds",
         R"({"arn":"AD2904230000011","docIdList":["z9","a1"]})"},
    };
    expectPostBodies(cases);
}

#endif

TEST_F(ApiWire, EncryptedIdsRequestIsPrintedWithoutCookies) {
    const json cookies = sessionCookies();
    auto api = apiWith(cookies);
    // The session's first cookie value serves as the marker that must not turn up in the printed
    // line.
    const std::string cookieValue = cookies.at(0).at("value").get<std::string>();
    ::testing::internal::CaptureStdout();
    ignoringFailures([&] { api->getDRC3_encryptDocs("AD1", API::Json::array({"d1"})); });
    // Standard output is captured around the call to show that the client prints nothing there by
    // itself; what it reports arrives in `printed` through the sink.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the client writes only to its sink";
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "{\"arn\":\"AD1\",\"docIdList\":[\"d1\"]}");
    EXPECT_EQ(printed[0].find(cookieValue), std::string::npos);
}

// The constructor itself throws, so a client that would have nowhere to print its lines never
// comes to exist.
TEST_F(ApiWire, AClientWithoutALineSinkIsRefused) {
    EXPECT_THROW(API(json::array(), hosts(), documentFolder(), nullptr, cancel),
                 std::invalid_argument);
}

TEST_F(ApiWire, OneConnectionPerHostServesManyRequests) {
    // The portal's counters may already hold connections of earlier clients, so the test compares
    // the difference and not the totals.
    const json before = handshakes();
    auto api = signedInApi();
    // Ten calls, alternating between two hosts, must cost one handshake per host. Going to the
    // other host in between must not close the first connection.
    for (int i = 0; i < 5; ++i) {
        api->getDropDown();
        ignoringFailures([&] { further(*api).getGSTR2B_data("042023"); });
    }
    const json after = handshakes();
    EXPECT_EQ(after.at("returns").get<int>() - before.at("returns").get<int>(), 1);
    EXPECT_EQ(after.at("gstr2b").get<int>() - before.at("gstr2b").get<int>(), 1);
    // No call above goes to the services host, so a connection must be opened when first needed
    // and not when the client is made.
    EXPECT_EQ(after.at("services").get<int>() - before.at("services").get<int>(), 0);
}
