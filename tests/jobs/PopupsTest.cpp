/*
 * Serves pages with up to three pop-ups from a local portal, runs dismissPopups on them in a
 * browser and checks what it did. The pages count Escape presses and record link clicks in script
 * variables, which the tests read back through the session. Pages that can be cleared share one
 * bench. The page that never can be gets its own bench and a second thread, and a cancel ends it.
 */
#include "jobs/signin/Popups.h"

#include "tests/support/JobTestBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

using namespace corvath;
using namespace std::chrono_literals;
using corvath::testing::JobTestBench;
using corvath::testing::LocalPortalProcess;

namespace {

// A page with the pop-ups as the portal lays them out. It counts the Escape
// presses and link clicks it gets, and may cover the links with a layer for a
// while (-1: for good) so that clicks are intercepted.
struct PopupPage {
    // Used in the URL and as the suffix of the test's name, so it may hold only characters
    // GoogleTest accepts there.
    const char* name;
    const char* coreTableStyle; // nullptr: no such pop-up
    int escapesToHide;          // Escapes before the style reads exactly "display: none;"
    bool aadhaar;
    bool contactNumber;
    int coveredForMs;

    std::string path() const { return std::string("/fixture/popups/") + name; }

    std::string html() const {
        std::string page = "<html><body>";
        if (coreTableStyle)
            page += std::string(R"(<div id="coreTable" class="modal" style=")") + coreTableStyle +
                    R"(">Core registration details</div>)";
        // Only the second link, "Later", records the pop-up's id and hides it. A click on "Now"
        // changes nothing, so picking the wrong link shows up as a missing entry in clicks.
        const auto linkPopup = [](const std::string& id) {
            return R"(<div id=")" + id +
                   R"(" style="display: block;"><div><div><div>Notice</div><div>)"
                   R"(<a href="#" onclick="return false;">Now</a>)"
                   R"(<a href="#" onclick="clicks.push(')" +
                   id + R"('); document.getElementById(')" + id +
                   R"(').style.display = 'none'; return false;">Later</a></div></div></div></div>)";
        };
        if (aadhaar)
            page += linkPopup("adhrtableV");
        if (contactNumber)
            page += linkPopup("caNumpopupV");
        // The layer is fixed over the whole window and above the links, so it takes the clicks
        // meant for them. Key presses still reach the document.
        if (coveredForMs != 0)
            page += R"(<div id="cover" style="position: fixed; inset: 0; z-index: 9999;"></div>)";
        page += "<script>var escapes = 0; var clicks = [];";
        // With escapesToHide at 3, presses one and two write "display:none;" and the third writes
        // "display: none;" with the blank. Code that stops as soon as the box looks hidden would
        // press too few times.
        page += "document.addEventListener('keydown', function (event) {"
                "  if (event.key !== 'Escape') { return; }"
                "  escapes += 1;"
                "  var core = document.getElementById('coreTable');"
                "  if (!core) { return; }"
                // Looks hidden, but is not the exact text until enough presses.
                "  core.setAttribute('style', escapes >= " +
                std::to_string(escapesToHide) + " ? 'display: none;' : 'display:none;');});";
        // Only a positive time removes the layer; with -1 no timer is set and it stays.
        if (coveredForMs > 0)
            page += "setTimeout(function () { document.getElementById('cover').remove(); }, " +
                    std::to_string(coveredForMs) + ");";
        page += "</script></body></html>";
        return page;
    }
};

// The test instances below pick these by index, so a change of order here has to be made there
// too.
const PopupPage kPages[] = {
    {"Absent", nullptr, 1, false, false, 0},
    {"CoreTableAlreadyHidden", "display: none;", 1, false, false, 0},
    {"CoreTableNeedsThreeEscapes", "display: block;", 3, false, false, 0},
    {"AllThree", "display: block;", 1, true, true, 0},
    {"CoveredLinksAreRetried", nullptr, 1, true, true, 4000},
};

nlohmann::json scenarioWithPages() {
    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["replies"] = nlohmann::json::object();
    for (const auto& page : kPages)
        scenario["replies"][page.path()] = {{"raw", page.html()}};
    // Kept out of kPages because the parameterized test waits for dismissPopups to return, which
    // it would not do on this page.
    PopupPage forever{"CoveredForGood", nullptr, 1, false, true, -1};
    scenario["replies"][forever.path()] = {{"raw", forever.html()}};
    return scenario;
}

// Exact figures: an extra Escape, a repeated click or clicks in another order fail the test.
struct Expected {
    int escapes;
    std::vector<std::string> clicks;
};

void PrintTo(const std::pair<PopupPage, Expected>& c, std::ostream* out) {
    *out << c.first.name;
}

// The instances share one bench, made before the first and released after the last. Each navigates
// to its own page, so the page's counters start from zero.
class PopupDismissal : public ::testing::TestWithParam<std::pair<PopupPage, Expected>> {
  protected:
    static void SetUpTestSuite() { bench_ = std::make_unique<JobTestBench>(scenarioWithPages()); }
    static void TearDownTestSuite() { bench_.reset(); }
    static std::unique_ptr<JobTestBench> bench_;
};
std::unique_ptr<JobTestBench> PopupDismissal::bench_;

TEST_P(PopupDismissal, ClearsWhatThePageShows) {
    const auto& [page, expected] = GetParam();
    JobTestBench& bench = *bench_;
    bench.session->navigate(bench.services(page.path()));
    // The recorder keeps the lines of earlier instances, so only those after this count belong to
    // the current page.
    const auto printedBefore = bench.status.texts("print").size();

    jobs::dismissPopups(bench.context);

    EXPECT_EQ(bench.session->executeScript("return escapes;").get<int>(), expected.escapes);
    EXPECT_EQ(bench.session->executeScript("return clicks;").get<std::vector<std::string>>(),
              expected.clicks);
    const auto printed = bench.status.texts("print");
    const std::vector<std::string> printedHere(printed.begin() + printedBefore, printed.end());
    // Both links lie under the same layer. The first one is retried until the layer goes, which
    // leaves the second free, so only "case 1: " lines may appear.
    if (page.coveredForMs > 0) {
        ASSERT_FALSE(printedHere.empty()) << "the intercepted click was reported";
        for (const auto& line : printedHere)
            EXPECT_EQ(line.rfind("case 1: ", 0), 0u) << line;
    } else {
        EXPECT_TRUE(printedHere.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PopupDismissal,
    ::testing::Values(std::make_pair(kPages[0], Expected{0, {}}),
                      std::make_pair(kPages[1], Expected{0, {}}),
                      std::make_pair(kPages[2], Expected{3, {}}),
                      std::make_pair(kPages[3], Expected{1, {"adhrtableV", "caNumpopupV"}}),
                      std::make_pair(kPages[4], Expected{0, {"adhrtableV", "caNumpopupV"}})),
    [](const auto& instance) { return std::string(instance.param.first.name); });

TEST(PopupDismissalLoop, LinkThatNeverTakesTheClickRetriesUntilCancelled) {
    JobTestBench bench(scenarioWithPages());
    bench.session->navigate(bench.services("/fixture/popups/CoveredForGood"));
    // dismissPopups blocks for as long as the link refuses the click, so it runs on its own
    // thread. True means that it ended through Cancelled and not by returning.
    auto dismissal = std::async(std::launch::async, [&] {
        try {
            jobs::dismissPopups(bench.context);
            return false;
        } catch (const jobs::Cancelled&) {
            return true;
        }
    });
    // Two reports show that the loop tries again after a failed click and does not give up at the
    // first.
    ASSERT_TRUE(bench.status.waitFor(
        [](const std::vector<std::string>& events) {
            int retries = 0;
            for (const auto& event : events)
                retries += event.rfind("print: case 2: ", 0) == 0;
            return retries >= 2;
        },
        20s))
        << "the third pop-up's click was retried twice within 20 s";

    // The cancel comes before the browser closes, so the loop cannot meet a closed session while
    // it is still uncancelled.
    bench.cancel.cancel();
    bench.session->quit();
    ASSERT_EQ(dismissal.wait_for(10s), std::future_status::ready)
        << "the loop ended within 10 s of the cancel";
    EXPECT_TRUE(dismissal.get());
}

} // namespace
