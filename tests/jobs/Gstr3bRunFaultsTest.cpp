// GSTR-3B runs against what the portal, the disk and the browser do wrong:
// a copy slower than the polls, a dead browser's remains in the folder, a
// folder that cannot be written, a driver that dies, a year not yet begun.
#include "jobs/runs/Gstr1Run.h"
#include "jobs/runs/Gstr3bRun.h"
#include "tests/jobs/GstrRunTestBench.h"
#include "tests/support/ProcessMarker.h"
#include "tests/support/SmallMount.h"

#include <csignal>
#include <fstream>

namespace corvath::testing {
namespace {

using nlohmann::json;

int pdfRequestsFor(const JobTestBench& bench, const std::string& period) {
    int count = 0;
    for (const auto& request : requestsTo(bench, "/returns/auth/pdf/gstr3b"))
        if (request.dump().find(period) != std::string::npos)
            ++count;
    return count;
}

// Both copies of January's double click take 20 s, longer than the run's
// wait and its ten polls: the first visit misses, and the copies of that
// visit are whole by the next one.
TEST(Gstr3bRunFaults, ACopySlowerThanThePollsIsFoundOnTheNextVisitAndCountedOnce) {
    json returns = {
        {"012024", {{"users", filed3b()}, {"download", {{"copy_body_ms", {20000, 20000}}}}}},
        {"022024", {{"users", filed3b()}}},
    };
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(300));
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not end within 300 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    const auto periods = bench.status.texts("period");
    EXPECT_EQ(countOf(periods, "2023-24 - January"), 2) << eventsText(bench);
    EXPECT_EQ(pdfRequestsFor(bench, "012024"), 4);
    EXPECT_EQ(countOf(bench.status.events(), "debug: found file!"), 2);
    EXPECT_EQ(bench.status.shares().size(), 12u);
    EXPECT_EQ(bench.status.progress(), Fraction(80));
    const auto files = filesIn(bench.folders().gstr3b);
    EXPECT_TRUE(files.count(file3b("012024")));
    EXPECT_TRUE(files.count(file3b("022024")));
    EXPECT_EQ(bench.status.events().back(), "close");
}

// The remains of a browser killed mid-download: the empty final name with
// its temporary beside it, and a temporary whose name was never decided.
// A whole PDF of an earlier run stays as it is.
TEST(Gstr3bRunFaults, ADeadBrowsersRemainsAreClearedAndTheMonthComesUnderItsOwnName) {
    json returns = {{"012024", {{"users", filed3b()}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    const auto folder = bench.folders().gstr3b;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file3b("012024")).flush();
    std::ofstream(folder / (file3b("012024") + ".crdownload")) << "%PDF-1.4\nhalf";
    std::ofstream(folder / "Unconfirmed 118204.crdownload") << "%PDF";
    std::ofstream(folder / file3b("122023")) << "%PDF-1.4 from an earlier run";

    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not end within 120 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    EXPECT_EQ(countOf(bench.status.events(), "debug: found file!"), 1);
    EXPECT_EQ(bench.status.texts("period"), std::vector<std::string>{"2023-24 - january"});
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{file3b("012024"), file3b("122023")}));
    EXPECT_GT(std::filesystem::file_size(folder / file3b("012024")), 0u);
    EXPECT_TRUE(bench.status.has("debug: removed " + (folder / file3b("012024")).string() +
                                 ", left by a browser that ended mid-download"));
}

// The run says why it waits, clicks nothing meanwhile, and goes on by itself
// once the folder can be written.
TEST(Gstr3bRunFaults, AReadOnlyDownloadFolderIsSaidAndTheRunGoesOnOnceItCanBeWritten) {
    json returns = {{"012024", {{"users", filed3b()}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    const auto folder = bench.folders().gstr3b;
    const SmallMount disk(folder, 4 << 20, true);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const std::string problem = "The download folder \"" + folder.string() + "\" is read-only";

    std::thread operatorFixesIt([&] {
        if (eventuallyTrue([&] { return bench.status.has("processing: " + problem); },
                           std::chrono::seconds(60))) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            disk.setReadOnly(false);
        }
    });
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    operatorFixesIt.join();
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not end within 120 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);

    const auto shown = bench.status.texts("processing");
    const std::vector<std::string> expected = {"Downloading GSTR-3B Filed PDFs..", problem,
                                               "Downloading GSTR-3B Filed PDFs..",
                                               "Downloaded GSTR-3B Filed PDFs"};
    EXPECT_EQ(shown, expected) << eventsText(bench);
    EXPECT_TRUE(filesIn(folder).count(file3b("012024")));
}

// The page keeps drawing the tiles after the GSTR-3B tile anew, so they are
// stale whenever they are read; the walk over the tiles stops at the GSTR-3B
// tile before them, which is clicked, and the month comes.
TEST(Gstr3bRunFaults, TilesGoingStaleAfterTheGstr3bTileLeaveItsClickAndTheMonthAsTheyWere) {
    json returns = {{"012024", {{"users", filed3b()}, {"stale_tiles_after_gstr3b", true}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";

    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.finishedInTime) << "the run did not end within 120 s" << eventsText(bench);
    ASSERT_EQ(outcome.ending, "returned") << eventsText(bench);
    EXPECT_EQ(countOf(bench.status.events(), "debug: found file!"), 1) << eventsText(bench);
    EXPECT_FALSE(bench.status.has("debug: element not found"));
    EXPECT_TRUE(filesIn(bench.folders().gstr3b).count(file3b("012024")));
    EXPECT_EQ(bench.status.events().back(), "close");
}

// A driver killed from outside cannot come back: the run ends at once with
// the session lost instead of retrying "invalid session id" for ever.
TEST(Gstr3bRunFaults, ADriverKilledMidRunEndsTheRunInsteadOfBeingRetried) {
    ProcessMarker marker;
    json returns = {
        {"012024", {{"users", filed3b()}, {"download", {{"copy_body_ms", {30000, 30000}}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";

    std::thread killer([&] {
        if (!eventuallyTrue([&] { return pdfRequestsFor(bench, "012024") > 0; },
                            std::chrono::seconds(90)))
            return;
        for (const int pid : marker.marked())
            if (processName(pid) == "chromedriver")
                ::kill(pid, SIGKILL);
    });
    const auto outcome = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    killer.join();
    ASSERT_TRUE(outcome.finishedInTime)
        << "the run went on after its driver died" << eventsText(bench);
    EXPECT_EQ(outcome.ending, "session lost") << eventsText(bench);
    int retries = 0;
    for (const auto& line : bench.status.texts("print"))
        retries += line.rfind("case 2: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(retries, 0) << eventsText(bench);
}

// The browser killed outright while a month's copy is held in flight leaves
// its remains in the folder; a second run on the same folder, with a new
// browser, clears them and completes the month under its own name.
TEST(Gstr3bRunFaults, ASecondRunAfterABrowserKilledMidDownloadCompletes) {
    ProcessMarker marker;
    json returns = {
        {"012024", {{"users", filed3b()}, {"download", {{"copy_body_ms", {60000, 60000}}}}}}};
    JobTestBench bench(runScenario({"2023-24"}, returns), "GSTR3B");
    bench.context.request.period = "january";
    const auto folder = bench.folders().gstr3b;
    const auto inFlight = [&] {
        for (const auto& name : filesIn(folder))
            if (name.find(".crdownload") != std::string::npos)
                return true;
        return false;
    };

    std::thread killer([&] {
        if (!eventuallyTrue(inFlight, std::chrono::seconds(90)))
            return;
        for (const int pid : marker.marked())
            if (processName(pid).rfind("chrom", 0) == 0)
                ::kill(pid, SIGKILL);
    });
    const auto first = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    killer.join();
    ASSERT_EQ(first.ending, "session lost") << eventsText(bench);
    ASSERT_TRUE(inFlight()) << "the kill left nothing in flight to clear";

    // A new browser on the same download folder, the copies now quick.
    bench.portal.setScenario(runScenario({"2023-24"}, {{"012024", {{"users", filed3b()}}}}));
    browser::LaunchGuard relaunch(bench.cancel);
    bench.session = browser::launchBrowserFrom({chromeDriverExecutable()},
                                               testLaunchOptions(bench.home, folder), relaunch);
    bench.context.driver = bench.session;
    bench.status.clear();
    const auto second = runOnDashboard(bench, jobs::startGSTR3B, std::chrono::seconds(120));
    ASSERT_TRUE(second.finishedInTime) << eventsText(bench);
    ASSERT_EQ(second.ending, "returned") << eventsText(bench);
    EXPECT_EQ(countOf(bench.status.events(), "debug: found file!"), 1);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{file3b("012024")});
    EXPECT_GT(std::filesystem::file_size(folder / file3b("012024")), 0u);
}

// A year that lies wholly ahead (a typo) is said, not run through as a year
// of months not begun; the portal hears nothing of it.
TEST(Gstr3bRunFaults, AYearNotYetBegunIsSaidForBothRunsWithoutAStepOnThePortal) {
    for (const auto& run : {&jobs::startGSTR1, &jobs::startGSTR3B}) {
        RecordingStatus status;
        jobs::CancelToken cancel;
        jobs::RunContext context;
        context.request.financial_year = "2032-33";
        context.status = &status;
        context.cancel = &cancel;
        ASSERT_NO_THROW(run(context));
        const std::string text =
            "The financial year 2032-33 has not begun yet: there is nothing to download.";
        const auto events = status.events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(status.texts("processing").back(), text);
        EXPECT_EQ(events[events.size() - 2], "error box: " + text);
        EXPECT_EQ(events.back(), "close");
    }
}

} // namespace
} // namespace corvath::testing
