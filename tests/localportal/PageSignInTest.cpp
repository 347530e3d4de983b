// The sign-in page and its four outcomes, driven by the scenario.
#include "tests/localportal/HttpsTestClient.h"
#include "tests/localportal/PageTestBase.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace corvath::testing {
namespace {

using browser::Locator;

// The path is absolute, so it holds only while the page keeps this exact nesting. Tests also use
// it to show that the alert is absent, and a path that no longer matched would pass those checks.
// The outcome rows that expect the alert are what prove it still matches.
const std::string kCredentialsAlert =
    "/html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div";

// Polls the portal's output until one whole line equals `line`, so callers pass the "captcha
// answer: " prefix along with the digits. A timeout gives false and does not fail the test, which
// is why calls are wrapped in an assertion.
bool printed(const LocalPortalProcess& portal, const std::string& line) {
    return eventually([&] {
        const auto lines = portal.outputLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
}

using PageSignInTest = PageTest;

struct FormCase {
    std::string form;
    bool freshPage; // the answer brings a new page, so earlier handles go stale
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as FormCase.
void PrintTo(const FormCase& row, std::ostream* out) {
    *out << row.form;
}

class PageSignInFormTest : public PageTest, public ::testing::WithParamInterface<FormCase> {
  protected:
    // GetParam() is static and already set when the fixture is built, so it can be used here. It
    // has to be, because the base constructor starts the portal with the finished scenario.
    PageSignInFormTest() : PageTest(pageScenarioWithSignIn({{"form", GetParam().form}})) {}
};

// Walks through all three scripted answers. The wrong "999999" uses up 246810 and brings 135791,
// the spent 246810 is then refused and brings 864209, and that last answer signs in.
TEST_P(PageSignInFormTest, RejectedCaptchaShowsErrorAndNewPictureAndOldAnswerStopsWorking) {
    session->navigate(services("/"));
    ASSERT_TRUE(printed(portal, std::string("captcha answer: ") + kFirstCaptcha));
    // These are taken before the first submit. The old password handle later tells whether the
    // page was replaced, and the source and screenshot are what the new picture is compared with.
    const auto oldPassword = session->findElement(Locator::id("user_pass"));
    const auto firstSource = session->findElement(Locator::id("imgCaptcha")).attribute("src");
    const auto firstShot = session->findElement(Locator::id("imgCaptcha")).screenshot();

    // 999999 is none of the scripted answers, so the refusal cannot depend on which picture is
    // current.
    submitSignIn(kUser, kPassword, "999999");
    // This wait comes first because several of the checks after it look only once and need the
    // portal's answer to be on the page already.
    ASSERT_TRUE(eventually([&] { return present(Locator::css("span.err")); }));
    EXPECT_EQ(session->currentUrl(), services("/"));
    EXPECT_TRUE(printed(portal, std::string("captcha answer: ") + kSecondCaptcha));
    // The password was right, so the refusal must show as a captcha error and not as the
    // credentials alert.
    EXPECT_FALSE(present(Locator::xpath(kCredentialsAlert)));
    if (GetParam().freshPage) {
        // A posted form loads a new document, and a handle into the old one can no longer be read.
        EXPECT_THROW(oldPassword.property("value"), browser::StaleElementError);
    } else {
        // The script form keeps the same document, so the old handle still works and shows the
        // emptied field.
        EXPECT_EQ(oldPassword.property("value"), "");
    }
    // The portal empties the password and the answer, and keeps the user name.
    EXPECT_EQ(session->findElement(Locator::id("user_pass")).property("value"), "");
    EXPECT_EQ(session->findElement(Locator::name("captcha")).property("value"), "");
    EXPECT_EQ(session->findElement(Locator::name("user_name")).property("value"), kUser);
    // A new picture, with the new answer drawn in it.
    EXPECT_NE(session->findElement(Locator::id("imgCaptcha")).attribute("src"), firstSource);
    // The src attribute changes before the new image has to be drawn, so the pixels are polled.
    // The element is looked up on each pass, which works for a replaced page as well as for an
    // updated one.
    EXPECT_TRUE(eventually(
        [&] { return session->findElement(Locator::id("imgCaptcha")).screenshot() != firstShot; }));

    // The first answer was spent: it is refused like any wrong one.
    session->findElement(Locator::id("user_pass")).sendKeys(kPassword);
    // submitSignIn() is not used for the retries, because it would type the user name again into a
    // field that still holds it.
    session->findElement(Locator::name("captcha"))
        .sendKeys(std::string(kFirstCaptcha) + browser::keys::Return);
    // The error from the first refusal may still be showing, so the third answer in the output is
    // the sign that the second attempt was really handled.
    ASSERT_TRUE(printed(portal, "captcha answer: 864209"));
    EXPECT_TRUE(eventually([&] { return present(Locator::css("span.err")); }));

    session->findElement(Locator::id("user_pass")).sendKeys(kPassword);
    session->findElement(Locator::name("captcha"))
        .sendKeys(std::string("864209") + browser::keys::Return);
    // Landing here shows that two refusals do not block a later right answer, and that the kept
    // user name is still sent.
    EXPECT_TRUE(landsOn(services("/services/auth/fowelcome"))) << session->currentUrl();
}

INSTANTIATE_TEST_SUITE_P(Forms, PageSignInFormTest,
                         ::testing::Values(FormCase{"post", true}, FormCase{"script", false}),
                         [](const ::testing::TestParamInfo<FormCase>& instance) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return instance.param.form;
                         });

// pageScenario() sets no "form", so this checks the portal's own default. Rows further down that
// leave "form" out, such as NeitherWithQuery, run with that default.
TEST_F(PageSignInTest, TheFormPostsByDefault) {
    session->navigate(services("/"));
    const auto form = session->findElement(Locator::id("loginForm"));
    EXPECT_EQ(form.attribute("method"), "post");
}

// The road from a right answer to where the browser comes to rest.
struct LandingCase {
    std::string name;
    nlohmann::json signin;         // merged into the scenario's "signin"
    std::vector<std::string> road; // addresses seen in turn, the sign-in page first
    int atLeastMs;                 // the landing comes no sooner than this after Return
    bool staysPut;                 // the last address holds for a while
};

void PrintTo(const LandingCase& row, std::ostream* out) {
    *out << row.name;
}

class PageSignInLandingTest : public PageTest, public ::testing::WithParamInterface<LandingCase> {
  protected:
    PageSignInLandingTest() : PageTest(pageScenarioWithSignIn(GetParam().signin)) {}
};

// Records each change of address while polling, then compares the whole list with the expected
// road. For InterstitialPost the list grows from "/" to the signing-in page and then to the
// welcome page, so a skipped or an extra stop fails even when the landing is right.
TEST_P(PageSignInLandingTest, RightAnswerTakesItsRoadToTheOutcome) {
    const auto& row = GetParam();
    session->navigate(services("/"));
    const std::string last = services(row.road.back());
    std::vector<std::string> seen = {session->currentUrl()};

    // The clock starts before the fields are typed, so the measured time includes the typing and
    // serves only as a lower bound.
    const auto pressed = std::chrono::steady_clock::now();
    submitSignIn(kUser, kPassword, kFirstCaptcha);
    const bool landed = eventually(
        [&] {
            const auto address = session->currentUrl();
            // Only a change is stored, so many looks at one address leave one entry. Looks are
            // about 100 ms apart, and an interstitial of 2500 ms is therefore seen many times
            // over.
            if (address != seen.back()) {
                seen.push_back(address);
            }
            return address == last;
        },
        std::chrono::seconds(30));
    const auto took = std::chrono::steady_clock::now() - pressed;
    ASSERT_TRUE(landed) << "no landing on " << last << "; last seen " << seen.back();

    std::vector<std::string> road;
    for (const auto& path : row.road) {
        road.push_back(services(path));
    }
    // The road holds bare paths while the browser reports full addresses, so the paths are given
    // the services host before this comparison.
    EXPECT_EQ(seen, road);
    EXPECT_GE(took, std::chrono::milliseconds(row.atLeastMs));
    // Reaching the address once does not show that the browser rests there, so these rows look
    // again after three seconds.
    if (row.staysPut) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(session->currentUrl(), last);
    }
}

// The minimum time of a row repeats the delay in its own settings, 3000 or 2500 ms, and the two
// must be changed together. The "neither" rows have a minimum of 0, which any time meets. They
// test instead that the welcome path with a query or a fragment after it is a final address.
INSTANTIATE_TEST_SUITE_P(
    Roads, PageSignInLandingTest,
    ::testing::Values(
        LandingCase{"DelayedPost",
                    {{"form", "post"}, {"landing_delay_ms", 3000}},
                    {"/", "/services/auth/fowelcome"},
                    3000,
                    false},
        LandingCase{"DelayedScript",
                    {{"form", "script"}, {"landing_delay_ms", 3000}},
                    {"/", "/services/auth/fowelcome"},
                    3000,
                    false},
        LandingCase{"InterstitialPost",
                    {{"form", "post"}, {"interstitial", true}, {"interstitial_ms", 2500}},
                    {"/", "/services/auth/signing-in?to=signed_in", "/services/auth/fowelcome"},
                    2500,
                    false},
        LandingCase{
            "InterstitialScriptToExpiredPassword",
            {{"form", "script"},
             {"interstitial", true},
             {"interstitial_ms", 2500},
             {"outcomes", {"password_expired"}}},
            {"/", "/services/auth/signing-in?to=password_expired", "/services/auth/changepassword"},
            2500,
            false},
        LandingCase{"NeitherWithQuery",
                    {{"outcomes", {"neither"}}},
                    {"/", "/services/auth/fowelcome?lang=en"},
                    0,
                    true},
        LandingCase{"NeitherWithFragmentByScript",
                    {{"form", "script"}, {"outcomes", {"neither"}}, {"neither_suffix", "#/"}},
                    {"/", "/services/auth/fowelcome#/"},
                    0,
                    true}),
    [](const ::testing::TestParamInfo<LandingCase>& instance) { return instance.param.name; });

// A sign-in page whose form is not there at once: built late by its script,
// or missing from the first loads of a busy portal until a refresh.
struct LateFormCase {
    std::string name;
    nlohmann::json signin;
    int refreshes; // loads without the form before the one that has it
};

void PrintTo(const LateFormCase& row, std::ostream* out) {
    *out << row.name;
}

// Covers two kinds of lateness: with `refreshes` at 0 the form appears by itself, and above 0 it
// appears only after that many reloads.
class PageSignInLateFormTest : public PageTest, public ::testing::WithParamInterface<LateFormCase> {
  protected:
    PageSignInLateFormTest() : PageTest(pageScenarioWithSignIn(GetParam().signin)) {}
    // Counted by script, so the browser's implicit wait does not hide a
    // missing form.
    int formFields() {
        return session
            ->executeScript("return document.getElementsByName('user_name').length;",
                            nlohmann::json::array())
            .get<int>();
    }
};

// With MissingFromTwoLoads, loads 0 and 1 show no field and each is followed by a refresh, so the
// third load is the one that must have the form.
TEST_P(PageSignInLateFormTest, FormComesOnlyWhenThePortalIsReady) {
    const auto& row = GetParam();
    session->navigate(services("/"));
    for (int load = 0; load < row.refreshes; ++load) {
        EXPECT_EQ(formFields(), 0) << "load " << load;
        // The second look, after a pause, checks that waiting alone does not bring the form on
        // such a load.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(formFields(), 0) << "load " << load << " a second later";
        session->refresh();
    }
    // This look must fall inside the form delay of 1500 ms, so nothing slow may come between the
    // navigation and it.
    if (row.refreshes == 0) {
        EXPECT_EQ(formFields(), 0) << "the form was there at once";
    }
    // Asks for exactly one field, so a form built twice would fail as well as one that never came.
    ASSERT_TRUE(eventually([&] { return formFields() == 1; }, std::chrono::seconds(10)))
        << "the form never came";
    submitSignIn(kUser, kPassword, kFirstCaptcha);
    EXPECT_TRUE(landsOn(services("/services/auth/fowelcome"))) << session->currentUrl();
}

// In the last row `refreshes` must equal "form_missing_loads". A larger number would expect an
// empty page where the form is already present.
INSTANTIATE_TEST_SUITE_P(
    LateForms, PageSignInLateFormTest,
    ::testing::Values(
        LateFormCase{"BuiltLateByScriptForm", {{"form", "script"}, {"form_delay_ms", 1500}}, 0},
        LateFormCase{"BuiltLatePostForm", {{"form_delay_ms", 1500}}, 0},
        LateFormCase{"MissingFromTwoLoads", {{"form_missing_loads", 2}}, 2}),
    [](const ::testing::TestParamInfo<LateFormCase>& instance) { return instance.param.name; });

// Sends the same request before and after the sign-in from a separate HTTPS client, so the copied
// browser cookies are what makes the difference.
TEST_F(PageSignInTest, SignInSetsSessionCookiesThatTheApiAccepts) {
    HttpsTestClient client(portal.caFile());
    // The address is on the returns host although the sign-in happens on the services host, so the
    // session must count on both.
    const std::string profile = returns("/services/api/ustatus");
    const auto before = client.get(profile);

    signIn();
    const auto cookies = session->getAllCookies();
    const auto after = client.get(profile, {{cookieHeader(cookies)}, false, false, {}});

    EXPECT_EQ(after.status, 200);
    // With exceptions turned off, a body that is not JSON gives a discarded value. The assertion
    // below then fails and prints the body.
    const auto reply = nlohmann::json::parse(after.body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << after.body;
    EXPECT_EQ(reply.value("gstin", ""), kGstin);
    // The same request without the browser's cookies is refused.
    EXPECT_EQ(before.body.find(kGstin), std::string::npos) << before.body;
    // The cookies reach every path of the portal, and the session token
    // holds the characters a careless client would encode.
    for (const auto& cookie : cookies) {
        EXPECT_EQ(cookie.value("path", ""), "/") << cookie.dump();
        if (cookie.value("name", "") == "AuthToken") {
            // Percent-encoding would turn '+' into %2B, '/' into %2F and '=' into %3D, so a token
            // with all three shows whether a client sends it unchanged.
            EXPECT_NE(cookie.value("value", "").find('+'), std::string::npos) << cookie.dump();
            EXPECT_NE(cookie.value("value", "").find('/'), std::string::npos) << cookie.dump();
            EXPECT_EQ(cookie.value("value", "").back(), '=') << cookie.dump();
        }
    }
}

// One browser that never signs in visits pages on both hosts. The address is read once after each
// navigation, without polling, so the redirect has to be finished when navigate() returns.
TEST_F(PageSignInTest, PagesBehindTheSignInSendABrowserWithoutSessionToTheSignInPage) {
    for (const auto& address :
         {services("/services/auth/fowelcome"), returns("/returns/auth/dashboard"),
          returns("/returns/auth/gstr3b?rtn_prd=012024"), returns("/returns2/auth/annualreturn")}) {
        session->navigate(address);
        EXPECT_EQ(session->currentUrl(), services("/")) << address;
    }
}

// `password` is what the test types, while the scenario always expects kPassword. A row can
// therefore be refused by its outcome or by a wrong password.
struct OutcomeCase {
    std::string name;
    std::vector<std::string> outcomes;
    std::string password;
    std::string landing; // path the browser ends on
    bool alert;          // the credentials alert shows
    bool captchaError;   // span.err shows
    int landingDelayMs = 0;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const OutcomeCase& row, std::ostream* out) {
    *out << row.name;
}

class PageSignInOutcomeTest : public PageTest, public ::testing::WithParamInterface<OutcomeCase> {
  protected:
    // The scenario takes the outcomes as a list, and the vector becomes a JSON array here.
    PageSignInOutcomeTest()
        : PageTest(pageScenarioWithSignIn({{"outcomes", GetParam().outcomes},
                                           {"landing_delay_ms", GetParam().landingDelayMs}})) {}
};

// Every row types the right captcha answer, so what differs between rows is the scripted outcome,
// the password or the delay.
TEST_P(PageSignInOutcomeTest, RightAnswerTakesTheScenarioOutcome) {
    const auto& row = GetParam();
    session->navigate(services("/"));
    submitSignIn(kUser, row.password, kFirstCaptcha);
    ASSERT_TRUE(landsOn(services(row.landing))) << session->currentUrl();
    // The browser is already on "/" before the submit, so landsOn() can succeed at once and proves
    // nothing for these rows.
    if (row.landing == "/") {
        // Wait for the page's answer before looking at what it shows.
        ASSERT_TRUE(printed(portal, std::string("captcha answer: ") + kSecondCaptcha));
        // Either message ends the wait, so a wrong one is reported by the exact checks below and
        // not as a timeout.
        ASSERT_TRUE(eventually([&] {
            return present(Locator::xpath(kCredentialsAlert)) || present(Locator::css("span.err"));
        }));
    }
    // Comparing with the row's flag also checks that a message is absent where none is expected.
    EXPECT_EQ(present(Locator::xpath(kCredentialsAlert)), row.alert);
    EXPECT_EQ(present(Locator::css("span.err")), row.captchaError);
    if (row.alert) {
        EXPECT_EQ(session->findElement(Locator::xpath(kCredentialsAlert)).text(),
                  "Invalid Username or Password. Please try again.");
    }
}

// WrongPasswordIsRejected keeps the outcome "signed_in", so its refusal can come only from the
// password. CredentialsRejected types the right password and is refused by its outcome. Both must
// end in the same alert.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PageSignInOutcomeTest,
    ::testing::Values(
        OutcomeCase{"CredentialsRejected", {"credentials_rejected"}, kPassword, "/", true, false},
        // A landing delay holds back only the pages after the sign-in page:
        // waiting a minute here would outlast every wait of the test.
        OutcomeCase{"CredentialsRejectedDespiteLandingDelay",
                    {"credentials_rejected"},
                    kPassword,
                    "/",
                    true,
                    false,
                    60000},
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
    [](const ::testing::TestParamInfo<OutcomeCase>& instance) { return instance.param.name; });

} // namespace
} // namespace corvath::testing
