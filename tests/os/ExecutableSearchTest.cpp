// Finding a program by name: only in the folders PATH lists, in their order;
// never in the working folder, however PATH is written.

#include "os/ExecutableSearch.h"
#include "os/Utf8Path.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using corvath::os::findOnPath;
using corvath::testing::ScopedVariable;
using corvath::testing::TempDir;

namespace {

#ifdef _WIN32
constexpr char separator = ';';
const std::string fileName = "corvath-tool.exe";
#else
constexpr char separator = ':';
const std::string fileName = "corvath-tool";
#endif

// A program file named as the system would run it (on Windows with .exe).
std::filesystem::path placeTool(const std::filesystem::path& folder) {
    const auto file = folder / fileName;
    corvath::testing::writeProgram(file, "#!/bin/sh\n");
    // The full path is handed back because the tests compare it with what the search returns.
    return file;
}

// Runs the search with the working folder set to `here`.
std::optional<std::filesystem::path> searchFrom(const std::filesystem::path& here,
                                                const std::string& name) {
    // The working folder belongs to the whole process, so it is put back before returning, and no
    // other thread should rely on relative paths meanwhile.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(here);
    auto found = findOnPath(name);
    std::filesystem::current_path(before);
    return found;
}

// GoogleTest builds a new fixture for each test, so all three folders start without a tool and
// each test places its own.
class ExecutableSearchTest : public ::testing::Test {
  protected:
    std::string pathOf(std::initializer_list<std::string> folders) {
        std::string text;
        for (const auto& folder : folders)
            text += (text.empty() ? "" : std::string(1, separator)) + folder;
        return text;
    }
    std::string text(const TempDir& folder) { return corvath::os::utf8Path(folder.path()); }

    TempDir first{"corvath-search-a"};
    TempDir second{"corvath-search-b"};
    TempDir working{"corvath-search-cwd"};
};

TEST_F(ExecutableSearchTest, FindsTheToolInTheFirstPathFolderThatHasIt) {
    // Only the second folder has the tool at first, so the search has to go on past the first
    // folder without giving up.
    const auto inSecond = placeTool(second.path());
    {
        ScopedVariable path("PATH", pathOf({text(first), text(second)}));
        EXPECT_EQ(searchFrom(working.path(), "corvath-tool"), inSecond);
    }
    // Now both folders have the tool, and the order in PATH decides: the same search must switch
    // from the second folder to the first.
    const auto inFirst = placeTool(first.path());
    ScopedVariable path("PATH", pathOf({text(first), text(second)}));
    EXPECT_EQ(searchFrom(working.path(), "corvath-tool"), inFirst);
}

TEST_F(ExecutableSearchTest, NeverLooksInTheWorkingFolder) {
    // The tool really is in the working folder, so a search that looked there would find it. The
    // other folders stay empty, which leaves no value as the only right answer.
    placeTool(working.path());
    struct Case {
        const char* what;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"PATH unset", std::nullopt},
        {"PATH without the working folder", pathOf({text(first)})},
        {"an empty entry", pathOf({"", text(first)})},
#ifdef _WIN32
        // The Linux search takes relative entries as they stand.
        {"a relative entry", pathOf({".", text(first)})},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable path("PATH", c.path);
        EXPECT_EQ(searchFrom(working.path(), "corvath-tool"), std::nullopt);
    }
}

TEST_F(ExecutableSearchTest, NamesWithAFolderPartAreNotSearched) {
    placeTool(first.path());
    ScopedVariable path("PATH", text(first));
    // The tool lies in the one folder PATH lists, so joining that folder with "./corvath-tool"
    // would reach an existing file. Getting no value shows that the name itself is turned down,
    // not that the file is missing.
    for (const std::string name : {"", "./corvath-tool", "sub/corvath-tool"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(searchFrom(working.path(), name), std::nullopt);
    }
}

} // namespace
