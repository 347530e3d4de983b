// How the portal tells a live session from everything else: the session
// token must come back exactly as handed out, and a refusal may be a JSON
// envelope or an HTML error page.
#include "tests/localportal/SignedInPortalTest.h"
#include "tests/support/PercentText.h"

#include <functional>

namespace corvath::testing {
namespace {

using nlohmann::json;

// The search goes on behind the inserted text, so the loop ends even when the replacement contains
// the character being replaced.
std::string replaced(std::string text, char from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, 1, to);
    }
    return text;
}

class SessionRefusalTest : public SignedInPortalTest {
  protected:
    std::string tokenOf(const json& cookies) {
        for (const auto& given : cookies) {
            if (given.at("name") == "AuthToken") {
                return given.at("value").get<std::string>();
            }
        }
        // A function that returns a value cannot use ASSERT, so a missing token is recorded as a
        // failure and the caller gets an empty string, which its own ASSERT on the plus sign then
        // stops.
        ADD_FAILURE() << "no AuthToken in " << cookies.dump();
        return {};
    }
    // Takes the whole header line, so a test decides on each character the portal receives.
    HttpReply profileWith(const std::string& cookieLine) {
        HttpsTestClient::Options options;
        options.headers = {cookieLine};
        return client.get(returns("/services/api/ustatus"), options);
    }
};

TEST_F(SessionRefusalTest, SessionTokenCountsOnlyWhenItComesBackByteForByte) {
    const std::string token = tokenOf(portal.openSession());
    // These checks make sure the alterations below have something to alter. A token without a plus
    // sign, for one, would pass through the blank case unchanged and be accepted. They also prove
    // the token is not empty before back() is called.
    ASSERT_NE(token.find('+'), std::string::npos) << token;
    ASSERT_NE(token.find('/'), std::string::npos) << token;
    ASSERT_EQ(token.back(), '=') << token;

    ASSERT_NE(token.find('%'), std::string::npos) << token;

    const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>>
        carried = {
            {"percent-encoded", percentEncoded},
            {"percent-decoded", percentDecoded},
            {"plus turned into a blank",
             [](const std::string& v) { return replaced(v, '+', " "); }},
            {"quoted", [](const std::string& v) { return "\"" + v + "\""; }},
            {"padding dropped", [](const std::string& v) { return v.substr(0, v.size() - 1); }},
        };
    // The alterations run against one open session, so nothing but the token's text differs from
    // one request to the next.
    for (const auto& [name, alter] : carried) {
        const auto reply = profileWith("Cookie: AuthToken=" + alter(token) + ";");
        EXPECT_EQ(reply.status, 401) << name << ": " << alter(token);
    }
    // Sent last as the counter-check: the session still works after the refusals, so those came
    // from the altered text. The Lang cookie in front shows that the token need not come first.
    const auto exact = profileWith("Cookie: Lang=en; AuthToken=" + token + ";");
    EXPECT_EQ(exact.status, 200) << exact.body;
}

TEST_F(SessionRefusalTest, RefusalTakesTheFormTheScenarioAsksFor) {
    const std::vector<std::string> addresses = {
        returns("/services/api/ustatus"), returns("/returns/auth/api/rolestatus?rtn_prd=042023"),
        gstr2b("/gstr2b/auth/api/gstr2b/getdata?rtnprd=042023"),
        services("/downloadhb/download/new?docId=x&arn=y")};
    for (const bool html : {false, true}) {
        auto scenario = LocalPortalProcess::defaultScenario();
        scenario["api_unauthorized"] = html ? "html" : "json";
        portal.setScenario(scenario);
        for (const auto& address : addresses) {
            SCOPED_TRACE(std::string(html ? "html: " : "json: ") + address);
            const auto reply = client.get(address);
            EXPECT_EQ(reply.status, 401);
            // With exceptions turned off, text that is not JSON gives a discarded value instead of
            // throwing, so one parse serves both forms.
            const auto body = json::parse(reply.body, nullptr, false);
            if (html) {
                // A prefix match, which leaves room for a charset after the type.
                EXPECT_EQ(reply.header("Content-Type").rfind("text/html", 0), 0u)
                    << reply.header("Content-Type");
                EXPECT_TRUE(body.is_discarded()) << reply.body;
                EXPECT_NE(reply.body.find("<html>"), std::string::npos) << reply.body;
            } else {
                EXPECT_EQ(reply.header("Content-Type"), "application/json");
                // The fallback of -1 makes an envelope without a status fail; a fallback of 0
                // would let it pass.
                EXPECT_EQ(body.value("status", -1), 0) << reply.body;
            }
            // The cookie dates from the fixture's constructor, so the session also has to outlive
            // the change of scenario. Anything but 401 will do, because the address need not lead
            // to a document.
            EXPECT_NE(client.get(address, signedIn()).status, 401);
        }
        // A POST is refused the same way once its body is read.
        const auto search =
            client.post(services("/litserv/auth/api/case/search"), R"({"caseTypeCd":"ADJVP"})", {});
        EXPECT_EQ(search.status, 401);
        EXPECT_EQ(json::parse(search.body, nullptr, false).is_discarded(), html) << search.body;
    }
}

} // namespace
} // namespace corvath::testing
