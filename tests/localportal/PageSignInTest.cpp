// The sign-in page and its four outcomes, driven by the scenario.
#include "tests/localportal/HttpsTestClient.h"
#include "tests/localportal/PageTestBase.h"

#include <algorithm>

namespace corvath::testing {
namespace {

using browser::Locator;

const std::string kCredentialsAlert =
    "/html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div";

bool printed(const LocalPortalProcess& portal, const std::string& line) {
    return eventually([&] {
        const auto lines = portal.outputLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
}

using PageSignInTest = PageTest;

TEST_F(PageSignInTest, RejectedCaptchaShowsErrorAndNewPictureAndOldAnswerStopsWorking) {
    session->navigate(services("/"));
    ASSERT_TRUE(printed(portal, std::string("captcha answer: ") + kFirstCaptcha));
    const auto picture = session->findElement(Locator::id("imgCaptcha"));
    const auto firstSource = picture.attribute("src");
    const auto firstShot = picture.screenshot();

    submitSignIn(kUser, kPassword, "999999");
    ASSERT_TRUE(eventually([&] { return present(Locator::css("span.err")); }));
    EXPECT_TRUE(printed(portal, std::string("captcha answer: ") + kSecondCaptcha));
    EXPECT_FALSE(present(Locator::xpath(kCredentialsAlert)));
    // The portal empties the password and the answer, and keeps the user name.
    EXPECT_EQ(session->findElement(Locator::id("user_pass")).property("value"), "");
    EXPECT_EQ(session->findElement(Locator::name("captcha")).property("value"), "");
    EXPECT_EQ(session->findElement(Locator::name("user_name")).property("value"), kUser);
    // A new picture, with the new answer drawn in it.
    EXPECT_NE(picture.attribute("src"), firstSource);
    EXPECT_TRUE(eventually([&] { return picture.screenshot() != firstShot; }));

    // The first answer was spent: it is refused like any wrong one.
    session->findElement(Locator::id("user_pass")).sendKeys(kPassword);
    session->findElement(Locator::name("captcha"))
        .sendKeys(std::string(kFirstCaptcha) + browser::keys::Return);
    ASSERT_TRUE(printed(portal, "captcha answer: 864209"));
    EXPECT_TRUE(eventually([&] { return present(Locator::css("span.err")); }));

    session->findElement(Locator::id("user_pass")).sendKeys(kPassword);
    session->findElement(Locator::name("captcha"))
        .sendKeys(std::string("864209") + browser::keys::Return);
    EXPECT_TRUE(landsOn(services("/services/auth/fowelcome"))) << session->currentUrl();
}

TEST_F(PageSignInTest, SignInSetsSessionCookiesThatTheApiAccepts) {
    HttpsTestClient client(portal.caFile());
    const std::string profile = returns("/services/api/ustatus");
    const auto before = client.get(profile);

    signIn();
    const auto cookies = session->getAllCookies();
    const auto after = client.get(profile, {{cookieHeader(cookies)}, false, false, {}});

    EXPECT_EQ(after.status, 200);
    const auto reply = nlohmann::json::parse(after.body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << after.body;
    EXPECT_EQ(reply.value("gstin", ""), kGstin);
    // The same request without the browser's cookies is refused.
    EXPECT_EQ(before.body.find(kGstin), std::string::npos) << before.body;
    // The cookies reach every path of the portal.
    for (const auto& cookie : cookies) {
        EXPECT_EQ(cookie.value("path", ""), "/") << cookie.dump();
    }
}

TEST_F(PageSignInTest, PagesBehindTheSignInSendABrowserWithoutSessionToTheSignInPage) {
    for (const auto& address :
         {services("/services/auth/fowelcome"), returns("/returns/auth/dashboard"),
          returns("/returns/auth/gstr3b?rtn_prd=012024"), returns("/returns2/auth/annualreturn")}) {
        session->navigate(address);
        EXPECT_EQ(session->currentUrl(), services("/")) << address;
    }
}

struct OutcomeCase {
    std::string name;
    std::vector<std::string> outcomes;
    std::string password;
    std::string landing; // path the browser ends on
    bool alert;          // the credentials alert shows
    bool captchaError;   // span.err shows
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const OutcomeCase& row, std::ostream* out) {
    *out << row.name;
}

class PageSignInOutcomeTest : public PageTest, public ::testing::WithParamInterface<OutcomeCase> {
  protected:
    PageSignInOutcomeTest() : PageTest(scenarioFor(GetParam())) {}
    static nlohmann::json scenarioFor(const OutcomeCase& row) {
        auto scenario = pageScenario();
        scenario["signin"]["outcomes"] = row.outcomes;
        return scenario;
    }
};

TEST_P(PageSignInOutcomeTest, RightAnswerTakesTheScenarioOutcome) {
    const auto& row = GetParam();
    session->navigate(services("/"));
    submitSignIn(kUser, row.password, kFirstCaptcha);
    ASSERT_TRUE(landsOn(services(row.landing))) << session->currentUrl();
    if (row.landing == "/") {
        // Wait for the page's answer before looking at what it shows.
        ASSERT_TRUE(printed(portal, std::string("captcha answer: ") + kSecondCaptcha));
        ASSERT_TRUE(eventually([&] {
            return present(Locator::xpath(kCredentialsAlert)) || present(Locator::css("span.err"));
        }));
    }
    EXPECT_EQ(present(Locator::xpath(kCredentialsAlert)), row.alert);
    EXPECT_EQ(present(Locator::css("span.err")), row.captchaError);
    if (row.alert) {
        EXPECT_EQ(session->findElement(Locator::xpath(kCredentialsAlert)).text(),
                  "Invalid Username or Password. Please try again.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PageSignInOutcomeTest,
    ::testing::Values(
        OutcomeCase{"CredentialsRejected", {"credentials_rejected"}, kPassword, "/", true, false},
        OutcomeCase{"WrongPasswordIsRejected", {"signed_in"}, "not-the-password", "/", true, false},
        OutcomeCase{
            "CaptchaRejectedDespiteRightAnswer", {"captcha_rejected"}, kPassword, "/", false, true},
        OutcomeCase{"PasswordExpired",
                    {"password_expired"},
                    kPassword,
                    "/services/auth/changepassword",
                    false,
                    false},
        OutcomeCase{
            "SignedIn", {"signed_in"}, kPassword, "/services/auth/fowelcome", false, false}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

} // namespace
} // namespace corvath::testing
