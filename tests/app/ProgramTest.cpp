#include "OurProcesses.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using corvath::testing::ProcessMarker;
using corvath::testing::TempFolder;

namespace {

// Starts the built program with the given profile folder, its standard
// output going to a file.
pid_t startProgram(const TempFolder& profile, const std::filesystem::path& output) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("USERPROFILE", profile.path().c_str(), 1);
        ::setenv("HOME", profile.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("CHROME_DRIVER_PATH");
        ::unsetenv("DEBUG_HEADLESS");
        ::unsetenv("CHROME_EXTRA_ARGS");
        ::unsetenv("PORTAL_SERVICES_HOST");
        ::freopen(output.c_str(), "w", stdout);
        ::execl(CORVATH_EXECUTABLE, CORVATH_EXECUTABLE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::optional<int> waitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Program, TerminateSignalQuitsTheBrowserAndEnds) {
    TempFolder profile;
    profile.write("Torvane/Login2.txt", "gstr3b,user,pass,2023-24,\r\n");
    // The settings file names ChromeDriver and the arguments a root account on
    // a closed network needs; nothing listens on the portal host given.
    profile.write("Torvane/config.env",
                  std::string("CHROME_DRIVER_PATH=") + CHROMEDRIVER_EXECUTABLE + "\n" +
                      "CHROME_EXTRA_ARGS=--no-sandbox --disable-background-networking "
                      "--disable-component-update --no-first-run --disable-gpu "
                      "--disable-dev-shm-usage\n"
                      "PORTAL_SERVICES_HOST=127.0.0.1:9\n");
    ProcessMarker marker;
    const auto output = profile.path() / "stdout.txt";
    const pid_t program = startProgram(profile, output);

    // ChromeDriver and Chrome up (the program asks Chrome for its version
    // first, so a Chrome process alone does not tell).
    const auto browserRunning = [&marker] {
        const auto marked = marker.marked();
        const bool driver = std::any_of(marked.begin(), marked.end(), [](int pid) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            return name == "chromedriver";
        });
        return driver && marked.size() >= 3;
    };
    for (int i = 0; i < 300 && !browserRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(browserRunning()) << "program, ChromeDriver and Chrome";

    ::kill(program, SIGTERM);
    EXPECT_EQ(waitForExit(program, std::chrono::seconds(30)), 0);
    for (int i = 0; i < 100 && !marker.marked().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(marker.marked(), std::vector<int>{});

    const std::string log = readFile(output);
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(
            R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}\] \[DEBUG\] - Corvath Version=27\.10\.24\n)")))
        << log;
    EXPECT_TRUE(std::filesystem::is_directory(profile.path() / "Torvane" / "GSTR3B_PDF"));
}

} // namespace
