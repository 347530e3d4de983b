// Child process trees through a probe program that runs on Linux and
// Windows alike: the whole tree ends with its owner or on request (on
// Windows through the Job Object), and arguments arrive exactly as given.

#include "os/ChildProcess.h"
#include "os/Utf8Path.h"
#include "tests/support/ProcessAlive.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using corvath::os::ChildProcess;
using corvath::testing::processAlive;
using corvath::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// The process id the probe wrote to `file`, waiting up to 30 s for it. The
// file may show up a moment before it can be read (wine), so a text that is
// not yet a number is read again.
long recordedPid(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const std::string text = corvath::testing::fileText(file);
        if (!text.empty() && text.find_first_not_of("0123456789\n") == std::string::npos)
            return std::stol(text);
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no process id in " + file.string() + " after 30 s");
        std::this_thread::sleep_for(20ms);
    }
}

struct Family {
    ChildProcess owner;
    long child;
    long grandchild;
};

// The probe and a copy of itself that it started.
Family startFamily(const TempDir& folder) {
    const auto record = folder.path() / "pid";
    ChildProcess owner =
        ChildProcess::spawn(CORVATH_PROCESS_PROBE, {"family", corvath::os::utf8Path(record)});
    const long child = recordedPid(folder.path() / "pid.1");
    const long grandchild = recordedPid(folder.path() / "pid.2");
    return {std::move(owner), child, grandchild};
}

TEST(ProcessTreeTest, TerminateTreeEndsTheChildAndWhatItStarted) {
    TempDir folder("corvath-tree");
    Family family = startFamily(folder);
    ASSERT_TRUE(processAlive(family.child));
    ASSERT_TRUE(processAlive(family.grandchild));

    family.owner.terminateTree();
    EXPECT_FALSE(family.owner.isRunning());
    EXPECT_FALSE(processAlive(family.child));
    EXPECT_FALSE(processAlive(family.grandchild));
    EXPECT_NO_THROW(family.owner.terminateTree());
}

TEST(ProcessTreeTest, TheOwnerGoingEndsTheTree) {
    TempDir folder("corvath-tree");
    long child = 0;
    long grandchild = 0;
    {
        Family family = startFamily(folder);
        child = family.child;
        grandchild = family.grandchild;
        ChildProcess moved = std::move(family.owner);
        EXPECT_TRUE(moved.isRunning()) << "moving the owner must not end the tree";
    }
    EXPECT_FALSE(processAlive(child));
    EXPECT_FALSE(processAlive(grandchild));
}

TEST(ProcessTreeTest, ArgumentsArriveExactlyAsGiven) {
    TempDir folder("corvath-tree");
    const auto out = folder.path() / "args";
    const std::vector<std::string> arguments = {
        "plain",
        "with space",
        "",
        "quote\"inside",
        "trailing backslash\\",
        "backslashes\\\\\" then quote",
        "C:\\Program Files (x86)\\x",
        "%PATH% $HOME",
        "Zo\xC3\xAB \xE2\x82\xB9",
        "--user-data-dir=a b",
    };
    std::vector<std::string> given = {"args", corvath::os::utf8Path(out)};
    given.insert(given.end(), arguments.begin(), arguments.end());
    ChildProcess probe = ChildProcess::spawn(CORVATH_PROCESS_PROBE, given);
    ASSERT_TRUE(probe.waitForExit(30s)) << "the probe did not end within 30 s";
    std::string expected;
    for (const auto& argument : arguments)
        expected += argument + "\n";
    EXPECT_EQ(corvath::testing::fileText(out), expected);
}

TEST(ProcessTreeTest, WhatCannotStartIsAStartError) {
    TempDir folder("corvath-tree");
    const auto notAProgram = folder.path() / "plain.exe";
    corvath::testing::writeFile(notAProgram, "text");
    for (const auto& path : {folder.path() / "missing.exe", folder.path(), notAProgram}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(ChildProcess::spawn(path, {}), corvath::os::ProcessStartError);
    }
}

} // namespace
