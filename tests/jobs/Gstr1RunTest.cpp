// Whole GSTR-1 runs against real Chromium and the local portal, signed in
// and started on the return dashboard as start_task leaves it.
#include "jobs/runs/Gstr1Run.h"
#include "tests/jobs/GstrRunTestBench.h"

namespace corvath::testing {
namespace {

using nlohmann::json;

// 2023-24 in financial-year order. April went in as IFF behind a GSTR-3B
// user record and shows its summary on a page of its own; May's IFF record
// comes after the filed one, so its file is a plain GSTR1 one; June's first
// GSTR-1 user record is unfiled.
TEST(Gstr1Run, AWholeYearWithIffMonthsSplitUserRecordsAndASummaryPage) {
    json returns = {
        {"042023",
         {{"users",
           json::array({userWith({record("GSTR3B", "FIL")}),
                        userWith({record("GSTR1", "NF", "IFF"), record("GSTR1", "FIL")})})},
          {"download", {{"gstr1_summary", "second"}}},
          {"overlays", {{"breadcrumb", 10000}}}}},
        {"052023",
         {{"users",
           json::array({userWith({record("GSTR1", "FIL"), record("GSTR1", "NF", "IFF")})})},
          {"overlays", {{"tiles", 3000}}}}},
        {"062023",
         {{"users",
           json::array({userWith({record("GSTR1", "NF")}), userWith({record("GSTR1", "FIL")})})}}},
        {"072023", {{"users", json::array({userWith({record("GSTR3B", "FIL")})})}}},
        // August to March: role status 0.
    };
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR1");
    bench.context.request.module_type = "gstr1";
    const auto outcome = runOnDashboard(bench, jobs::startGSTR1, std::chrono::seconds(240));
    ASSERT_TRUE(outcome.finishedInTime)
        << "the whole-year run did not end within 240 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    const std::vector<std::string> expectedPeriods = {
        "2023-24 - April",    "2023-24 - May",       "2023-24 - June",     "2023-24 - July",
        "2023-24 - August",   "2023-24 - September", "2023-24 - October",  "2023-24 - November",
        "2023-24 - December", "2023-24 - January",   "2023-24 - February", "2023-24 - March"};
    EXPECT_EQ(bench.status.texts("period"), expectedPeriods);

    const auto files = filesIn(bench.folders().gstr1);
    EXPECT_TRUE(files.count(std::string("IFF_") + kRunGstin + "_042023.pdf"));
    EXPECT_TRUE(files.count(std::string("GSTR1_") + kRunGstin + "_052023.pdf"));
    EXPECT_EQ(files.size(), 2u);
    // The summary page was reached, and its PDF asked for once per month.
    EXPECT_FALSE(requestsTo(bench, "/returns/auth/gstr1/gstr1sum").empty());
    EXPECT_EQ(requestsTo(bench, "/returns/auth/pdf/gstr1").size(), 2u);

    EXPECT_EQ(bench.status.progress(), Fraction(80));
    EXPECT_EQ(bench.status.shares().size(), 12u);
    const auto events = bench.status.events();
    EXPECT_EQ(events.front(), "processing: Downloading GSTR1 Filed PDFs..");
    EXPECT_EQ(events[events.size() - 2], "processing: Downloaded GSTR-1 Filed PDFs");
    EXPECT_EQ(events.back(), "close");

    EXPECT_TRUE(bench.status.has("debug: June is not filed, skipping."));
    EXPECT_TRUE(bench.status.has("debug: GSTR1 Not found for July!"));
    EXPECT_TRUE(bench.status.has("debug: GSTR1 Not found for March!"));
    EXPECT_EQ(countOf(events, "debug: Clicking on download button"), 2);
    EXPECT_EQ(countOf(events, "print: click completed"), 2);
    EXPECT_EQ(countOf(events, "print: button found"), 2);
    EXPECT_EQ(countOf(events, "print: DOWNLOAD (PDF)"), 2);
    EXPECT_EQ(countOf(events, "debug: found file!"), 2);
    // The summary page's link went stale under the walk once.
    EXPECT_GE(countOf(events, "print: 1189"), 1);
    // The covered breadcrumb took a few clicks.
    bool retriedBreadcrumb = false;
    for (const auto& line : bench.status.texts("print")) {
        retriedBreadcrumb = retriedBreadcrumb || line.rfind("case 2:", 0) == 0;
    }
    EXPECT_TRUE(retriedBreadcrumb);
}

// A login-file month that is no month name is told to the operator before
// anything is asked of the portal.
TEST(Gstr1Run, ALoginMonthThatIsNoMonthNameIsReportedBeforeAnyPortalStep) {
    JobTestBench bench(runScenario({"2023-24"}, json::object()), "GSTR1");
    bench.context.request.module_type = "gstr1";
    bench.context.request.period = "mar";
    bench.signIn();
    bench.portal.clearJournal();
    try {
        jobs::startGSTR1(bench.context);
        ADD_FAILURE() << "the run went on with the month \"mar\"";
    } catch (const std::exception&) {
    }
    const std::string message = "The month \"mar\" in the login file is not a month name.";
    EXPECT_EQ(bench.status.texts("processing").back(), message);
    EXPECT_TRUE(bench.status.has("debug: " + message));
    for (const auto& entry : bench.portal.journal()) {
        EXPECT_EQ(entry.value("path", "").find("/api/"), std::string::npos) << entry.dump();
    }
    EXPECT_FALSE(bench.status.has("close"));
}

} // namespace
} // namespace corvath::testing
