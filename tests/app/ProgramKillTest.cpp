// The program killed outright (SIGKILL: no handler, no on_close) at several
// moments of the browser's start: within 2 s nothing it started may still
// run, and nothing of its browser may be left in the temporary folder.
// Whether Chrome's helpers are still writing into the profile at the moment
// of the kill is a matter of luck, so the moments that matter most are also
// repeated, and every process the program started is found by parent chain
// too: Chrome's helpers hide the environment that the mark is read from.

#include "OfflineProgram.h"
#include "TempFolder.h"
#include "tests/support/AdoptedDescendants.h"
#include "tests/support/ProcessMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

struct Moment {
    const char* name;
    // Holds once the program has reached the moment, given its marked processes.
    std::function<bool(const std::vector<int>& marked)> reached;
};

void PrintTo(const Moment& moment, std::ostream* out) {
    *out << moment.name;
}

// The program with folders of its own, killed outright at a moment; what it
// leaves is then looked for in them and among the marked processes.
struct ProgramToKill {
    TempFolder profile;
    // Short: Chrome's socket path inside it is limited.
    TempDir temporary{"cvk"};
    TempDir runtime{"corvath-runtime"};
    ProcessMarker marker;

    // Starts the program, waits until it reaches the moment, and kills it.
    ::testing::AssertionResult killAt(const Moment& moment) {
        auto options = offlineProgramOptions(profile, "/dev/null");
        options.environment.set("TMPDIR", temporary.path().string())
            .set("XDG_RUNTIME_DIR", runtime.path().string());
        SpawnedProcess program({CORVATH_EXECUTABLE}, options);
        if (!pollUntil(60s, 20ms, [&] { return moment.reached(marker.marked()); }))
            return ::testing::AssertionFailure()
                   << "the program did not reach the moment " << moment.name;
        program.signal(SIGKILL);
        program.waitForExit(10s);
        return ::testing::AssertionSuccess();
    }
};

class ProgramKillTest : public ::testing::TestWithParam<Moment> {};

TEST_P(ProgramKillTest, NothingOfOursOutlivesTheProgramBy2Seconds) {
    ProgramToKill program;
    ASSERT_TRUE(program.killAt(GetParam()));

    EXPECT_TRUE(pollUntil(2s, 20ms, [&] { return program.marker.marked().empty(); }))
        << program.marker.marked().size() << " processes still running 2 s after the program died";
    // Removing a browser profile takes longer on a busy machine than ending
    // processes; the bound here is not the 2 s of the processes.
    EXPECT_TRUE(pollUntil(10s, 20ms, [&] { return namesIn(program.temporary.path()).empty(); }))
        << "left in the temporary folder: "
        << ::testing::PrintToString(namesIn(program.temporary.path()));
}

bool driverAmong(const std::vector<int>& marked) {
    return std::any_of(marked.begin(), marked.end(),
                       [](int pid) { return processName(pid) == "chromedriver"; });
}

bool browserAmong(const std::vector<int>& marked) {
    return std::any_of(marked.begin(), marked.end(), [](int pid) {
        const std::string name = processName(pid);
        return name.find("chrom") != std::string::npos && name != "chromedriver";
    });
}

const Moment driverStarting{"DriverStarting",
                            [](const auto& marked) { return driverAmong(marked); }};
const Moment browserStarting{"BrowserStarting", [](const auto& marked) {
                                 return driverAmong(marked) && browserAmong(marked);
                             }};
const Moment browserRunning{"BrowserRunning", [](const auto& marked) {
                                // Program, watchdog, driver, Chrome and its helpers.
                                return driverAmong(marked) && browserAmong(marked) &&
                                       marked.size() >= 6;
                            }};

INSTANTIATE_TEST_SUITE_P(Moments, ProgramKillTest,
                         ::testing::Values(driverStarting, browserStarting, browserRunning),
                         [](const auto& instance) { return std::string(instance.param.name); });

class RepeatedProgramKillTest : public ::testing::TestWithParam<Moment> {};

TEST_P(RepeatedProgramKillTest, LeavesNoProcessAndNoBrowserFolderAnyTime) {
    constexpr int kills = 4;
    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + " of " + std::to_string(kills));
        ProgramToKill program;
        AdoptedDescendants descendants;
        ASSERT_TRUE(program.killAt(GetParam()));
        // The watchdog itself is below the program too: it has to have
        // finished as well.
        std::map<int, std::string> left;
        EXPECT_TRUE(pollUntil(10s, 20ms,
                              [&] {
                                  left = descendants.live();
                                  return left.empty();
                              }))
            << "still running 10 s after the program died: " << ::testing::PrintToString(left);
        EXPECT_TRUE(program.marker.marked().empty());
        EXPECT_TRUE(namesIn(program.temporary.path()).empty())
            << "left in the temporary folder: "
            << ::testing::PrintToString(namesIn(program.temporary.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, RepeatedProgramKillTest,
                         ::testing::Values(browserStarting, browserRunning),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
