// Child process trees: started with the given environment, ended as a whole,
// also the parts that left the child's process group.

#include "os/ChildProcess.h"
#include "os/ChromeVersionQuery.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

using corvath::os::ChildProcess;
using corvath::os::ProcessStartError;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// Alive means present and not a zombie.
bool alive(long pid) {
    // A process that is gone has no stat file, so the read fails and it counts as not alive.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The second field is the command name in brackets, which may itself hold blanks and brackets,
    // so the search runs from the end. In "42 (a) b) S 1" the last bracket is the one before " S",
    // and the state letter stands two characters after it.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits (bounded) until the file holds `lines` lines, and returns them.
std::vector<std::string> linesOf(const std::filesystem::path& file, size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<std::string> result;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each pass reads the whole file again, so lines from the pass before must go first or
        // they would be counted twice.
        result.clear();
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        if (result.size() >= lines)
            break;
        std::this_thread::sleep_for(10ms);
    }
    // At the deadline this returns whatever was there, perhaps too few lines, so callers check the
    // count before they index.
    return result;
}

// A shell with two children, each writing its own process id once it is in
// place: one stays in the shell's process group, the other first moves to a
// session of its own.
ChildProcess spawnFamily(const std::filesystem::path& pids) {
    // The outer shell reads this text inside double quotes and turns each escaped dollar into a
    // plain one, so the inner shell puts in its own process id. Unescaped, both children would
    // record the outer shell's id. The exec lets sleep take over that same id, so the recorded
    // number stays the one to watch.
    const std::string record = "echo \\$\\$ >> '" + pids.string() + "'; exec sleep 300";
    // The closing wait keeps the outer shell running as the parent of both; without it the shell
    // would exit as soon as it had started them.
    const std::string script = "sh -c \"" + record + "\" & setsid sh -c \"" + record + "\" & wait";
    return ChildProcess::spawn("/bin/sh", {"-c", script});
}

TEST(ChildProcessTest, TerminateTreeEndsTheChildAndEveryDescendant) {
    TempDir folder("corvath-os");
    ChildProcess family = spawnFamily(folder.path() / "pids");
    const auto pids = linesOf(folder.path() / "pids", 2);
    // Both ids must be there before the tree is ended, or a child that had not yet reported would
    // go unchecked.
    ASSERT_EQ(pids.size(), 2u);
    ASSERT_TRUE(family.isRunning());
    ASSERT_TRUE(alive(std::stol(pids[1])));

    family.terminateTree();
    EXPECT_FALSE(family.isRunning());
    EXPECT_FALSE(alive(family.pid()));
    // The two children write in no fixed order, so the loop checks both without telling which one
    // left the process group. One that ended but was not yet reaped also passes, as alive() does
    // not count zombies.
    for (const auto& pid : pids)
        EXPECT_FALSE(alive(std::stol(pid))) << pid;
    // Ending a tree that has already ended must do nothing and raise no error.
    EXPECT_NO_THROW(family.terminateTree());
}

TEST(ChildProcessTest, OwnerGoingEndsTheTree) {
    TempDir folder("corvath-os");
    std::vector<std::string> pids;
    long shell = 0;
    {
        // Both owners live in this block only, while the ids are kept outside it for the checks
        // that follow. The new owner is destroyed first and ends the tree, then the emptied one
        // goes.
        ChildProcess family = spawnFamily(folder.path() / "pids");
        pids = linesOf(folder.path() / "pids", 2);
        ASSERT_EQ(pids.size(), 2u);
        // Moving hands the tree over; it must not end it.
        ChildProcess moved = std::move(family);
        shell = moved.pid();
        EXPECT_TRUE(moved.isRunning());
    }
    EXPECT_FALSE(alive(shell));
    for (const auto& pid : pids)
        EXPECT_FALSE(alive(std::stol(pid))) << pid;
}

TEST(ChildProcessTest, TerminatorWorksFromAnotherThreadAndOutlivesTheOwner) {
    std::function<void()> terminator;
    {
        ChildProcess sleeper = ChildProcess::spawn("/bin/sleep", {"300"});
        terminator = sleeper.treeTerminator();
        // The thread gets a copy of the function, so the original can still be called after the
        // owner is gone.
        std::thread other(terminator);
        other.join();
        EXPECT_FALSE(sleeper.isRunning());
    }
    EXPECT_NO_THROW(terminator()); // owner gone: nothing left to do
}

TEST(ChildProcessTest, EnvironmentIsAddedAndReplaced) {
    TempDir folder("corvath-os");
    const auto out = folder.path() / "env";
    ScopedEnvironment environment;
    environment.set("CORVATH_REPLACED", "old");
    ChildProcess::Options options;
    options.environment = {{"CORVATH_ADDED", "a b"}, {"CORVATH_REPLACED", "new"}};
    // The last part prints "path" only when PATH is set and not empty, which shows that the given
    // variables are added to the inherited environment and do not take its place.
    ChildProcess shell = ChildProcess::spawn(
        "/bin/sh",
        {"-c", "echo \"$CORVATH_ADDED|$CORVATH_REPLACED|${PATH:+path}\" > '" + out.string() + "'"},
        options);
    const auto lines = linesOf(out, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "a b|new|path");
}

TEST(ChildProcessTest, WhatCannotStartIsAStartError) {
    TempDir folder("corvath-os");
    // Joining an empty name adds a trailing separator, so this path names the folder itself.
    const auto folderPath = folder.path() / "";
    EXPECT_THROW(ChildProcess::spawn(folder.path() / "missing", {}), ProcessStartError);
    EXPECT_THROW(ChildProcess::spawn(folderPath, {}), ProcessStartError);
    const auto notExecutable = folder.path() / "plain.txt";
    // A file written through a stream gets no execute permission, so it exists but cannot be run.
    std::ofstream(notExecutable) << "text";
    EXPECT_THROW(ChildProcess::spawn(notExecutable, {}), ProcessStartError);
}

TEST(ChildProcessTest, ExitedChildIsNotRunning) {
    ChildProcess quick = ChildProcess::spawn("/bin/true", {});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The child ends in its own time, so the test polls, with a limit in case the end is never
    // noticed.
    while (quick.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(quick.isRunning());
}

TEST(ChromeVersionQueryTest, RunsTheConfiguredBrowserWithVersionFlag) {
    TempDir folder("corvath-os");
    const auto fake = folder.path() / "fake-chrome";
    // The script echoes its arguments, so the output shows exactly which flags were passed. Its
    // line on standard error must not turn up in the result.
    writeProgram(fake, "#!/bin/sh\necho \"Fake Browser 1.2.3 args:$*\"\necho noise >&2\n");
    // The environment must not decide: the configured path is passed in.
    ::setenv("CHROME_BINARY", (folder.path() / "missing").c_str(), 1);
    const std::string output = corvath::os::chromeVersionQueryOutput(fake);
    ::unsetenv("CHROME_BINARY");
    // A browser that cannot be started gives an empty text, not an exception.
    const std::string missing = corvath::os::chromeVersionQueryOutput(folder.path() / "missing");

    EXPECT_EQ(output, "Fake Browser 1.2.3 args:--version\n");
    EXPECT_EQ(missing, "");
}

} // namespace
