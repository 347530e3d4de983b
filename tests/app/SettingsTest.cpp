#include "app/Settings.h"
#include "TempFolder.h"
#include "app/FileLocations.h"
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace corvath;
using corvath::testing::TempFolder;

namespace {

// Sets or clears environment variables for one test and puts back what was
// there before.
class ScopedEnvironment {
  public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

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

TEST(SettingsFile, MissingFileLoadsNothing) {
    TempFolder folder;
    EXPECT_NO_THROW(loadSettingsFile(folder.path() / "config.env"));
}

struct HeadlessCase {
    std::optional<std::string> value;
    bool headless;
};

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
    ScopedEnvironment environment;
    for (const std::optional<std::string>& unsetOrEmpty :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        environment.set("CHROME_DRIVER_PATH", unsetOrEmpty);
        EXPECT_EQ(Settings::fromEnvironment("/opt/corvath/bin").chromeDriverPath,
                  std::filesystem::path("/opt/corvath/"));
    }
    environment.set("CHROME_DRIVER_PATH", "/usr/bin/chromedriver");
    EXPECT_EQ(Settings::fromEnvironment("/opt/corvath/bin").chromeDriverPath,
              std::filesystem::path("/usr/bin/chromedriver"));
}

TEST(Settings, ExtraChromeArgumentsSplitOnWhiteSpace) {
    ScopedEnvironment environment;
    environment.set("CHROME_EXTRA_ARGS", "  --no-sandbox\t--disable-gpu  --lang=en ");
    environment.set("CHROME_BINARY", std::nullopt);
    const auto settings = Settings::fromEnvironment("/opt/corvath/bin");
    EXPECT_EQ(settings.chromeExtraArgs,
              (std::vector<std::string>{"--no-sandbox", "--disable-gpu", "--lang=en"}));
    EXPECT_EQ(settings.chromeBinary, "");
}

TEST(FileLocations, ProfileFolderFallsBackToHomeOnLinux) {
    ScopedEnvironment environment;
    environment.set("USERPROFILE", std::nullopt);
    environment.set("HOME", "/home/accountant");
    ASSERT_TRUE(FileLocations::fromEnvironment());
    EXPECT_EQ(FileLocations::fromEnvironment()->dataFolder(),
              std::filesystem::path("/home/accountant/Torvane"));

    environment.set("USERPROFILE", "/profiles/a");
    const auto locations = FileLocations::fromEnvironment();
    EXPECT_EQ(locations->settingsFile(), std::filesystem::path("/profiles/a/Torvane/config.env"));
    EXPECT_EQ(locations->loginFile(), std::filesystem::path("/profiles/a/Torvane/Login2.txt"));
    EXPECT_EQ(locations->downloadFolder("drc3"),
              std::filesystem::path("/profiles/a/Torvane/DRC3_PDF"));
    EXPECT_EQ(locations->downloadFolder("gstr3b"),
              std::filesystem::path("/profiles/a/Torvane/GSTR3B_PDF"));

    environment.set("USERPROFILE", std::nullopt);
    environment.set("HOME", std::nullopt);
    EXPECT_FALSE(FileLocations::fromEnvironment());
}

} // namespace
