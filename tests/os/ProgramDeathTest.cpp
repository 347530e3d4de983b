// A process tree must not outlive the program that started it, however the
// program ends: here the program is a forked copy of the test, killed with
// SIGKILL at different moments of the tree's life, and with members that
// hide their mark as Chrome's helpers do. Nor may the files it announced for
// removal on its death.

#include "os/ChildProcess.h"
#include "os/RemoveOnDeath.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/ProcessAlive.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using corvath::os::ChildProcess;
using corvath::os::RemoveOnDeath;
using corvath::testing::liveProcessesWithEnvironment;
using corvath::testing::namesIn;
using corvath::testing::pollUntil;
using corvath::testing::processAlive;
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

// A copy of the test in the part of the program. However the test ends, the
// copy does not outlive it.
class ForkedProgram {
  public:
    explicit ForkedProgram(const std::function<void()>& run) : pid_(::fork()) {
        if (pid_ == 0) {
            // The copy must never return into the test runner.
            try {
                run();
            } catch (...) {
            }
            ::_exit(1);
        }
        if (pid_ < 0)
            throw std::runtime_error("cannot fork the program");
    }
    ForkedProgram(const ForkedProgram&) = delete;
    ForkedProgram& operator=(const ForkedProgram&) = delete;
    ~ForkedProgram() { kill(); }

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_;
};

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

    ForkedProgram program([&] { runProgram(mark, scratchRecord, ready); });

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
    program.kill();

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

// Chrome's helpers write their process title over their environment, so the
// mark is not to be seen in them, and they keep writing into the profile in
// the scratch folder. A member the watchdog missed would outlive the program,
// and could write the folder anew right after its removal.
TEST(ProgramDeathTest, MembersThatHideTheirMarkEndBeforeTheScratchFolderGoes) {
    TempDir work("corvath-death-hidden");
    const auto pidFile = work.path() / "hidden";
    const auto scratchRecord = work.path() / "scratch";
    std::random_device random;
    const std::string mark = "CORVATH_DEATH_TEST=" + std::to_string(random());

    ForkedProgram program([&] {
        ::setenv(mark.substr(0, mark.find('=')).c_str(), mark.substr(mark.find('=') + 1).c_str(),
                 1);
        const auto scratch = corvath::os::makeScratchFolder("corvath-death-scratch");
        std::ofstream(scratchRecord) << scratch.string();
        ChildProcess::Options options;
        options.scratchFolder = scratch;
        ChildProcess family = ChildProcess::spawn(
            CORVATH_PROCESS_PROBE, {"hidden-family", pidFile.string(), scratch.string()}, options);
        for (;;)
            ::pause();
    });
    const auto hiddenIds = [&] {
        std::vector<long> ids;
        for (const char* suffix : {".1", ".2"}) {
            std::ifstream in(pidFile.string() + suffix);
            long id = 0;
            if (in >> id)
                ids.push_back(id);
        }
        return ids;
    };
    ASSERT_TRUE(pollUntil(10s, 10ms, [&] { return hiddenIds().size() == 2; }))
        << "the hiding family did not start";
    std::string scratch;
    std::getline(std::ifstream(scratchRecord), scratch);
    ASSERT_FALSE(scratch.empty());
    // What the watchdog missed must not outlive a failed test either.
    struct Leftovers {
        std::vector<long> ids;
        std::filesystem::path folder;
        ~Leftovers() {
            for (const long id : ids)
                ::kill(static_cast<pid_t>(id), SIGKILL);
            std::this_thread::sleep_for(100ms);
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } leftovers{hiddenIds(), scratch};
    ASSERT_TRUE(pollUntil(10s, 10ms, [&] { return !namesIn(scratch + "/profile").empty(); }))
        << "the hiding family writes nothing";
    ASSERT_TRUE(liveProcessesWithEnvironment(mark).empty()) << "the probe shows its mark";

    program.kill();

    for (const long id : leftovers.ids)
        EXPECT_TRUE(pollUntil(2s, 10ms, [&] { return !processAlive(id); }))
            << "process " << id << " still runs 2 s after the program died";
    EXPECT_TRUE(pollUntil(10s, 10ms, [&] { return !std::filesystem::exists(scratch); }))
        << scratch << " is still there";
    // Gone for good, not written anew by a member that was still running.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(std::filesystem::exists(scratch)) << scratch << " came back";
}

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

namespace {

void touch(const std::filesystem::path& file) {
    std::ofstream(file) << "part";
}

TEST(RemoveOnDeathTest, AnnouncedFilesGoWithAKilledProgramAndNoOthers) {
    TempDir work("corvath-remove-on-death");
    const auto& folder = work.path();
    ForkedProgram program([&] {
        RemoveOnDeath guard;
        if (!guard.active())
            ::_exit(3);
        for (const char* name : {"a.part", "with blank.part", "relative.part", "withdrawn.part",
                                 "renamed.part", "never.part"})
            touch(folder / name);
        guard.announce(folder / "a.part");
        guard.announce(folder / "with blank.part");
        // Made absolute when announced: the helper's folder is not ours.
        std::filesystem::current_path(folder);
        guard.announce("relative.part");
        std::filesystem::current_path("/");
        guard.announce(folder / "withdrawn.part");
        guard.withdraw(folder / "withdrawn.part");
        // A finished file: renamed into place, then withdrawn.
        guard.announce(folder / "renamed.part");
        std::filesystem::rename(folder / "renamed.part", folder / "renamed.pdf");
        guard.withdraw(folder / "renamed.part");
        touch(folder / "ready");
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(pollUntil(10s, 10ms, [&] { return std::filesystem::exists(folder / "ready"); }))
        << "the program did not get ready";

    program.kill();

    const std::vector<std::string> kept{"never.part", "ready", "renamed.pdf", "withdrawn.part"};
    EXPECT_TRUE(pollUntil(5s, 10ms, [&] { return namesIn(folder) == kept; }))
        << ::testing::PrintToString(namesIn(folder));
}

TEST(RemoveOnDeathTest, EndingTheOwnerRemovesWhatIsStillAnnounced) {
    TempDir work("corvath-remove-on-death");
    const auto& folder = work.path();
    touch(folder / "left.part");
    touch(folder / "done.part");
    {
        RemoveOnDeath guard;
        EXPECT_TRUE(guard.active());
        guard.announce(folder / "left.part");
        guard.announce(folder / "done.part");
        guard.withdraw(folder / "done.part");
        EXPECT_TRUE(std::filesystem::exists(folder / "left.part")) << "removed while announced";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"done.part"});
}

} // namespace
