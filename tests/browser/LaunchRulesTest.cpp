// The pure rules of the launch: version texts, driver file names, the order of
// driver candidates, the capabilities, and the locators' CSS escaping.

#include "browser/Base64.h"
#include "browser/BrowserLaunch.h"
#include "browser/ChromeVersion.h"
#include "browser/Locator.h"

#include "os/Utf8Path.h"
#ifdef _WIN32
#include "tests/support/ChromeUninstallKey.h"
#endif

#include <gtest/gtest.h>

using namespace corvath::browser;

namespace {

TEST(ChromeVersionTest, RegistryOutput) {
    // The last DisplayVersion line wins: 119.0.1 followed by 121 gives 121. The version may end at
    // a line feed, a carriage return or the end of the text, and the separate Version line is not
    // needed. A line with the name and type but no value gives an empty text, as does output
    // without the marker.
    const std::pair<std::string, std::string> cases[] = {
        {"\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\...\\Google Chrome\r\n"
         "    DisplayName    REG_SZ    Google Chrome\r\n"
         "    DisplayVersion    REG_SZ    120.0.6099.130\r\n"
         "    Version    REG_SZ    120.0.6099.130\r\n\r\n",
         "120.0.6099.130"},
        {"    DisplayVersion    REG_SZ    119.0.1\n    DisplayVersion    REG_SZ    121\n", "121"},
        {"    DisplayVersion    REG_SZ    120.0.6099.130", "120.0.6099.130"},
        {"    DisplayVersion    REG_SZ    120.0.6099.130\r", "120.0.6099.130"},
        {"    DisplayVersion    REG_SZ\n", ""},
        {"    DisplayVersion   REG_SZ    120.0\n", ""}, // three blanks: not the marker
        {"ERROR: The system was unable to find the specified registry key or value.\r\n", ""},
        {"", ""},
    };
    for (const auto& [output, version] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(parseRegistryVersion(output), version);
    }
}

TEST(ChromeVersionTest, VersionOutput) {
    // The version is a word of its own that starts with a digit, and the first such word counts:
    // the Debian line gives 156.0.8078.149 and not the 12 after it. In "v121.0" the digits are
    // glued to a letter, so nothing is found.
    const std::pair<std::string, std::string> cases[] = {
        {"Chromium 156.0.8078.149 built on Debian GNU/Linux 12 (bookworm)\n", "156.0.8078.149"},
        {"Google Chrome 120.0.6099.130 \n", "120.0.6099.130"},
        {"Chromium 121\n", "121"},
        {"Chromium v121.0 beta\n", ""},
        {"", ""},
    };
    for (const auto& [output, version] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(parseVersionOutput(output), version);
    }
}

TEST(ChromeVersionTest, InstalledBrowserVersionHasTheDottedForm) {
#ifdef _WIN32
    // No Chrome is installed under wine: the test installs its registry key.
    corvath::testing::ChromeUninstallKey installed(L"124.0.6367.91");
#endif
    const std::string version = fetch_version("");
    // Checked first because an empty text would pass the next check: find_first_not_of finds
    // nothing in it either.
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    // Three dots stand between four numbers, as in 124.0.6367.91; a shortened version such as 124
    // fails here.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

TEST(DriverFileNameTest, MajorVersionPrefix) {
#ifdef _WIN32
    const std::string suffix = "chromedriver.exe";
#else
    const std::string suffix = "chromedriver";
#endif
    const std::pair<std::string, std::string> cases[] = {
        {"120.0.6099.130", "120_" + suffix},
        {"121", "121_" + suffix},
        {"156.0.8078.149", "156_" + suffix},
        {"", suffix},
    };
    // The prefix is the text before the first dot, or the whole text when there is none, so "121"
    // gives "121_". Without a version the underscore goes as well and the plain driver name is
    // left.
    for (const auto& [version, name] : cases)
        EXPECT_EQ(driverFileName(version), name) << version;
}

TEST(DriverCandidatesTest, ConfiguredPathThenFixedFolder) {
    const auto candidates = driverCandidates("/configured/driver", "120.0.1", "/fixed");
    // A fatal check, since the next lines index the first two entries.
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], std::filesystem::path("/configured/driver"));
    EXPECT_EQ(candidates[1], std::filesystem::path("/fixed") / driverFileName("120.0.1"));
    // A third candidate may follow; the test fixes only the order of the first two and the upper
    // limit.
    EXPECT_LE(candidates.size(), 3u);
}

TEST(ChromeCapabilitiesTest, HeadlessArgumentsPreferenceAndBinary) {
    LaunchOptions options;
    options.downloadFolder = "/data/Torvane/GSTR3B_PDF";
    options.extraArgs = {"--no-sandbox", "--lang=en"};
    // Plain auto makes a copy here. A reference would point into the temporary JSON that
    // chromeCapabilities returned, which is gone after this statement.
    auto chrome = chromeCapabilities(options)["alwaysMatch"]["goog:chromeOptions"];
    // The order counts: --headless comes first, then the extra arguments as they were given.
    EXPECT_EQ(chrome["args"], nlohmann::json({"--headless", "--no-sandbox", "--lang=en"}));
    EXPECT_EQ(chrome["prefs"],
              nlohmann::json({{"download.default_directory", "/data/Torvane/GSTR3B_PDF"}}));
    // Without a configured browser the key is left out altogether, not sent as an empty text.
    EXPECT_FALSE(chrome.contains("binary"));

    options.headless = false;
    options.extraArgs.clear();
    options.chromeBinary = "/usr/bin/chromium";
    chrome = chromeCapabilities(options)["alwaysMatch"]["goog:chromeOptions"];
    // With nothing to pass, args is still an array, not null or a missing key.
    EXPECT_EQ(chrome["args"], nlohmann::json::array());
    EXPECT_EQ(chrome["binary"], "/usr/bin/chromium");
}

TEST(ChromeCapabilitiesTest, TheLaunchsProfileFolderAndUtf8Paths) {
    LaunchOptions options;
    // C3 BC is the UTF-8 form of one letter. The path is made through pathFromUtf8 because on
    // Windows a path built from a narrow string would be read in the active code page.
    options.downloadFolder = corvath::os::pathFromUtf8("/data/J\xC3\xBCrgen/Torvane/GSTR1_PDF");
    auto chrome = chromeCapabilities(
        options, "/tmp/corvath-browser-x/profile")["alwaysMatch"]["goog:chromeOptions"];
    EXPECT_EQ(chrome["args"],
              nlohmann::json({"--headless", "--user-data-dir=/tmp/corvath-browser-x/profile"}));
    EXPECT_EQ(chrome["prefs"]["download.default_directory"],
              "/data/J\xC3\xBCrgen/Torvane/GSTR1_PDF");
    // A profile named by the operator's own arguments wins.
    options.extraArgs = {"--user-data-dir=/mine"};
    chrome = chromeCapabilities(
        options, "/tmp/corvath-browser-x/profile")["alwaysMatch"]["goog:chromeOptions"];
    // The folder given as second argument is dropped, not added, so Chrome gets one
    // --user-data-dir.
    EXPECT_EQ(chrome["args"], nlohmann::json({"--headless", "--user-data-dir=/mine"}));

#ifdef _WIN32
    // A Windows name without a UTF-8 form holds a lone surrogate.
    const std::filesystem::path unrepresentable = std::wstring(L"/data/J\xD800rgen");
#else
    // A Linux name without one holds bytes that are not UTF-8 (Latin-1 here).
    const std::filesystem::path unrepresentable = "/data/J\xFCrgen";
#endif
    options.downloadFolder = unrepresentable / "Torvane" / "GSTR1_PDF";
    EXPECT_THROW(chromeCapabilities(options), corvath::os::UnrepresentablePath);
    // A valid download folder again, so that the next exception can only come from the profile
    // folder.
    options.downloadFolder = "/data/ok";
    // The operator's --user-data-dir from above would win over the profile passed below, which is
    // the one under test.
    options.extraArgs.clear();
    EXPECT_THROW(chromeCapabilities(options, unrepresentable / "profile"),
                 corvath::os::UnrepresentablePath);
}

TEST(LocatorTest, IdNameAndClassBecomeEscapedCssSelectors) {
    // An identifier cannot start with a digit, nor with a hyphen and a digit, so that digit is
    // written as its hex code: "1st" becomes \31 st, where the blank ends the code and is no part
    // of the name. Tab and line feed become \9 and \a in the same way, while other special
    // characters just get a backslash. Names stand in quotes, where a dot or colon would need no
    // escape but quotes and backslashes do.
    const std::pair<Locator, std::string> cases[] = {
        {Locator::id("user_name"), "#user_name"},
        {Locator::id("odd.id:1"), "#odd\\.id\\:1"},
        {Locator::id("1st"), "#\\31 st"},
        {Locator::id("-2x"), "#-\\32 x"},
        {Locator::id("-"), "#\\-"},
        {Locator::id("a b\tc"), "#a\\ b\\9 c"},
        {Locator::className("a:b"), ".a\\:b"},
        {Locator::name("captcha"), "[name=\"captcha\"]"},
        {Locator::name("say \"hi\" \\ now"), "[name=\"say \\\"hi\\\" \\\\ now\"]"},
        {Locator::name("line\nbreak"), "[name=\"line\\a break\"]"},
    };
    for (const auto& [locator, selector] : cases) {
        EXPECT_EQ(locator.strategy(), "css selector");
        EXPECT_EQ(locator.value(), selector);
    }
    // XPath and tag name go to the driver under their own strategies, with the text unchanged.
    EXPECT_EQ(Locator::xpath("//p").toJson(),
              nlohmann::json({{"using", "xpath"}, {"value", "//p"}}));
    EXPECT_EQ(Locator::tagName("p").strategy(), "tag name");
}

TEST(Base64Test, DecodesPaddedAndWrappedText) {
    // Line breaks are skipped and missing padding is accepted: "TWFu", a break and "TWE" give
    // "ManMa". The last row covers the two characters that are neither letters nor digits, and
    // bytes above 0x7f.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"TQ==", "M"},
        {"TWE=", "Ma"},
        {"TWFu", "Man"},
        {"TWFu\r\nTWE", "ManMa"},
        {"/+8=", "\xff\xef"},
    };
    for (const auto& [text, bytes] : cases) {
        const auto decoded = decodeBase64(text);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes) << text;
    }
    EXPECT_THROW(decodeBase64("TW*u"), std::invalid_argument);
    // Nothing may follow the padding, so two encoded texts joined together are refused rather than
    // decoded as one.
    EXPECT_THROW(decodeBase64("TQ==TQ=="), std::invalid_argument);
}

} // namespace
