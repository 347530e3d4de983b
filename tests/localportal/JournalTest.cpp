// The journal records each request as the client sent it.

#include "tests/localportal/SignedInPortalTest.h"

namespace corvath::testing {
namespace {

class JournalTest : public SignedInPortalTest {
  protected:
    // The base fixture is built before this runs, so whatever its setup put in the journal is
    // dropped and the size checks below count only the test's own requests.
    JournalTest() { portal.clearJournal(); }
};

// Gathers the values of a header in journal order: one sent twice gives two entries, a missing one
// an empty array. Unlike HttpReply::header, the name must match in letter case too, so this also
// checks the spelling on the wire.
nlohmann::json valuesOf(const nlohmann::json& headers, const std::string& name) {
    nlohmann::json values = nlohmann::json::array();
    for (const auto& header : headers) {
        if (header[0] == name) {
            values.push_back(header[1]);
        }
    }
    return values;
}

TEST_F(JournalTest, RecordsHeadersQueryAndBodyAsSent) {
    HttpsTestClient::Options options;
    options.headers = {
        cookie,
        "sec-ch-ua-mobile: ?0",
        "Sec-Fetch-Site: same-origin",
        "Accept: application/json, text/plain, */*",
        "Accept: text/html",
        "Referer: https://" + portal.returnsHost() + "/returns/auth/gstr1",
    };
    const std::string body =
        R"({"caseTypeCd":"ADJVP","startDate":"01/04/2023","endDate":"30/06/2023"})";
    // The keys are out of order, "a" comes twice, and x holds both an escape and a plus sign.
    // Sorting, merging or decoding the query anywhere on the way would change the string compared
    // below.
    client.post(services("/litserv/auth/api/case/search?b=2&a=1&a=0&x=%2F+y"), body, options);

    const auto journal = portal.journal();
    ASSERT_EQ(journal.size(), 1u);
    const auto& entry = journal[0];
    EXPECT_EQ(entry["host"], "services");
    EXPECT_EQ(entry["method"], "POST");
    EXPECT_EQ(entry["path"], "/litserv/auth/api/case/search");
    EXPECT_EQ(entry["query"], "b=2&a=1&a=0&x=%2F+y");
    EXPECT_EQ(entry["has_query"], true);
    EXPECT_EQ(entry["body"], body);

    const auto& headers = entry["headers"];
    EXPECT_EQ(valuesOf(headers, "sec-ch-ua-mobile"), nlohmann::json({"?0"}));
    EXPECT_EQ(valuesOf(headers, "Sec-Fetch-Site"), nlohmann::json({"same-origin"}));
    // Two Accept lines must stay two values in the order sent, not be joined into one.
    EXPECT_EQ(valuesOf(headers, "Accept"),
              nlohmann::json({"application/json, text/plain, */*", "text/html"}));
    // httplib hands header values over percent-decoded: the session token's
    // literal "%252B" reads "%2B" here. The session check counts on exactly
    // this; should httplib stop decoding, this line says why sessions fail.
    std::string decodedCookie = cookie.substr(8);
    // cookie is a whole header line, so the eight characters cut off above are "Cookie: " and only
    // the value remains.
    const auto percent = decodedCookie.find("%252B");
    // Has to stop the test here, since replace throws when given npos as its position.
    ASSERT_NE(percent, std::string::npos) << decodedCookie;
    // One round of decoding turns "%25" into "%", so the five characters "%252B" become the three
    // of "%2B".
    decodedCookie.replace(percent, 5, "%2B");
    EXPECT_EQ(valuesOf(headers, "Cookie"), nlohmann::json({decodedCookie}));
    EXPECT_EQ(valuesOf(headers, "Content-Length"), nlohmann::json({std::to_string(body.size())}));
    // Only what came over the wire: no header that httplib adds itself.
    for (const auto& header : headers) {
        // httplib puts entries such as REMOTE_ADDR and LOCAL_ADDR among a request's headers on the
        // server side; the journal must leave them out.
        EXPECT_EQ(header[0].get<std::string>().find("REMOTE_"), std::string::npos) << header;
        EXPECT_EQ(header[0].get<std::string>().find("LOCAL_"), std::string::npos) << header;
    }
}

TEST_F(JournalTest, TellsNoQueryFromAnEmptyOneAndNamesTheHost) {
    client.get(returns("/returns/auth/api/dropdown"), signedIn());
    // A trailing "?" still means an empty query string, so only has_query can tell this request
    // from the one before.
    client.get(returns("/returns/auth/api/dropdown?"), signedIn());
    client.get(gstr2b("/gstr2b/auth/api/gstr2b/getuserdtls"), signedIn());
    // Sent without options and so without the cookie, which the check on journal[3] relies on.
    client.get(services("/downloadhb/download/new?docId=x&arn=y"));

    const auto journal = portal.journal();
    ASSERT_EQ(journal.size(), 4u);
    struct Expected {
        const char* host;
        const char* query;
        bool hasQuery;
    };
    const Expected expected[] = {{"returns", "", false},
                                 {"returns", "", true},
                                 {"gstr2b", "", false},
                                 {"services", "docId=x&arn=y", true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(journal[i]["host"], expected[i].host) << i;
        EXPECT_EQ(journal[i]["query"], expected[i].query) << i;
        EXPECT_EQ(journal[i]["has_query"], expected[i].hasQuery) << i;
        EXPECT_EQ(journal[i]["method"], "GET") << i;
    }
    // Refused requests are journaled too: the last one had no cookie.
    EXPECT_TRUE(valuesOf(journal[3]["headers"], "Cookie").empty());

    portal.clearJournal();
    // A cleared journal reads as an empty array, not as null.
    EXPECT_EQ(portal.journal(), nlohmann::json::array());
}

} // namespace
} // namespace corvath::testing
