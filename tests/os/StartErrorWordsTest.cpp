// A program that cannot start is said in the system's words (strerror,
// FormatMessageW), with a folder named as one: the bare numbers told a user
// nothing.

#include "os/ChildProcess.h"
#include "os/ProgramOutput.h"
#include "os/SystemErrorText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace corvath::os;
using namespace std::chrono_literals;

namespace {

#ifdef _WIN32
// Windows has two codes for "not found", one for the file and one for a folder on its path.
// Elsewhere both constants are ENOENT, so the loops over them simply check the same code twice.
constexpr unsigned long fileNotFound = ERROR_FILE_NOT_FOUND;
constexpr unsigned long pathNotFound = ERROR_PATH_NOT_FOUND;
constexpr const char* numberWord = "(Windows error ";
#else
constexpr unsigned long fileNotFound = ENOENT;
constexpr unsigned long pathNotFound = ENOENT;
constexpr const char* numberWord = "(error ";
#endif

// The words must come without a closing full stop or line break, because the number is put right
// behind them: on Linux, "No such file or directory (error 2)".
TEST(StartErrorWords, TheSystemHasWordsForTheErrorsAUserMeetsFirst) {
    for (const unsigned long code : {fileNotFound, pathNotFound}) {
        const std::string words = systemErrorText(code);
        EXPECT_FALSE(words.empty());
        // "error 2" in place of words would pass the check for an empty text, so the bare number
        // is ruled out by itself.
        EXPECT_NE(words, "error " + std::to_string(code)) << "no words for " << code;
        EXPECT_NE(words.back(), '\n');
        EXPECT_NE(words.back(), '.');
        EXPECT_EQ(systemErrorWithNumber(code),
                  words + " " + numberWord + std::to_string(code) + ")");
    }
#ifndef _WIN32
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
#endif
}

// Two ways of starting times three paths give six combinations, and each must throw
// ProcessStartError with both the path and the reason in its text.
TEST(StartErrorWords, EachWayOfStartingSaysWhyInWords) {
    corvath::testing::TempDir folder("corvath-words");
    struct Case {
        const char* what;
        std::filesystem::path path;
        // Any one of them: Windows versions differ on which of the two
        // "not found" errors a missing folder is.
        std::vector<std::string> expected;
    };
    // The temporary folder is new, so neither program name exists in it on any platform. The
    // folder case has wording of its own, because the system's answer to running a folder,
    // "Permission denied" on Linux, would not tell the user what is wrong.
    const std::vector<Case> cases = {
        {"a folder", folder.path(), {"it is a folder, not a program file"}},
        {"a missing file",
         folder.path() / "chromedriver.exe",
         {systemErrorWithNumber(fileNotFound)}},
        {"a file in a missing folder",
         folder.path() / "gone" / "chromedriver.exe",
         {systemErrorWithNumber(pathNotFound), systemErrorWithNumber(fileNotFound)}},
    };
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>>
        starts = {
            {"ChildProcess::spawn", [](const auto& path) { ChildProcess::spawn(path, {}); }},
            {"programOutput", [](const auto& path) { programOutput(path, {"--version"}, 5s); }},
        };
    for (const auto& [how, start] : starts) {
        for (const auto& current : cases) {
            SCOPED_TRACE(std::string(how) + ", " + current.what);
            try {
                start(current.path);
                // Reached only when `start` returned without throwing. An exception of another
                // type is not caught and fails the test.
                ADD_FAILURE() << "it started";
            } catch (const ProcessStartError& failure) {
                const std::string text = failure.what();
                EXPECT_NE(text.find(current.path.string()), std::string::npos) << text;
                // One match is enough. On Linux both alternatives of the missing folder are the
                // same text.
                EXPECT_TRUE(std::any_of(current.expected.begin(), current.expected.end(),
                                        [&text](const std::string& words) {
                                            return text.find(words) != std::string::npos;
                                        }))
                    << text;
            }
        }
    }
}

} // namespace
