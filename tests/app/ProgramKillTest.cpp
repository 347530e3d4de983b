// The program killed outright (SIGKILL: no handler, no on_close) at several
// moments of the browser's start: within 2 s nothing it started may still
// run, and nothing of its browser may be left in the temporary folder.

#include "OfflineProgram.h"
#include "TempFolder.h"
#include "tests/support/ProcessMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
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

class ProgramKillTest : public ::testing::TestWithParam<Moment> {};

TEST_P(ProgramKillTest, NothingOfOursOutlivesTheProgramBy2Seconds) {
    TempFolder profile;
    // Short: Chrome's socket path inside it is limited.
    TempDir temporary("cvk");
    TempDir runtime("corvath-runtime");
    ProcessMarker marker;
    auto options = offlineProgramOptions(profile, "/dev/null");
    options.environment.set("TMPDIR", temporary.path().string())
        .set("XDG_RUNTIME_DIR", runtime.path().string());
    SpawnedProcess program({CORVATH_EXECUTABLE}, options);

    ASSERT_TRUE(pollUntil(60s, 20ms, [&] { return GetParam().reached(marker.marked()); }))
        << "the program did not reach the moment " << GetParam().name;
    program.signal(SIGKILL);
    program.waitForExit(10s);

    EXPECT_TRUE(pollUntil(2s, 20ms, [&] { return marker.marked().empty(); }))
        << marker.marked().size() << " processes still running 2 s after the program died";
    // Removing a browser profile takes longer on a busy machine than ending
    // processes; the bound here is not the 2 s of the processes.
    EXPECT_TRUE(pollUntil(10s, 20ms, [&] { return namesIn(temporary.path()).empty(); }))
        << "left in the temporary folder: " << ::testing::PrintToString(namesIn(temporary.path()));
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

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramKillTest,
    ::testing::Values(
        Moment{"DriverStarting", [](const auto& marked) { return driverAmong(marked); }},
        Moment{"BrowserStarting",
               [](const auto& marked) { return driverAmong(marked) && browserAmong(marked); }},
        Moment{"BrowserRunning",
               [](const auto& marked) {
                   // Program, watchdog, driver, Chrome and its helpers.
                   return driverAmong(marked) && browserAmong(marked) && marked.size() >= 6;
               }}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
