/*
 * Checks how settings travel from text to typed values: lines of a settings file become key and
 * value pairs, loading a file puts them into the process environment, and
 * Settings::fromEnvironment turns that environment into paths, numbers and flags. The environment
 * is the state these steps share, so a test sets or unsets its variables through a
 * ScopedEnvironment before it loads or reads anything. The README's table of settings is held
 * against the key list in the code, and the folders derived from the user's profile are checked
 * the same way.
 */
#include "app/Settings.h"
#include "TempFolder.h"
#include "app/FileLocations.h"
#include "app/InputError.h"
#include "app/SettingsFile.h"
#include "app/SettingsKeys.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace corvath;
using corvath::testing::ScopedEnvironment;
using corvath::testing::TempFolder;

namespace {

// What is dropped without an error: comments, blank lines, lines with no equals sign and lines
// with no key before it. A carriage return and blanks around a value go too, as does a leading
// "export". An empty value is kept as an entry, and of two lines with the same key the later wins,
// so DUP is 2.
TEST(SettingsText, ReadsKeyValueLinesAndSkipsTheRest) {
    const auto settings = parseSettingsText("# comment\n"
                                            "\n"
                                            "CHROME_DRIVER_PATH = /opt/driver \r\n"
                                            "export DEBUG_HEADLESS=false\n"
                                            "QUOTED=\"a b\"\n"
                                            "SINGLE='x=y'\n"
                                            "EMPTY=\n"
                                            "no equals sign\n"
                                            "=novalue\n"
                                            "DUP=1\nDUP=2\n");
    const std::map<std::string, std::string> expected = {{"CHROME_DRIVER_PATH", "/opt/driver"},
                                                         {"DEBUG_HEADLESS", "false"},
                                                         {"QUOTED", "a b"},
                                                         {"SINGLE", "x=y"},
                                                         {"EMPTY", ""},
                                                         {"DUP", "2"}};
    EXPECT_EQ(settings, expected);
}

// A # starts a comment only after a space or tab, so a#b and #x are values. Quotes are taken off
// only when they close and nothing but a comment follows: "a" b keeps its quotes, and an unclosed
// quote is read as plain text, cut before the #.
TEST(SettingsText, AnUnquotedValueEndsBeforeACommentAQuotedOneIsTakenWhole) {
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"K=/opt/driver # the driver\n", "/opt/driver"},
        {"K=/opt/driver\t# tab before it\n", "/opt/driver"},
        {"K=a#b\n", "a#b"},
        {"K=#x\n", "#x"},
        {"K= # only a comment\n", ""},
        {"K=\"a # b\" # comment\n", "a # b"},
        {"K='a # b'\n", "a # b"},
        {"K=\"a\" b\n", "\"a\" b"},
        {"K=\"unclosed # c\n", "\"unclosed"},
    };
    for (const auto& c : cases) {
        const auto settings = parseSettingsText(c.line);
        // Stops here when the key is absent, because at() below would throw instead of naming the
        // line.
        ASSERT_EQ(settings.count("K"), 1u) << c.line;
        EXPECT_EQ(settings.at("K"), c.value) << c.line;
    }
}

// A mark left in place would become part of the first key, the variable would stay unset under its
// proper name, and getenv would give null.
TEST(SettingsFile, AByteOrderMarkOrUtf16DoesNotReachTheFirstKey) {
    ScopedEnvironment environment;
    environment.set("CORVATH_TEST_FIRST", std::nullopt);
    TempFolder folder;
    const std::string utf16 =
        std::string("\xFF\xFE") +
        std::string("C\0O\0R\0V\0A\0T\0H\0_\0T\0E\0S\0T\0_\0F\0I\0R\0S\0T\0=\0x\0", 40);
    for (const std::string& bytes :
         {std::string("\xEF\xBB\xBF") + "CORVATH_TEST_FIRST=x\n", utf16}) {
        // Unset again for each encoding. A value already in the environment is not replaced by the
        // file, so the x from the first pass would let the second one succeed without reading
        // anything.
        environment.set("CORVATH_TEST_FIRST", std::nullopt);
        loadSettingsFile(folder.write("config.env", bytes));
        EXPECT_STREQ(std::getenv("CORVATH_TEST_FIRST"), "x");
    }
}

TEST(SettingsFile, AFileThatCannotBeReadIsAnErrorNamingIt) {
    TempFolder folder;
#ifndef _WIN32
    // A pipe in the file system is Linux's.
    const auto fifo = folder.path() / "config.env";
    // Mode 0600 lets the owner read and write the pipe, so a refusal comes from what kind of file
    // it is and not from its permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        loadSettingsFile(fifo); // would wait for a writer if it opened the FIFO
        ADD_FAILURE() << "a FIFO was read";
    } catch (const UnreadableInputFile& failure) {
        // The exception is caught by hand, not with EXPECT_THROW, because its text must contain
        // the path of the file.
        EXPECT_NE(std::string(failure.what()).find(fifo.string()), std::string::npos);
    }
#endif
    // The byte E9 is an accented letter in Latin-1. In UTF-8 it opens a sequence of three bytes,
    // and the line feed after it cannot continue one, so the file is refused as a whole.
    const auto latin1 = folder.write("latin1.env", "K=Caf\xE9\n");
    EXPECT_THROW(loadSettingsFile(latin1), UnreadableInputFile);
}

// The file only fills gaps: a variable the process already has keeps its value, and one it lacks
// is added.
TEST(SettingsFile, ProcessEnvironmentWinsOverTheFile) {
    ScopedEnvironment environment;
    environment.set("CHROME_DRIVER_PATH", "/from/process");
    environment.set("CORVATH_TEST_ONLY_IN_FILE", std::nullopt);
    TempFolder folder;
    loadSettingsFile(folder.write("config.env", "CHROME_DRIVER_PATH=/from/file\n"
                                                "CORVATH_TEST_ONLY_IN_FILE=loaded\n"));
    EXPECT_STREQ(std::getenv("CHROME_DRIVER_PATH"), "/from/process");
    EXPECT_STREQ(std::getenv("CORVATH_TEST_ONLY_IN_FILE"), "loaded");
}

// A file that does not exist is no error, unlike one that exists and cannot be read.
TEST(SettingsFile, MissingFileLoadsNothing) {
    TempFolder folder;
    EXPECT_NO_THROW(loadSettingsFile(folder.path() / "config.env"));
}

// Each key with the field of Settings it fills.
const struct {
    const SettingKey& key;
    // Settings with a number behind them give their raw text here, before any conversion. That
    // lets one test value that is not a number pass through every key unchanged.
    std::function<std::string(const Settings&)> field;
} keyFields[] = {
    {settingKeys::chromeDriverPath, [](const Settings& s) { return s.chromeDriverPath.string(); }},
    {settingKeys::debugHeadless, [](const Settings& s) { return s.debugHeadless; }},
    {settingKeys::chromeExtraArgs,
     [](const Settings& s) { return s.chromeExtraArgs.empty() ? "" : s.chromeExtraArgs.front(); }},
    {settingKeys::chromeBinary, [](const Settings& s) { return s.chromeBinary; }},
    {settingKeys::portalServicesHost, [](const Settings& s) { return s.portalServicesHost; }},
    {settingKeys::portalReturnsHost, [](const Settings& s) { return s.portalReturnsHost; }},
    {settingKeys::gstr2bHost, [](const Settings& s) { return s.gstr2bHost; }},
    {settingKeys::portalCaFile, [](const Settings& s) { return s.portalCaFile; }},
    {settingKeys::portalRequestTimeout,
     [](const Settings& s) { return s.portalRequestTimeoutText; }},
    {settingKeys::chromeDriverFetch, [](const Settings& s) { return s.chromeDriverFetch; }},
    {settingKeys::chromeDriverDownloads, [](const Settings& s) { return s.chromeDriverDownloads; }},
    {settingKeys::batchSessions, [](const Settings& s) { return s.batchSessionsText; }},
    {settingKeys::batchStartSpacing, [](const Settings& s) { return s.batchStartSpacingText; }},
    {settingKeys::batchCaptchaWait, [](const Settings& s) { return s.batchCaptchaWaitText; }},
};

// The same text goes to all three variables, and each applies its own limits. With 9, the sessions
// are cut to 8 while both times stay 9. With 0, only the spacing accepts it, and the other two go
// back to 3 and 10. A sign, a word, a leading space or a number too large to hold gives the
// default.
TEST(Settings, BatchNumbersKeepToTheirRangesAndFallBackToTheirDefaults) {
    const struct {
        std::optional<std::string> value;
        int sessions;
        long long spacing;
        long long wait;
    } cases[] = {
        {std::nullopt, 3, 5, 10}, {"1", 1, 1, 1},   {"8", 8, 8, 8},
        {"9", 8, 9, 9},           {"0", 3, 0, 10},  {"-2", 3, 5, 10},
        {"two", 3, 5, 10},        {" 4", 3, 5, 10}, {"99999999999999999999", 3, 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnvironment environment;
        environment.set("BATCH_SESSIONS", c.value);
        environment.set("BATCH_START_SPACING", c.value);
        environment.set("BATCH_CAPTCHA_WAIT", c.value);
        const auto settings = Settings::fromEnvironment("/opt/corvath/bin");
        EXPECT_EQ(settings.batchSessions(), c.sessions);
        EXPECT_EQ(settings.batchStartSpacing().count(), c.spacing);
        EXPECT_EQ(settings.batchCaptchaWait().count(), c.wait);
    }
}

// An empty value counts as unset, so fetching stays on. Only a word that says no turns it off, in
// capitals as well, and the address plays no part as long as there is one.
TEST(Settings, DriverFetchingIsOnUnlessSaidOffOrThereIsNoAddress) {
    const struct {
        const char* fetch;
        const char* address;
        bool allowed;
    } cases[] = {
        {"", "", true},     {"on", "", true},  {"off", "", false},
        {"OFF", "", false}, {"no", "", false}, {"false", "", false},
        {"0", "", false},   {"yes", "", true}, {"", "https://mirror.example/cft/", true},
    };
    for (const auto& current : cases) {
        SCOPED_TRACE(std::string(current.fetch) + " " + current.address);
        ScopedEnvironment environment;
        environment.set("CHROME_DRIVER_FETCH", current.fetch);
        environment.set("CHROME_DRIVER_DOWNLOADS", current.address);
        const auto settings = Settings::fromEnvironment("/opt/corvath/bin");
        EXPECT_EQ(settings.driverFetchAllowed(), current.allowed);
        // The mirror address in the last case ends in a slash, which must be gone from the stored
        // value. An empty address takes the default, so back() has a character to look at.
        EXPECT_NE(settings.chromeDriverDownloads.back(), '/')
            << "the endpoint names follow a slash";
    }
    EXPECT_FALSE(Settings{}.driverFetchAllowed()) << "a Settings made by hand has no address";
}

TEST(Settings, EveryKeyIsReadUnderItsNameAndAnUnsetOrEmptyOneTakesItsDefault) {
    // A key added to the code without a row in keyFields fails here, so no key can go untested.
    ASSERT_EQ(std::size(keyFields), allSettingKeys.size());
    for (const auto& [key, field] : keyFields) {
        SCOPED_TRACE(std::string(key.name));
        ScopedEnvironment environment;
        // The value has no blanks in it, so the setting that is split into arguments gives it back
        // whole as its first one.
        environment.set(std::string(key.name), "/configured/value");
        EXPECT_EQ(field(Settings::fromEnvironment("/opt/corvath/bin")), "/configured/value");
        if (key.defaultValue.empty())
            continue; // worked out at start; the cases below cover those
        for (const std::optional<std::string>& unsetOrEmpty :
             {std::optional<std::string>(), std::optional<std::string>("")}) {
            environment.set(std::string(key.name), unsetOrEmpty);
            EXPECT_EQ(field(Settings::fromEnvironment("/opt/corvath/bin")), key.defaultValue);
        }
    }
}

// The README's table of settings: one row per key, `NAME` | meaning | default.
std::vector<std::array<std::string, 3>> readmeSettingsTable() {
    // If the README cannot be opened, the first getline fails and no rows come back, which the
    // test reports as a wrong number of rows.
    std::ifstream readme(CORVATH_README);
    std::vector<std::array<std::string, 3>> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| Key | Meaning | Default |", 0) == 0) {
            inTable = true;
            std::getline(readme, line); // the |---| line
            continue;
        }
        if (!inTable)
            continue;
        // The first line that does not begin with a bar ends the table, so later tables in the
        // README are not read. The check for an empty line comes first because front() needs a
        // character.
        if (line.empty() || line.front() != '|')
            break;
        std::array<std::string, 3> cells;
        // Here at is the blank after a bar. For "| `K` | m | d |" it starts at 1, the next " |" is
        // found at 5, the cell is the three characters from 2, and at moves on to 7, the blank
        // before m.
        std::size_t at = 1;
        for (auto& cell : cells) {
            const auto end = line.find(" |", at);
            cell = line.substr(at + 1, end - at - 1);
            at = end + 2;
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(Settings, TheReadmeTableListsEveryKeyWithTheCodesMeaningAndDefault) {
    const auto rows = readmeSettingsTable();
    // The counts must agree before the loop, which uses one index for both lists. The README's
    // rows must therefore be in the order of allSettingKeys.
    ASSERT_EQ(rows.size(), allSettingKeys.size()) << "rows in the README's settings table";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingKey& key = allSettingKeys[i];
        const auto& [name, meaning, shownDefault] = rows[i];
        EXPECT_EQ(name, "`" + std::string(key.name) + "`") << "row " << i + 1;
        EXPECT_EQ(meaning, key.meaning) << key.name;
        // A fixed default is shown in backquotes as it is written in the code. A default worked
        // out at start has no fixed value and is described in words.
        const std::string expectedDefault = key.defaultValue.empty()
                                                ? std::string(key.defaultInWords)
                                                : "`" + std::string(key.defaultValue) + "`";
        EXPECT_EQ(shownDefault, expectedDefault) << key.name;
    }
}

struct HeadlessCase {
    std::optional<std::string> value;
    bool headless;
};

// Only the exact text true, or no value at all, hides the browser. TRUE and 1 show it, so the
// comparison minds capitals here, unlike the switch for driver fetching.
TEST(Settings, DebugHeadlessDecidesVisibility) {
    const HeadlessCase cases[] = {{std::nullopt, true}, {"", true},      {"true", true},
                                  {"false", false},     {"TRUE", false}, {"1", false}};
    for (const auto& c : cases) {
        ScopedEnvironment environment;
        environment.set("DEBUG_HEADLESS", c.value);
        EXPECT_EQ(Settings::fromEnvironment("/opt/corvath/bin").headless(), c.headless)
            << "DEBUG_HEADLESS=" << c.value.value_or("<unset>");
    }
}

TEST(Settings, DriverPathDefaultsToTheProgramFoldersParent) {
#ifdef _WIN32
    const std::filesystem::path programFolder = "C:\\Corvath\\bin";
    const std::filesystem::path parent = "C:\\Corvath\\";
#else
    const std::filesystem::path programFolder = "/opt/corvath/bin";
    // The slash at the end matters: std::filesystem compares paths element by element, and
    // /opt/corvath/ is not equal to /opt/corvath.
    const std::filesystem::path parent = "/opt/corvath/";
#endif
    ScopedEnvironment environment;
    for (const std::optional<std::string>& unsetOrEmpty :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        environment.set("CHROME_DRIVER_PATH", unsetOrEmpty);
        EXPECT_EQ(Settings::fromEnvironment(programFolder).chromeDriverPath, parent);
    }
    // A configured path is taken as it stands, even when it names the driver itself and not a
    // folder.
    environment.set("CHROME_DRIVER_PATH", "/usr/bin/chromedriver");
    EXPECT_EQ(Settings::fromEnvironment(programFolder).chromeDriverPath,
              std::filesystem::path("/usr/bin/chromedriver"));
}

// Blanks and tabs both separate, and runs of them, or blanks at either end, make no empty
// arguments.
TEST(Settings, ExtraChromeArgumentsSplitOnWhiteSpace) {
    ScopedEnvironment environment;
    environment.set("CHROME_EXTRA_ARGS", "  --no-sandbox\t--disable-gpu  --lang=en ");
    environment.set("CHROME_BINARY", std::nullopt);
    const auto settings = Settings::fromEnvironment("/opt/corvath/bin");
    EXPECT_EQ(settings.chromeExtraArgs,
              (std::vector<std::string>{"--no-sandbox", "--disable-gpu", "--lang=en"}));
    EXPECT_EQ(settings.chromeBinary, "");
}

// Only digits that give at least 1 are accepted. Zero, a sign, a unit, a fraction, a leading space
// or an overflow means 300 seconds, while 31536000, which is 365 days, is kept as given.
TEST(Settings, ThePortalRequestTimeoutIsWholeSecondsElseTheDefault) {
    const std::pair<std::optional<std::string>, long long> cases[] = {
        {std::nullopt, 300},
        {"", 300},
        {"45", 45},
        {"1", 1},
        {"0", 300},
        {"-5", 300},
        {"12s", 300},
        {" 12", 300},
        {"2.5", 300},
        {"31536000", 31536000},
        {"99999999999999999999", 300},
    };
    for (const auto& [value, seconds] : cases) {
        SCOPED_TRACE(value.value_or("(unset)"));
        ScopedEnvironment environment;
        environment.set("PORTAL_REQUEST_TIMEOUT", value);
        EXPECT_EQ(Settings::fromEnvironment("/opt/corvath/bin").portalRequestTimeout().count(),
                  seconds);
    }
}

// Windows has no such fallback.
#ifndef _WIN32
TEST(FileLocations, ProfileFolderFallsBackToHomeOnLinux) {
    ScopedEnvironment environment;
    environment.set("USERPROFILE", std::nullopt);
    environment.set("HOME", "/home/accountant");
    // Must hold before the next line, which dereferences the result.
    ASSERT_TRUE(FileLocations::fromEnvironment());
    EXPECT_EQ(FileLocations::fromEnvironment()->dataFolder(),
              std::filesystem::path("/home/accountant/Torvane"));

    // HOME is still set at this point, so the paths below also show that USERPROFILE is preferred.
    environment.set("USERPROFILE", "/profiles/a");
    const auto locations = FileLocations::fromEnvironment();
    EXPECT_EQ(locations->settingsFile(), std::filesystem::path("/profiles/a/Torvane/config.env"));
    EXPECT_EQ(locations->loginFile(), std::filesystem::path("/profiles/a/Torvane/Login2.txt"));
    // The folder is the module type in capitals with _PDF added, so drc3 gives DRC3_PDF. The
    // DRC-03 documents go to a different folder, DRC03_PDF.
    EXPECT_EQ(locations->downloadFolder("drc3"),
              std::filesystem::path("/profiles/a/Torvane/DRC3_PDF"));
    EXPECT_EQ(locations->downloadFolder("gstr3b"),
              std::filesystem::path("/profiles/a/Torvane/GSTR3B_PDF"));
    EXPECT_EQ(locations->drc03DocumentFolder(),
              std::filesystem::path("/profiles/a/Torvane/DRC03_PDF"));

    // With neither variable there is no place to derive, and the result is empty instead of a path
    // relative to the current folder.
    environment.set("USERPROFILE", std::nullopt);
    environment.set("HOME", std::nullopt);
    EXPECT_FALSE(FileLocations::fromEnvironment());
}
#endif

} // namespace
