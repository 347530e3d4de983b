#include "OfflineProgram.h"
#include "TempFolder.h"
#include "tests/support/ProcessMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>

using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

TEST(Program, TerminateSignalQuitsTheBrowserAndEnds) {
    TempFolder profile;
    ProcessMarker marker;
    const auto output = profile.path() / "stdout.txt";
    SpawnedProcess program({CORVATH_EXECUTABLE}, offlineProgramOptions(profile, output));

    // ChromeDriver and Chrome up (the program asks Chrome for its version
    // first, so a Chrome process alone does not tell).
    const auto browserRunning = [&marker] {
        const auto marked = marker.marked();
        const bool driver = std::any_of(marked.begin(), marked.end(),
                                        [](int pid) { return processName(pid) == "chromedriver"; });
        return driver && marked.size() >= 3;
    };
    ASSERT_TRUE(pollUntil(30s, 100ms, browserRunning)) << "program, ChromeDriver and Chrome";

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    EXPECT_EQ(marker.leftBehind(), std::vector<int>{});

    const std::string log = fileText(output);
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(
            R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}\] \[DEBUG\] - Corvath Version=27\.10\.24\n)")))
        << log;
    EXPECT_TRUE(std::filesystem::is_directory(profile.path() / "Torvane" / "GSTR3B_PDF"));
}

} // namespace
