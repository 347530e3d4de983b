/*
 * Runs the sign-in step against a scripted portal. A scenario sets how the portal behaves,
 * openForm loads the page and types the credentials, submitCaptcha sends one answer and returns
 * its outcome, and enterPortal hands the signed-in browser's cookies to a new API object. The
 * calls go in that order, as each works on the page the one before it left. Results are read from
 * the recorded status events, the calls kept by RecordingCaptchaView and the portal's request
 * journal. Steps that may wait for long run in std::async, so a test can time them and change the
 * scenario or cancel meanwhile.
 */
#include "jobs/signin/SignIn.h"

#include "tests/support/JobTestBench.h"
#include "tests/support/PercentText.h"
#include "tests/support/SignInScenarios.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace corvath;
using namespace std::chrono_literals;
using namespace corvath::testing;

namespace {

constexpr const char* kUser = "udayraj_fab";
// Needed twice: once to fill the form and again in each submission, because after a rejected
// answer the password is typed anew.
constexpr const char* kPassword = "Demo@2024";

// Width and height from a PNG's header, or {0, 0} when the bytes are no PNG.
std::pair<int, int> pngSize(const jobs::PngBytes& png) {
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type and 4 each for
    // width and height. Checking the size first keeps both the comparison and the reads below
    // inside the buffer.
    if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()))
        return {0, 0};
    // PNG stores its numbers with the highest byte first, so the bytes 0, 0, 0, 200 give a width
    // of 200.
    const auto big = [&png](std::size_t at) {
        return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    // The first chunk's data starts at 8 + 4 + 4 = 16 with the width, and the height follows at
    // 20.
    return {big(16), big(20)};
}

// Writes down each call to the captcha window as text in one list, so a test can compare what was
// called together with its order. The list is behind a mutex because the submission may run on
// another thread than the checks.
class RecordingCaptchaView : public jobs::CaptchaView {
  public:
    void replacePicture(const jobs::PngBytes& png) override {
        // Bytes without a PNG header throw and leave no entry, so "picture 200x56" in the list
        // proves that a real picture arrived.
        if (pngSize(png).first == 0)
            throw std::runtime_error("no PNG");
        add("picture " + std::to_string(pngSize(png).first) + "x" +
            std::to_string(pngSize(png).second));
    }
    void clearAnswer() override { add("clear"); }
    void closeCaptchaWindow() override { add("close panel"); }

    std::vector<std::string> calls() const {
        // Returns a copy made under the lock, so the caller can read it while more calls are being
        // added.
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable because calls() is const and still has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Reads the field's live value property. The HTML attribute of the same name would not follow what
// has been typed.
std::string fieldValue(JobTestBench& bench, const std::string& selector) {
    return bench.session
        ->executeScript("return document.querySelector(arguments[0]).value;", {selector})
        .get<std::string>();
}

// The host is the one this bench's portal answers on, port included, since the outcome page is
// recognised by comparing the browser's address with it.
jobs::CaptchaSubmission submission(const JobTestBench& bench, const std::string& answer) {
    return {answer, kPassword, bench.portal.servicesHost()};
}

// The page has to be opened first, because filling in the form starts from whatever page the
// session shows. The call returns only when both fields are filled, however late the form appears.
void openForm(JobTestBench& bench) {
    bench.session->navigate(bench.services("/"));
    jobs::fillSignInForm(bench.context, kUser, kPassword);
}

// Each false row differs from the true one in a single point: a slash, query, fragment or letter
// at the end, the scheme, the port, the host or the path. The host setting is treated less
// strictly: in the final check its letter case and a written-out 443, the default port of https,
// make no difference.
TEST(OutcomePage, OnlyTheExactAddressCounts) {
    const std::string host = "127.0.0.1:8443";
    struct Case {
        std::string url;
        bool welcome;
    };
    // The change-password address is false only because the loop asks for kWelcomePath; asked for
    // with its own path it is an outcome page, as the final check shows.
    const Case cases[] = {
        {"https://127.0.0.1:8443/services/auth/fowelcome", true},
        {"https://127.0.0.1:8443/services/auth/fowelcome/", false},
        {"https://127.0.0.1:8443/services/auth/fowelcome?lang=en", false},
        {"https://127.0.0.1:8443/services/auth/fowelcome#top", false},
        {"https://127.0.0.1:8443/services/auth/fowelcomex", false},
        {"http://127.0.0.1:8443/services/auth/fowelcome", false},
        {"https://127.0.0.1:9443/services/auth/fowelcome", false},
        {"https://evil.example/services/auth/fowelcome", false},
        {"https://127.0.0.1:8443/services/auth/changepassword", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobs::isOutcomePage(c.url, host, jobs::kWelcomePath), c.welcome) << c.url;

    // A host setting written differently from the browser's address still names the page.
    EXPECT_TRUE(jobs::isOutcomePage("https://services.gst.gov.in/services/auth/changepassword",
                                    "Services.GST.gov.in:443", jobs::kChangePasswordPath));
}

TEST(SignInForm, WaitsForTheFieldByReloadingThenTypesBothCredentials) {
    // The portal is down at first: the form step must keep reloading.
    JobTestBench bench(signInScenario({"signed_in"}, {{"/", {{"status", 503}, {"raw", "busy"}}}}));
    bench.session->navigate(bench.services("/"));
    // Filling in the form does not return while the portal answers 503, so it runs on its own
    // thread and this one watches the journal.
    auto filled = std::async(std::launch::async,
                             [&] { jobs::fillSignInForm(bench.context, kUser, kPassword); });
    // Counts the loads of the start page. The first is the navigate above, so a count of 3 means
    // two reloads by the form step.
    const auto pageLoads = [&bench] {
        int loads = 0;
        for (const auto& entry : bench.portal.journal())
            loads += entry["method"] == "GET" && entry["path"] == "/";
        return loads;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (pageLoads() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    // The loop above also ends at its deadline, so the count is checked once more before the test
    // goes on.
    ASSERT_GE(pageLoads(), 3) << "the form step reloaded the page twice within 20 s";
    // A wait of zero only asks for the state: after two reloads the step must still be trying,
    // neither finished nor failed.
    EXPECT_EQ(filled.wait_for(0s), std::future_status::timeout);

    // Replaces the 503 answer while the step is running, so that one of its next reloads brings
    // the form.
    bench.portal.setScenario(signInScenario({"signed_in"}));
    ASSERT_EQ(filled.wait_for(20s), std::future_status::ready)
        << "the form was filled within 20 s of the portal coming back";
    // Rethrows here whatever the step threw on its thread; without it such a failure would go
    // unseen.
    filled.get();
    EXPECT_EQ(fieldValue(bench, "[name=user_name]"), kUser);
    EXPECT_EQ(fieldValue(bench, "#user_pass"), kPassword);

    // The function passed in receives the picture's bytes, and what it returns is the result of
    // the call, here the bytes themselves.
    const auto picture =
        jobs::fetchCaptchaPicture(bench.context, [](const jobs::PngBytes& png) { return png; });
    EXPECT_EQ(pngSize(picture), std::make_pair(200, 56));
}

// A sign-in page without its form at first: put in place late by script, or
// missing until the page has been loaded again.
class FormNotThereYet : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(FormNotThereYet, IsFilledInOnceItIsThere) {
    auto scenario = signInScenario({"signed_in"});
    // The parameter is a setting of the scenario's "signin" part and its value, so one test body
    // serves both ways of being late.
    scenario["signin"][GetParam().first] = GetParam().second;
    JobTestBench bench(scenario);
    // The page is opened inside the task as well, so the 30 s cover the load and the wait for the
    // form together.
    auto filled = std::async(std::launch::async, [&] { openForm(bench); });
    ASSERT_EQ(filled.wait_for(30s), std::future_status::ready) << "the form was filled within 30 s";
    filled.get();
    EXPECT_EQ(fieldValue(bench, "[name=user_name]"), kUser);
    EXPECT_EQ(fieldValue(bench, "#user_pass"), kPassword);
}

// The setting's name also becomes the test's name; GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Portal, FormNotThereYet,
                         ::testing::Values(std::make_pair("form_delay_ms", 1000),
                                           std::make_pair("form_missing_loads", 2)),
                         [](const auto& instance) { return std::string(instance.param.first); });

TEST(SignInForm, CaptchaPictureFailuresArePrintedAndRetried) {
    JobTestBench bench(signInScenario({"signed_in"}));
    openForm(bench);
    int attempts = 0;
    const auto png = jobs::fetchCaptchaPicture(bench.context, [&attempts](jobs::PngBytes picture) {
        // Calls 1 and 2 throw and call 3 returns the picture. A failure in the caller's own
        // function is thus retried like one of the fetch, and each leaves one printed line.
        if (++attempts < 3)
            throw std::runtime_error("picture not readable yet");
        return picture;
    });
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(pngSize(png), std::make_pair(200, 56));
    EXPECT_EQ(bench.status.texts("print"),
              (std::vector<std::string>{"picture not readable yet", "picture not readable yet"}));
}

// The portal's form either posts the classic way (every answer brings a new
// page) or sends the answer by script and keeps the page.
class EitherForm : public ::testing::TestWithParam<const char*> {};

// Follows a whole sign-in: a wrong answer, the right one on the renewed form, and then a first API
// request with the browser's cookies. Both kinds of form must give the same calls, events and
// requests.
TEST_P(EitherForm, RejectedAnswerThenRightAnswerSignsInAndPassesCookiesUnchanged) {
    auto scenario = signInScenario({"signed_in"});
    scenario["signin"]["form"] = GetParam();
    JobTestBench bench(scenario);
    openForm(bench);
    RecordingCaptchaView view;

    EXPECT_EQ(jobs::submitCaptcha(bench.context, submission(bench, "999999"), view),
              jobs::SignInOutcome::CaptchaRejected);
    // The new picture comes before the answer is cleared, and the window stays open for the next
    // try.
    EXPECT_EQ(view.calls(), (std::vector<std::string>{"picture 200x56", "clear"}));
    EXPECT_EQ(bench.status.events(),
              std::vector<std::string>{"processing: CAPTCHA Invalid, Please re-enter."});
    EXPECT_EQ(fieldValue(bench, "#user_pass"), kPassword) << "the password is typed again";

    const auto returnPressed = std::chrono::steady_clock::now();
    EXPECT_EQ(jobs::submitCaptcha(bench.context, submission(bench, "222222"), view),
              jobs::SignInOutcome::SignedIn);
    // The pause and the two empty finds come before the address is read.
    EXPECT_GE(std::chrono::steady_clock::now() - returnPressed, 5s);
    // One request for each answer: waiting for the outcome must not send the form again.
    EXPECT_EQ(authenticationRequests(bench.portal), 2);

    // A cookie value with the characters form encoding would change.
    bench.session->executeScript("document.cookie = 'probe=a+b/c==; path=/; secure';");
    // Keeps what enterPortal passes to the function that makes the API, so the cookies can be
    // compared with the request header later.
    nlohmann::json cookiesGiven;
    // enterPortal reads the cookies from the browser and leaves making the API to this function.
    // The API's print function refers to `bench`, which is declared earlier and so outlives it.
    auto api = jobs::enterPortal(bench.context, view, [&](const nlohmann::json& cookies) {
        cookiesGiven = cookies;
        return std::make_shared<portal::API>(
            cookies, bench.hosts(), bench.folders().drc03Documents,
            [&](std::string_view line) { bench.status.print(std::string(line)); }, bench.cancel);
    });
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(view.calls().back(), "close panel");
    EXPECT_EQ(bench.status.events().back(), "processing: Logged in Successfully...");

    // Empties the journal, so that the entries searched below were all made after the sign-in.
    bench.portal.clearJournal();
    // The portal knows its session token only byte for byte.
    const auto profile = api->getUserDetails();
    // A refused request would come back as an object whose "status" is 0, so the call not throwing
    // is no proof that the session was accepted.
    EXPECT_FALSE(profile.contains("status") && profile["status"] == 0) << profile.dump();
    // The API's request is the one that carries the probe (the browser may
    // ask for things of its own meanwhile).
    std::string cookieHeader;
    for (const auto& entry : bench.portal.journal())
        for (const auto& header : entry["headers"]) {
            const auto name = header[0].get<std::string>();
            // Header names do not depend on letter case in HTTP, so both usual spellings are
            // looked for.
            if ((name == "Cookie" || name == "cookie") &&
                header[1].get<std::string>().find("probe=") != std::string::npos)
                cookieHeader = header[1];
        }
    // Form encoding would write + as %2B, / as %2F and = as %3D, and decoding it as a form would
    // make a space of the +. The value has to arrive with none of that done to it.
    EXPECT_NE(cookieHeader.find("probe=a+b/c=="), std::string::npos) << cookieHeader;
    // Without a minimum the loop below would also pass on an empty list of cookies.
    ASSERT_GE(cookiesGiven.size(), 2u);
    for (const auto& cookie : cookiesGiven) {
        const std::string pair =
            cookie["name"].get<std::string>() + "=" + cookie["value"].get<std::string>();
        EXPECT_NE(cookieHeader.find(percentDecoded(pair)), std::string::npos) << pair;
    }
}

INSTANTIATE_TEST_SUITE_P(Portal, EitherForm, ::testing::Values("post", "script"),
                         [](const auto& instance) { return std::string(instance.param); });

class EndingOutcome : public ::testing::TestWithParam<SignInEndingCase> {};

// The outcomes that end the program. The text must appear in the status line first and then in the
// box, and the close comes last, so the user has seen the reason before the program goes.
TEST_P(EndingOutcome, IsShownInTheStatusLineAndABoxThenClosesTheProgram) {
    JobTestBench bench(signInScenario({GetParam().outcome}));
    openForm(bench);
    RecordingCaptchaView view;
    const auto outcome = jobs::submitCaptcha(bench.context, submission(bench, "111111"), view);
    // The two outcomes ruled out are those after which a run goes on, to the portal or to another
    // answer.
    EXPECT_NE(outcome, jobs::SignInOutcome::SignedIn);
    EXPECT_NE(outcome, jobs::SignInOutcome::CaptchaRejected);
    const std::string text = GetParam().text;
    EXPECT_EQ(bench.status.events(),
              (std::vector<std::string>{"processing: " + text, "error box: " + text, "close"}));
    // A new picture or a cleared answer would invite another try, which these outcomes do not
    // allow.
    EXPECT_TRUE(view.calls().empty()) << "the panel is left alone";
}

INSTANTIATE_TEST_SUITE_P(Portal, EndingOutcome, ::testing::ValuesIn(signInEndings()),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The portal's ways of reaching an outcome page late or not at all. The
// scripted variants move the address by script or end it in a slash.
struct LandingCase {
    const char* name;
    nlohmann::json signin;  // merged into the scenario's "signin"
    nlohmann::json replies; // scripted pages
    // GoogleTest finds this by the argument's type and prints the case's name; otherwise it would
    // fall back to dumping the bytes of the struct.
    friend void PrintTo(const LandingCase& c, std::ostream* out) { *out << c.name; }
};

nlohmann::json scenarioFor(const LandingCase& landing) {
    auto scenario = signInScenario({"signed_in"}, landing.replies);
    // Settings given by the case replace those of the same name and the others stay, so a case
    // lists only what it changes.
    scenario["signin"].update(landing.signin);
    return scenario;
}

class LateLanding : public ::testing::TestWithParam<LandingCase> {};

// submitCaptcha may return only when the address is exactly the welcome page, and the wait of 3 or
// 4 seconds must leave no trace in the status.
TEST_P(LateLanding, IsWaitedForUntilTheWelcomePage) {
    JobTestBench bench(scenarioFor(GetParam()));
    openForm(bench);
    RecordingCaptchaView view;
    EXPECT_EQ(jobs::submitCaptcha(bench.context, submission(bench, "111111"), view),
              jobs::SignInOutcome::SignedIn);
    EXPECT_EQ(bench.session->currentUrl(), bench.services("/services/auth/fowelcome"));
    EXPECT_TRUE(bench.status.events().empty());
}

// The cases cover a reply held back, a page in between and an address changed by
// history.replaceState. The last one loads no new page, so only looking at the address again can
// notice it.
INSTANTIATE_TEST_SUITE_P(
    Portal, LateLanding,
    ::testing::Values(
        LandingCase{"HeldReply", {{"landing_delay_ms", 4000}}, nlohmann::json::object()},
        LandingCase{"InBetweenPage",
                    {{"interstitial", true}, {"interstitial_ms", 3000}},
                    nlohmann::json::object()},
        // A single-page portal that moves the address by script.
        LandingCase{"AddressMovedByScript",
                    nlohmann::json::object(),
                    {{"/services/auth/fowelcome", {{"redirect_to", "/services/auth/landing"}}},
                     {"/services/auth/landing",
                      {{"raw", "<html><body>Loading...<script>setTimeout(function () {"
                               "history.replaceState(null, '', '/services/auth/fowelcome');"
                               "}, 3000);</script></body></html>"}}}}}),
    [](const auto& instance) { return std::string(instance.param.name); });

class NeitherPage : public ::testing::TestWithParam<LandingCase> {};

// The address starts like the welcome page but never equals it, so the submission has no outcome
// to return and must go on looking until the cancel ends it.
TEST_P(NeitherPage, KeepsTheSubmissionCheckingUntilCancelled) {
    JobTestBench bench(scenarioFor(GetParam()));
    openForm(bench);
    RecordingCaptchaView view;
    // Written on the task's thread and read on this one. It is set only for Cancelled; any other
    // exception leaves it false and fails the check below.
    std::atomic<bool> cancelledOut{false};
    auto submitted = std::async(std::launch::async, [&] {
        try {
            jobs::submitCaptcha(bench.context, submission(bench, "111111"), view);
        } catch (const jobs::Cancelled&) {
            cancelledOut = true;
        }
    });
    // A normal sign-in takes at least 5 s before the address is read, so 9 s reach beyond the
    // first look.
    EXPECT_EQ(submitted.wait_for(9s), std::future_status::timeout)
        << "still checking the address 9 s after the answer";
    const std::string address = bench.session->currentUrl();
    // rfind with position 0 finds the text only at the very start. Together with the next check it
    // shows that the browser did arrive at a near match, and not that the page simply failed to
    // come.
    EXPECT_EQ(address.rfind(bench.services("/services/auth/fowelcome"), 0), 0u) << address;
    EXPECT_NE(address, bench.services("/services/auth/fowelcome"));

    // Nothing else ends this wait, so without the cancel the task would keep running.
    bench.cancel.cancel();
    EXPECT_EQ(submitted.wait_for(10s), std::future_status::ready)
        << "the check ended within 10 s of the cancel";
    EXPECT_TRUE(cancelledOut);
    // A cancelled check reports nothing and leaves the captcha window as it was, since no outcome
    // was reached.
    EXPECT_TRUE(bench.status.events().empty());
    EXPECT_TRUE(view.calls().empty());
}

// Three near matches: a query, a "#/" fragment and a slash at the end, the last made by
// redirecting the welcome path.
INSTANTIATE_TEST_SUITE_P(
    Portal, NeitherPage,
    ::testing::Values(
        LandingCase{"QueryAfterPath", {{"outcomes", {"neither"}}}, nlohmann::json::object()},
        LandingCase{"FragmentAfterPath",
                    {{"outcomes", {"neither"}}, {"neither_suffix", "#/"}},
                    nlohmann::json::object()},
        LandingCase{
            "TrailingSlash",
            nlohmann::json::object(),
            {{"/services/auth/fowelcome", {{"redirect_to", "/services/auth/fowelcome/"}}}}}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
