#include "OfflineProgram.h"
#include "TempFolder.h"
#include "tests/support/ProcessMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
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

// An outcome that ends the program early shows its box and, once the box is
// gone (here: the close that a terminate signal makes), the program ends
// with a status that is not 0, so a script can tell it from a job done.
TEST(Program, AnOutcomeThatEndsTheProgramEarlyEndsItWithStatusOne) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&, SpawnedProcess::Options&)> spoil;
        const char* boxText;
        // A box of the login file is up before the window: a terminate signal
        // then ends the program at once, with the status of an interrupt.
        int status;
    };
    const std::vector<Case> cases = {
        {"no login file",
         [](const TempFolder& profile, SpawnedProcess::Options&) {
             std::filesystem::remove(profile.path() / "Torvane" / "Login2.txt");
         },
         "User Details File not found! Please configure it!", 130},
        {"a login file whose job names a path",
         [](const TempFolder& profile, SpawnedProcess::Options&) {
             profile.write("Torvane/Login2.txt", "../gstr3b,user,pass,2023-24,\r\n");
         },
         "", 130},
        {"no ChromeDriver anywhere",
         [](const TempFolder& profile, SpawnedProcess::Options& options) {
             profile.write("Torvane/config.env",
                           "CHROME_DRIVER_PATH=" + (profile.path() / "no-driver").string() +
                               "\nPORTAL_SERVICES_HOST=127.0.0.1:9\n");
             // Nor on the search path, the last place looked at.
             options.environment.set("PATH", (profile.path() / "Torvane").string());
         },
         // Chromium is not on that PATH either: said first.
         "Chrome was not found", 1},
    };
    for (const auto& current : cases) {
        TempFolder profile;
        ProcessMarker marker;
        const auto output = profile.path() / "stdout.txt";
        auto options = offlineProgramOptions(profile, output);
        current.spoil(profile, options);
        SpawnedProcess program({CORVATH_EXECUTABLE}, options);

        const std::string boxLine = std::string("[DEBUG] - Error: ") + current.boxText;
        ASSERT_TRUE(pollUntil(60s, 50ms,
                              [&] { return fileText(output).find(boxLine) != std::string::npos; }))
            << current.what << ": no error box\n"
            << fileText(output);
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(30s), current.status) << current.what;
        EXPECT_EQ(marker.leftBehind(), std::vector<int>{}) << current.what;
    }
}

} // namespace
