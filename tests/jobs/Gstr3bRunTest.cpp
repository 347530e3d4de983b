// Whole GSTR-3B runs against real Chromium and the local portal, signed in
// and started on the return dashboard as start_task leaves it.
#include "jobs/runs/Gstr3bRun.h"
#include "tests/jobs/GstrRunTestBench.h"

#include <ctime>
#include <fstream>

namespace corvath::testing {
namespace {

using nlohmann::json;

// 2023-24 in calendar order: January to March of 2024 first.
TEST(Gstr3bRun, AWholeYearDownloadsEveryFiledMonthAndDropsTheRest) {
    json returns = {
        // The status-table pop-up takes the first click.
        {"012024",
         {{"users", filed3b()},
          {"download", {{"gstr3b_button", "downloadPrePdf()"}, {"status_popup", true}}}}},
        // The file comes after the run's own wait; the tile is covered a while.
        {"022024",
         {{"users", filed3b()},
          {"download", {{"delay_ms", 7500}}},
          {"overlays", {{"tiles", 3000}}}}},
        // Nothing arrives on the first visit: the month is worked again.
        {"032024", {{"users", filed3b()}, {"download", {{"fail_visits", 1}}}}},
        {"042023", {{"users", json::array({userWith({record("GSTR3B", "NF")})})}}},
        // Only the first user record holding GSTR-3B counts.
        {"052023",
         {{"users", json::array({userWith({record("GSTR1", "FIL"), record("GSTR3B", "NF")}),
                                 userWith({record("GSTR3B", "FIL")})})}}},
        {"062023", {{"users", json::array({userWith({record("GSTR1", "FIL")})})}}},
        // July to December: role status 0.
    };
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(240));
    ASSERT_TRUE(outcome.finishedInTime)
        << "the whole-year run did not end within 240 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    const auto events = bench.status.events();
    std::vector<std::string> periods = bench.status.texts("period");
    const std::vector<std::string> expectedPeriods = {
        "2023-24 - January", "2023-24 - February",  "2023-24 - March",   "2023-24 - March",
        "2023-24 - April",   "2023-24 - May",       "2023-24 - June",    "2023-24 - July",
        "2023-24 - August",  "2023-24 - September", "2023-24 - October", "2023-24 - November",
        "2023-24 - December"};
    EXPECT_EQ(periods, expectedPeriods);

    const auto files = filesIn(bench.folders().gstr3b);
    for (const auto& period : {"012024", "022024", "032024"}) {
        EXPECT_TRUE(files.count(file3b(period))) << period;
    }
    for (const auto& name : files) {
        EXPECT_EQ(name.find(".crdownload"), std::string::npos) << name;
        EXPECT_EQ(name.find("2023.pdf"), std::string::npos) << "no 2023 month was filed: " << name;
    }

    EXPECT_EQ(bench.status.progress(), Fraction(80));
    EXPECT_EQ(bench.status.shares().size(), 12u);
    EXPECT_EQ(events.front(), "processing: Downloading GSTR-3B Filed PDFs..");
    EXPECT_EQ(events[1], "debug: started gstr3b");
    EXPECT_EQ(events[events.size() - 2], "processing: Downloaded GSTR-3B Filed PDFs");
    EXPECT_EQ(events.back(), "close");

    EXPECT_TRUE(bench.status.has("debug: April is not filed, skipping."));
    EXPECT_TRUE(bench.status.has("debug: May is not filed, skipping."));
    for (const auto& month : {"June", "July", "December"}) {
        EXPECT_TRUE(bench.status.has(std::string("debug: GSTR3B Not found for ") + month + "!"));
    }
    // The pop-up took the first click of January, was cleared, and the
    // second click went through.
    bool firstClickFailed = false;
    for (const auto& line : bench.status.texts("print")) {
        firstClickFailed = firstClickFailed || line.rfind("1332 ", 0) == 0;
    }
    EXPECT_TRUE(firstClickFailed);
    EXPECT_TRUE(bench.status.has("print: true"));
    // January, February and March's two visits.
    EXPECT_EQ(countOf(events, "print: clicked on download"), 4);
    EXPECT_EQ(countOf(events, "debug: found file!"), 3);
    // March's first visit missed ten times; February's late file at least once.
    EXPECT_GE(countOf(events, "debug: file not found!"), 11);
    for (const auto& month : {"January", "February", "March"}) {
        EXPECT_TRUE(bench.status.has(std::string("debug: downloading PDF for ") + month));
    }
}

// The login file names one month. The portal never delivers its PDF, but an
// earlier run left the file: it is found at the first poll.
TEST(Gstr3bRun, OneMonthFromTheLoginFileTakesTheWholeShareAndFindsAnEarlierRunsFile) {
    json returns = {{"012024", {{"users", filed3b()}, {"download", {{"never", true}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    const auto folder = bench.folders().gstr3b;
    std::ofstream(folder / file3b("012024")) << "%PDF-1.4 from an earlier run";

    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(90));
    ASSERT_TRUE(outcome.finishedInTime)
        << "the one-month run did not end within 90 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    EXPECT_EQ(bench.status.texts("period"), std::vector<std::string>{"2023-24 - january"});
    EXPECT_EQ(bench.status.shares(), std::vector<Fraction>{Fraction(80)});
    EXPECT_FALSE(bench.status.has("debug: file not found!"));
    EXPECT_TRUE(bench.status.has("debug: found file!"));
    EXPECT_TRUE(
        bench.status.has("debug: searching for file " + (folder / file3b("012024")).string()));
    EXPECT_EQ(requestsTo(bench, "/returns/auth/pdf/gstr3b").size(), 2u);
    EXPECT_EQ(bench.status.events().back(), "close");
}

// The second copy of the double click is still being written when the month
// is done: quitting the browser then would leave a partial file behind.
TEST(Gstr3bRun, TheRunClosesOnlyOnceNoDownloadIsInFlight) {
    json returns = {
        {"022024", {{"users", filed3b()}, {"download", {{"copy_body_ms", {0, 9000}}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "february";
    const auto folder = bench.folders().gstr3b;

    std::set<std::string> filesAtClose;
    bench.status.onClose = [&] { filesAtClose = filesIn(folder); };
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(90));
    ASSERT_TRUE(outcome.finishedInTime)
        << "the one-month run did not end within 90 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);
    // Both clicks went through: no pop-up check was needed.
    EXPECT_EQ(requestsTo(bench, "/returns/auth/pdf/gstr3b").size(), 2u);
    for (const auto& line : bench.status.texts("print")) {
        EXPECT_NE(line.rfind("1332", 0), 0u) << line;
        EXPECT_NE(line.rfind("1337", 0), 0u) << line;
    }

    ASSERT_TRUE(bench.status.has("close"));
    EXPECT_TRUE(filesAtClose.count(file3b("022024")));
    for (const auto& name : filesAtClose) {
        EXPECT_EQ(name.find(".crdownload"), std::string::npos)
            << "still in flight at close: " << name;
    }
}

// A result page without a GSTR-3B tile ends the run where it is: no final
// label, no on_close, the browser left open for the operator.
TEST(Gstr3bRun, AResultPageWithoutTheTileEndsTheRunAndLeavesTheBrowserOpen) {
    json returns = {{"012024", {{"users", filed3b()}, {"tiles", {{"GSTR3B", false}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(60));
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not stop within 60 s" << eventsText(bench);
    EXPECT_EQ(outcome.ending, "run ended") << eventsText(bench);

    const auto events = bench.status.events();
    EXPECT_EQ(events.back(), "debug: element not found");
    EXPECT_FALSE(bench.status.has("close"));
    EXPECT_FALSE(bench.status.has("processing: Downloaded GSTR-3B Filed PDFs"));
    EXPECT_EQ(bench.status.texts("processing").back(), "Downloading GSTR-3B Filed PDFs..");
    EXPECT_EQ(bench.status.progress(), Fraction(0));
    EXPECT_NE(bench.session->currentUrl().find("/returns/auth/dashboard"), std::string::npos);
}

// Closing the window while the tile is covered ends the run within a second.
TEST(Gstr3bRun, ClosingTheWindowDuringAnInterceptedTileClickEndsTheRunPromptly) {
    json returns = {{"012024", {{"users", filed3b()}, {"overlays", {{"tiles", -1}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread closer([&] {
        // The run reaches the tile once it has asked for the role status.
        const bool asked = eventuallyTrue(
            [&] { return !requestsTo(bench, "/returns/auth/api/rolestatus").empty(); },
            std::chrono::seconds(60));
        std::this_thread::sleep_for(std::chrono::seconds(asked ? 3 : 0));
        cancelledAt = std::chrono::steady_clock::now();
        bench.cancel.cancel();
    });
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(90));
    const auto endedAt = std::chrono::steady_clock::now();
    closer.join();
    ASSERT_FALSE(requestsTo(bench, "/returns/auth/api/rolestatus").empty())
        << "the run never asked for the role status within 60 s";
    EXPECT_EQ(outcome.ending, "cancelled") << eventsText(bench);
    EXPECT_LT(endedAt - cancelledAt, std::chrono::seconds(1));
    EXPECT_FALSE(bench.status.has("debug: element not found"));
    EXPECT_TRUE(requestsTo(bench, "/returns/auth/gstr3b").empty());
}

std::string financialYearRunningOn(const std::tm& today) {
    const int year = today.tm_year + 1900;
    const int first = today.tm_mon + 1 >= 4 ? year : year - 1;
    const std::string next = std::to_string((first + 1) % 100);
    return std::to_string(first) + "-" + (next.size() == 1 ? "0" + next : next);
}

// In the running financial year the months that have not begun are dropped
// with their share, without a step on the portal.
TEST(Gstr3bRun, AYearStillRunningDropsItsFutureMonthsWithTheirShare) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const std::string year = financialYearRunningOn(today);
    JobTestBench bench(runScenario({year}, json::object()), "GSTR3B");
    bench.context.request.financial_year = year;
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(240));
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not end within 240 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    // Months begun: April up to now in the first year, January up to now
    // in the second.
    const int month = today.tm_mon + 1;
    const std::size_t begun =
        month >= 4 ? static_cast<std::size_t>(month - 3) : static_cast<std::size_t>(9 + month);
    EXPECT_EQ(requestsTo(bench, "/returns/auth/api/rolestatus").size(), begun);
    EXPECT_EQ(bench.status.shares().size(), 12u);
    EXPECT_EQ(bench.status.progress(), Fraction(80));
    EXPECT_EQ(bench.status.texts("period").size(), 12u);
    EXPECT_EQ(bench.status.events().back(), "close");
}

} // namespace
} // namespace corvath::testing
