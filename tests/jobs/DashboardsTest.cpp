// The dashboard steps on the local portal's pages in real Chromium: both form
// layouts, option values that differ from their texts, options that come
// late or only after a change, and the endless loops ended by closing.
#include "jobs/navigation/Dashboards.h"
#include "browser/BrowserError.h"
#include "jobs/ListPolicy.h"
#include "jobs/navigation/DropDownChoice.h"
#include "tests/support/JobTestBench.h"

#include <gtest/gtest.h>

#include <future>

namespace corvath::testing {
namespace {

using browser::Locator;

const std::string kForm = "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]";
const std::string kFirstPlaceYear =
    "/html/body/div[2]/div[2]/div/div[2]/div[1]/form/div/div[1]/select";
const std::string kYearNotOffered = "Invalid Final Year Value in config file.";

nlohmann::json scenarioWith(const nlohmann::json& dashboard) {
    auto scenario = LocalPortalProcess::defaultScenario();
    // Any user name and password sign in.
    scenario.erase("credentials");
    scenario["popups"] = {{"coreTable", "absent"}, {"adhrtableV", false}, {"caNumpopupV", false}};
    scenario["dashboard"] = dashboard;
    return scenario;
}

class DashboardsTest : public ::testing::Test {
  protected:
    DashboardsTest() : bench(scenarioWith(nlohmann::json::object())) { bench.signIn(); }

    // A fresh dashboard page under the given switches.
    void openDashboard(const nlohmann::json& dashboard) {
        bench.portal.setScenario(scenarioWith(dashboard));
        bench.session->navigate(bench.returns("/returns/auth/dashboard"));
    }
    bool landsOn(const std::string& address,
                 std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return pollUntil(limit, std::chrono::milliseconds(50),
                         [&] { return bench.session->currentUrl() == address; });
    }
    std::string valueAt(const std::string& xpath) {
        return bench.session->findElement(Locator::xpath(xpath))
            .property("value")
            .get<std::string>();
    }
    std::size_t printsOf(const std::string& text) const {
        const auto prints = bench.status.texts("print");
        return static_cast<std::size_t>(std::count(prints.begin(), prints.end(), text));
    }

    JobTestBench bench;
};

TEST_F(DashboardsTest, SelectFileReturnSearchesTheMonthInEitherLayout) {
    struct Case {
        std::string name;
        nlohmann::json dashboard;
        std::string month;
        std::string query;
        std::vector<std::string> prints;
    };
    const Case cases[] = {
        {"quarter form, values unlike texts, month in capitals",
         {{"layout", "quarter"}},
         "MARCH",
         "?fin=2023-24&qtr=Q4&mon=03",
         {}},
        {"form without quarter: its second field is the period, its third the search",
         {{"layout", "period"}},
         "march",
         "?fin=2023-24&mon=03",
         {"Page not loaded yet"}},
        {"values equal to texts, year above the form",
         {{"layout", "quarter"}, {"option_values", "text"}, {"first_place_year", true}},
         "April",
         "?fin=2023-24&qtr=Q1&mon=04",
         {}},
        {"every option there from the start",
         {{"layout", "quarter"}, {"fill_after_change", false}},
         "December",
         "?fin=2023-24&qtr=Q3&mon=12",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatus status;
        bench.context.status = &status;
        openDashboard(c.dashboard);
        jobs::selectFileReturn(bench.context, "NT", c.month);
        EXPECT_TRUE(landsOn(bench.returns("/returns/auth/dashboard" + c.query)))
            << bench.session->currentUrl();
        EXPECT_EQ(status.texts("print"), c.prints);
    }
}

TEST_F(DashboardsTest, YearAboveTheFormIsChosenThereFirst) {
    openDashboard({{"first_place_year", true}});
    // Without the form's own year drop-down only the first place can succeed.
    bench.session->executeScript("document.getElementById('fin').remove();");
    jobs::selectFinancialYear(bench.context);
    EXPECT_EQ(valueAt(kFirstPlaceYear), "string:2023-24");
    EXPECT_TRUE(bench.status.texts("print").empty());
}

TEST_F(DashboardsTest, AnEmptyDropDownIsGivenTheImplicitWaitToFillIn) {
    openDashboard(nlohmann::json::object());
    bench.session->executeScript(
        "const s = document.getElementById('fin'); s.innerHTML = '';"
        " setTimeout(() => s.add(new Option('2031-32', 'string:2031-32')), 700);");
    const auto options =
        jobs::readOptions(bench.session->findElement(Locator::xpath(kForm + "/div[1]/select")));
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].text, "2031-32");
    EXPECT_EQ(options[0].value, "string:2031-32");
}

TEST_F(DashboardsTest, LateYearOptionsAreWaitedForWhileSayingTheYearIsNotOffered) {
    // Late enough that the first look, after the first place's empty find,
    // sees only the placeholder even on a busy machine.
    openDashboard({{"options_delay_ms", {{"year", 4000}}}});
    jobs::selectFinancialYear(bench.context);
    EXPECT_EQ(valueAt(kForm + "/div[1]/select"), "string:2023-24");
    EXPECT_GE(printsOf(kYearNotOffered), 1u);
    // The choice was a real change: the page filled in the quarters after it.
    EXPECT_EQ(bench.session->findElement(Locator::xpath(kForm + "/div[2]/select"))
                  .findElements(Locator::tagName("option"))
                  .size(),
              5u);
}

// A list's client whose year the portal does not offer ends once the years
// have come and its bound has passed, in words; the one-client program
// looks again for ever (above), since the operator is watching.
TEST_F(DashboardsTest, AYearNotOfferedEndsAListsClientOnceTheYearsHaveCome) {
    jobs::ListPolicy::Bounds bounds;
    bounds.yearNotOfferedLimit = std::chrono::seconds(2);
    const jobs::ListPolicy list(bounds);
    bench.context.policy = list;
    bench.context.request.financial_year = "2031-32";
    // The years come late: the bound counts from their coming, not before.
    openDashboard({{"options_delay_ms", {{"year", 4000}}}});
    const auto started = std::chrono::steady_clock::now();
    try {
        jobs::selectFinancialYear(bench.context);
        FAIL() << "the year was chosen";
    } catch (const jobs::YearNotOfferedByPortal& ended) {
        EXPECT_EQ(ended.words(), "the portal offers no year 2031-32 for this client");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_GE(printsOf(kYearNotOffered), 1u);
}

TEST_F(DashboardsTest, QuarterNotOfferedEndsTheRunWithoutAWord) {
    struct Case {
        std::string name;
        nlohmann::json dashboard;
        std::string month;
    };
    const Case cases[] = {
        {"quarters still on their way after the year's change",
         {{"options_delay_ms", {{"quarter", 3000}}}},
         "January"},
        {"no month name", nlohmann::json::object(), "Jan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatus status;
        bench.context.status = &status;
        openDashboard(c.dashboard);
        jobs::selectFinancialYear(bench.context);
        EXPECT_THROW(jobs::selectQuarter(bench.context, "NT", c.month), jobs::RunEnded);
        EXPECT_TRUE(status.events().empty());
    }
}

TEST_F(DashboardsTest, PeriodNotOfferedLeavesItUnchosenAndStillSearches) {
    openDashboard({{"options_delay_ms", {{"period", 4000}}}});
    jobs::selectFileReturn(bench.context, "NT", "May");
    EXPECT_EQ(valueAt(kForm + "/div[2]/select"), "string:Q1");
    EXPECT_EQ(valueAt(kForm + "/div[3]/select"), "");
    EXPECT_TRUE(bench.status.texts("print").empty());
    // The search was pressed: the page answers the incomplete form.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bench.session->findElements(Locator::css("#results .alert")).empty())
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "no answer to the search";
}

TEST_F(DashboardsTest, FormWithoutItsSecondLabelEndsTheRun) {
    openDashboard(nlohmann::json::object());
    bench.session->executeScript(
        "var label = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;"
        "label.remove();",
        nlohmann::json::array({kForm + "/div[2]/label"}));
    EXPECT_THROW(jobs::selectQuarter(bench.context, "NT", "May"), browser::NoSuchElementError);
    EXPECT_THROW(jobs::selectPeriod(bench.context, "NT", "May"), browser::NoSuchElementError);
}

TEST_F(DashboardsTest, AnnualReturnEntryLeadsToItsDashboardWhoseSearchIsPressed) {
    bench.session->navigate(bench.services("/services/auth/fowelcome"));
    jobs::getAnnualReturnDashboard(bench.context);
    EXPECT_EQ(bench.session->currentUrl(), bench.returns("/returns2/auth/annualreturn"));
    // No year was chosen: the page answers the search with its warning.
    EXPECT_FALSE(bench.session->findElements(Locator::css("#results .alert")).empty());
    EXPECT_TRUE(bench.status.texts("print").empty());
}

TEST_F(DashboardsTest, WithoutAnAnnualReturnEntryOnlyTheSearchButtonIsLookedFor) {
    const std::string welcome = bench.services("/services/auth/fowelcome");
    bench.session->navigate(welcome);
    bench.session->executeScript(
        "document.querySelectorAll('span[title=\"Annual Return\"]').forEach("
        "function (span) { span.remove(); });");
    auto step =
        std::async(std::launch::async, [&] { jobs::getAnnualReturnDashboard(bench.context); });
    const bool repeating = bench.status.waitFor(
        [](const std::vector<std::string>& events) { return events.size() >= 2; },
        std::chrono::seconds(15));
    // Read while the browser still answers: after the close every command
    // of the session ends with Cancelled.
    const std::string urlWhileLooking = bench.session->currentUrl();
    bench.cancel.cancel();
    ASSERT_TRUE(repeating) << "the search button was not looked for twice within 15 s";
    // This loop has no pause: a find already under way ends its implicit wait first.
    ASSERT_EQ(step.wait_for(std::chrono::seconds(4)), std::future_status::ready)
        << "the search-button loop went on for more than one find after the closing";
    EXPECT_THROW(step.get(), jobs::Cancelled);
    for (const auto& line : bench.status.texts("print"))
        EXPECT_EQ(line.rfind("no such element", 0), 0u) << line;
    EXPECT_EQ(urlWhileLooking, welcome);
}

// Closing the window must end a loop that would otherwise repeat for ever.
TEST_F(DashboardsTest, ClosingEndsTheEndlessLoopsWithinASecond) {
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::function<void(const jobs::RunContext&)> step;
        std::string repeatedPrint; // a prefix of the line each attempt prints
    };
    const Case cases[] = {
        {"year not offered",
         [&] {
             bench.context.request.financial_year = "2019-20";
             openDashboard(nlohmann::json::object());
         },
         [](const jobs::RunContext& context) { jobs::selectFinancialYear(context); },
         kYearNotOffered},
        {"breadcrumb under an overlay",
         [&] {
             bench.session->navigate(bench.returns("/returns/auth/gstr3b?rtn_prd=012024"));
             bench.session->executeScript(
                 "var cover = document.createElement('div');"
                 "cover.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;"
                 "z-index:99999;background:rgba(0,0,0,0.3)';"
                 "document.body.appendChild(cover);");
         },
         [](const jobs::RunContext& context) { jobs::getReturnDashboard(context, true); },
         "case 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        RecordingStatus status;
        jobs::CancelToken cancel;
        auto context = bench.context;
        context.status = &status;
        context.cancel = &cancel;
        auto step = std::async(std::launch::async, [&] { c.step(context); });

        const bool repeating = status.waitFor(
            [&](const std::vector<std::string>& events) {
                return std::count_if(events.begin(), events.end(), [&](const std::string& event) {
                           return event.rfind("print: " + c.repeatedPrint, 0) == 0;
                       }) >= 2;
            },
            std::chrono::seconds(15));
        cancel.cancel();
        ASSERT_TRUE(repeating) << "the step did not repeat twice within 15 s";
        ASSERT_EQ(step.wait_for(std::chrono::seconds(1)), std::future_status::ready)
            << "the step went on for more than a second after the closing";
        EXPECT_THROW(step.get(), jobs::Cancelled);
    }
}

} // namespace
} // namespace corvath::testing
