// The environment as the program reads and sets it: unset and empty kept
// apart, UTF-8 text intact (also for a child process and the profile folder),
// and what the caller already has never overridden.

#include "os/Environment.h"
#include "os/ChildProcess.h"
#include "os/UserProfile.h"
#include "os/Utf8Path.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using corvath::os::environmentVariable;
using corvath::os::setEnvironmentVariableIfUnset;
using corvath::testing::ScopedVariable;
using namespace std::chrono_literals;

namespace {

const std::string zoe = "Zo\xC3\xAB"; // "Zoë" in UTF-8

TEST(EnvironmentTest, ReadsUnsetEmptyAndUtf8ValuesAsTheyAre) {
    struct Case {
        const char* what;
        // No value stands for unset and an empty string for set but empty; the comparison below
        // fails if the two are mixed up.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"unset", std::nullopt},
        {"empty", std::string()},
        {"plain", std::string("value with = and spaces")},
        {"UTF-8 outside the ANSI code page", zoe + " \xE2\x82\xB9 \xE0\xA4\x95"}, // ₹ क
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable is made anew in each pass, so no case sees the value of the one before.
        ScopedVariable variable("CORVATH_TEST_READ", c.value);
        EXPECT_EQ(environmentVariable("CORVATH_TEST_READ"), c.value);
    }
}

TEST(EnvironmentTest, SetIfUnsetKeepsWhatIsThereAndSetsEmptyAndUtf8Values) {
    struct Case {
        const char* what;
        std::optional<std::string> before;
        std::string given;
        std::optional<std::string> after;
    };
    // The given value may only win in the first two rows. In the last one the variable is set to
    // an empty text, which counts as set, so "file" must not replace it.
    const Case cases[] = {
        {"unset gets the value", std::nullopt, zoe, zoe},
        {"unset gets an empty value", std::nullopt, "", std::string()},
        {"a set value stays", std::string("mine"), "file", std::string("mine")},
        {"an empty value stays", std::string(), "file", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable variable("CORVATH_TEST_SET", c.before);
        setEnvironmentVariableIfUnset("CORVATH_TEST_SET", c.given);
        EXPECT_EQ(environmentVariable("CORVATH_TEST_SET"), c.after);
        // What other code of the process (and the system) reads.
        EXPECT_EQ(ScopedVariable::get("CORVATH_TEST_SET"), c.after);
    }
}

// A child sees what this process set, letter for letter, and an empty value
// as set; added and replaced variables reach it the same way.
TEST(EnvironmentTest, ChildProcessesGetTheValuesAsSet) {
    corvath::testing::TempDir folder("corvath-env");
    const auto out = folder.path() / "env";
    // These two start out unset on purpose: a value from the caller's environment would make the
    // set-if-unset calls below do nothing.
    ScopedVariable inherited("CORVATH_TEST_INHERITED", std::nullopt);
    ScopedVariable empty("CORVATH_TEST_EMPTY", std::nullopt);
    ScopedVariable replaced("CORVATH_TEST_REPLACED", std::string("old"));
    setEnvironmentVariableIfUnset("CORVATH_TEST_INHERITED", zoe);
    setEnvironmentVariableIfUnset("CORVATH_TEST_EMPTY", "");

    corvath::os::ChildProcess::Options options;
    // The replaced variable is "old" in this process and "new" only in the options, so the child's
    // output tells which of the two reached it.
    options.environment = {{"CORVATH_TEST_ADDED", "a b " + zoe}, {"CORVATH_TEST_REPLACED", "new"}};
    // The probe gets the output file and then the names to report, and writes one line for each
    // name in the order given.
    auto probe = corvath::os::ChildProcess::spawn(
        CORVATH_PROCESS_PROBE,
        {"env", corvath::os::utf8Path(out), "CORVATH_TEST_INHERITED", "CORVATH_TEST_EMPTY",
         "CORVATH_TEST_ADDED", "CORVATH_TEST_REPLACED", "CORVATH_TEST_NEVER_SET"},
        options);
    // The file is complete only once the probe has ended, so the test stops here if it has not.
    ASSERT_TRUE(probe.waitForExit(30s)) << "the probe did not end within 30 s";
    // A set variable is reported as name, equals sign and value, an unset one as the bare name. So
    // "CORVATH_TEST_EMPTY=" means set but empty, while "CORVATH_TEST_NEVER_SET" without the sign
    // means not set at all.
    EXPECT_EQ(corvath::testing::fileText(out), "CORVATH_TEST_INHERITED=" + zoe +
                                                   "\nCORVATH_TEST_EMPTY=\n"
                                                   "CORVATH_TEST_ADDED=a b " +
                                                   zoe +
                                                   "\nCORVATH_TEST_REPLACED=new\n"
                                                   "CORVATH_TEST_NEVER_SET\n");
}

TEST(UserProfileTest, ProfileFolderKeepsLettersOutsideTheAnsiCodePage) {
#ifdef _WIN32
    const std::string folder = "C:\\Users\\" + zoe + " \xE0\xA4\x95";
#else
    const std::string folder = "/home/" + zoe + " \xE0\xA4\x95";
#endif
    // The folder need not exist, as only the text of the path is compared. USERPROFILE decides the
    // result on Linux as well, so the same check serves both systems.
    ScopedVariable profile("USERPROFILE", folder);
    // The expected path is built from UTF-8 explicitly; building it straight from the string would
    // use the ANSI code page on Windows and spoil the letters.
    EXPECT_EQ(corvath::os::userProfileFolder(), corvath::os::pathFromUtf8(folder));
}

} // namespace
