// A process tree must not outlive the program that started it, however the
// program ends: here the program is a forked copy of the test, killed with
// SIGKILL at different moments of the tree's life.

#include "os/ChildProcess.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using corvath::os::ChildProcess;
using corvath::testing::liveProcessesWithEnvironment;
using corvath::testing::pollUntil;
using corvath::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// The program: starts a family with a scratch folder, then waits to be killed.
[[noreturn]] void runProgram(const std::string& mark, const std::filesystem::path& scratchRecord,
                             const std::filesystem::path& ready) {
    ::setenv(mark.substr(0, mark.find('=')).c_str(), mark.substr(mark.find('=') + 1).c_str(), 1);
    const auto scratch = corvath::os::makeScratchFolder("corvath-death-scratch");
    std::ofstream(scratchRecord) << scratch.string();
    std::filesystem::create_directories(scratch / "profile" / "Default");
    std::ofstream(scratch / "profile" / "Default" / "Cookies") << "session";
    ChildProcess::Options options;
    options.scratchFolder = scratch;
    // One child in the group, one that moves to a session of its own,
    // as Chrome's crash handler does.
    const std::string script =
        "sleep 300 & setsid sleep 300 & touch '" + ready.string() + "'; wait";
    ChildProcess family = ChildProcess::spawn("/bin/sh", {"-c", script}, options);
    for (;;)
        ::pause();
}

enum class Moment { RightAfterTheStart, FamilyInPlace };

struct Case {
    const char* name;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ProgramDeathTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramDeathTest, NothingOfTheTreeOutlivesAKilledProgram) {
    TempDir work("corvath-death");
    const auto ready = work.path() / "ready";
    const auto scratchRecord = work.path() / "scratch";
    std::random_device random;
    const std::string mark = "CORVATH_DEATH_TEST=" + std::to_string(random());

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The copy must never return into the test runner.
        try {
            runProgram(mark, scratchRecord, ready);
        } catch (...) {
        }
        ::_exit(1);
    }
    // However the test ends, the copy does not outlive it.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{program};

    if (GetParam().moment == Moment::FamilyInPlace) {
        ASSERT_TRUE(pollUntil(10s, 10ms, [&] { return std::filesystem::exists(ready); }))
            << "the family of the killed program did not start";
        ASSERT_TRUE(
            pollUntil(10s, 10ms, [&] { return liveProcessesWithEnvironment(mark).size() >= 3; }))
            << "shell and both sleepers: " << liveProcessesWithEnvironment(mark).size();
    } else {
        ASSERT_TRUE(pollUntil(10s, 10ms, [&] { return std::filesystem::exists(scratchRecord); }))
            << "the program did not reach its spawn";
    }
    ::kill(program, SIGKILL);

    EXPECT_TRUE(pollUntil(2s, 10ms, [&] { return liveProcessesWithEnvironment(mark).empty(); }))
        << "still running 2 s after the program died: "
        << liveProcessesWithEnvironment(mark).size();
    std::string scratch;
    std::getline(std::ifstream(scratchRecord), scratch);
    ASSERT_FALSE(scratch.empty());
    EXPECT_TRUE(pollUntil(2s, 10ms, [&] { return !std::filesystem::exists(scratch); }))
        << scratch << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramDeathTest,
                         ::testing::Values(Case{"RightAfterTheStart", Moment::RightAfterTheStart},
                                           Case{"FamilyInPlace", Moment::FamilyInPlace}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(ScratchFolderTest, GoesWithTheTreeWhenTheOwnerEndsIt) {
    const auto scratch = corvath::os::makeScratchFolder("corvath-scratch-test");
    std::filesystem::create_directories(scratch / "a" / "b");
    std::ofstream(scratch / "a" / "b" / "file") << "x";
    {
        ChildProcess::Options options;
        options.scratchFolder = scratch;
        ChildProcess sleeper = ChildProcess::spawn("/bin/sleep", {"300"}, options);
        EXPECT_TRUE(std::filesystem::exists(scratch)) << "removed while the tree runs";
        sleeper.terminateTree();
        EXPECT_FALSE(std::filesystem::exists(scratch)) << "terminateTree returned before removal";
    }
}

} // namespace
