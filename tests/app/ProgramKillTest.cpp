// The program killed outright (SIGKILL: no handler, no on_close) at several
// moments of the browser's start: within 2 s nothing it started may still
// run, and nothing of its browser may be left in the temporary folder.

#include "OurProcesses.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using corvath::testing::pollUntil;
using corvath::testing::ProcessMarker;
using corvath::testing::TempDir;
using corvath::testing::TempFolder;
using namespace std::chrono_literals;

namespace {

std::string commandOf(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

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
    profile.write("Torvane/Login2.txt", "gstr3b,user,pass,2023-24,\r\n");
    profile.write("Torvane/config.env",
                  std::string("CHROME_DRIVER_PATH=") + CHROMEDRIVER_EXECUTABLE + "\n" +
                      "CHROME_EXTRA_ARGS=--no-sandbox --disable-background-networking "
                      "--disable-component-update --no-first-run --disable-gpu "
                      "--disable-dev-shm-usage\n"
                      "PORTAL_SERVICES_HOST=127.0.0.1:9\n");
    // Short: Chrome's socket path inside it is limited.
    TempDir temporary("cvk");
    TempDir runtime("corvath-runtime");
    ProcessMarker marker;

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::setenv("USERPROFILE", profile.path().c_str(), 1);
        ::setenv("HOME", profile.path().c_str(), 1);
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const char* name : {"CHROME_DRIVER_PATH", "DEBUG_HEADLESS", "CHROME_EXTRA_ARGS",
                                 "PORTAL_SERVICES_HOST", "CHROME_BINARY"})
            ::unsetenv(name);
        ::freopen("/dev/null", "w", stdout);
        ::execl(CORVATH_EXECUTABLE, CORVATH_EXECUTABLE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{program};

    ASSERT_TRUE(pollUntil(60s, 20ms, [&] { return GetParam().reached(marker.marked()); }))
        << "the program did not reach the moment " << GetParam().name;
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);

    EXPECT_TRUE(pollUntil(2s, 20ms, [&] { return marker.marked().empty(); }))
        << marker.marked().size() << " processes still running 2 s after the program died";
    // Removing a browser profile takes longer on a busy machine than ending
    // processes; the bound here is not the 2 s of the processes.
    EXPECT_TRUE(pollUntil(10s, 20ms, [&] { return entriesOf(temporary.path()).empty(); }))
        << "left in the temporary folder: "
        << ::testing::PrintToString(entriesOf(temporary.path()));
}

bool driverAmong(const std::vector<int>& marked) {
    return std::any_of(marked.begin(), marked.end(),
                       [](int pid) { return commandOf(pid) == "chromedriver"; });
}

bool browserAmong(const std::vector<int>& marked) {
    return std::any_of(marked.begin(), marked.end(), [](int pid) {
        const std::string name = commandOf(pid);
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
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
