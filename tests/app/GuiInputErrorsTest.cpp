// Bad input the operator has to put right ends the program at start with an
// "Error" box that says what and why: a login file that cannot be read as
// text, a module type that would leave the data folder, a profile folder
// that cannot be written as UTF-8, no ChromeDriver that works, a portal host
// setting that is not a bare host.

#include "TempFolder.h"
#include "app/GUI.h"
#include "browser/BrowserError.h"
#include "browser/BrowserLaunch.h"
#include "browser/LaunchGuard.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace corvath;
using corvath::testing::TempFolder;

namespace {

struct Outcome {
    std::vector<std::string> errorBoxes;
    std::string processingText;
    int browserStarts = 0;
};

// Runs the program's whole life (the GUI constructor) on the given profile
// folder; the browser start is the real one with the given driver candidates
// unless `realLaunch` is false.
Outcome runProgram(const std::filesystem::path& profileFolder, bool realLaunch) {
    Outcome outcome;
    std::ostringstream out;
    AppContext context(FileLocations(profileFolder), Settings{}, portal::PortalHosts{});
    context.settings.chromeDriverPath = profileFolder / "no-driver-here";
    context.out = &out;
    context.fetchVersion = [] { return std::string("120.0.6099.130"); };
    context.startBrowser =
        [&outcome, realLaunch](const std::filesystem::path& driverPath, const std::string& version,
                               browser::LaunchOptions options, browser::LaunchGuard& guard) {
            ++outcome.browserStarts;
            if (!realLaunch)
                throw browser::LaunchCancelled();
            options.chromeBinary = "/nowhere/chrome"; // a driver on PATH must not open a browser
            options.diagnostics = [](const std::string&) {};
            return browser::launchBrowser(driverPath, version, options, guard);
        };
    context.showErrorBox = [&outcome](QWidget* parent, const QString& text) {
        outcome.errorBoxes.push_back(text.toStdString());
        if (auto* label = parent ? parent->findChild<QLabel*>("processingLabel") : nullptr)
            outcome.processingText = label->text().toStdString();
    };
    // The constructor returns once the main loop has ended: the program's end.
    new GUI(std::move(context));
    return outcome;
}

TEST(GuiInputErrors, ALoginFileThatIsNotTextEndsTheProgramWithItsNameAndReason) {
    TempFolder profile;
    const auto file = profile.write("Torvane/Login2.txt", "gstr1,J\xFCrgen,p,2023-24,");
    const auto outcome = runProgram(profile.path(), false);
    ASSERT_EQ(outcome.errorBoxes.size(), 1u);
    EXPECT_NE(outcome.errorBoxes[0].find(file.string()), std::string::npos)
        << outcome.errorBoxes[0];
    EXPECT_NE(outcome.errorBoxes[0].find("neither UTF-8 nor UTF-16"), std::string::npos);
    EXPECT_EQ(outcome.browserStarts, 0);
}

TEST(GuiInputErrors, AModuleTypeThatLeavesTheDataFolderCreatesNoFolder) {
    TempFolder profile;
    profile.write("Torvane/Login2.txt", "../../escape,u,p,2023-24,");
    const auto outcome = runProgram(profile.path(), false);
    ASSERT_EQ(outcome.errorBoxes.size(), 1u);
    EXPECT_NE(outcome.errorBoxes[0].find("../../escape"), std::string::npos);
    EXPECT_EQ(outcome.browserStarts, 0);
    EXPECT_FALSE(std::filesystem::exists(profile.path().parent_path() / "ESCAPE_PDF"));
}

TEST(GuiInputErrors, AProfileFolderWithALatin1ByteIsNamedInTheStatusAndTheBox) {
    TempFolder base;
    const auto profile = base.path() / "Jos\xE9";
    std::filesystem::create_directories(profile / "Torvane");
    std::ofstream(profile / "Torvane" / "Login2.txt") << "gstr1,u,p,2023-24,";
    const auto outcome = runProgram(profile, true);
    ASSERT_EQ(outcome.errorBoxes.size(), 1u);
    EXPECT_NE(outcome.errorBoxes[0].find("Jos\\xE9"), std::string::npos) << outcome.errorBoxes[0];
    EXPECT_EQ(outcome.processingText, outcome.errorBoxes[0]);
}

TEST(GuiInputErrors, NoWorkingDriverIsOneMessageInTheStatusAndTheBox) {
    TempFolder profile;
    profile.write("Torvane/Login2.txt", "gstr1,u,p,2023-24,");
    const auto outcome = runProgram(profile.path(), true);
    ASSERT_EQ(outcome.errorBoxes.size(), 1u);
    const std::string& text = outcome.errorBoxes[0];
    EXPECT_NE(text.find((profile.path() / "no-driver-here").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Chrome version found: 120.0.6099.130"), std::string::npos) << text;
    EXPECT_NE(text.find("120_chromedriver"), std::string::npos) << text;
    EXPECT_EQ(outcome.processingText, text);
}

TEST(GuiInputErrors, EachPortalHostSettingIsCheckedUnderItsOwnName) {
    Settings settings;
    settings.portalServicesHost = "127.0.0.1:4431";
    settings.portalReturnsHost = "localhost:4432";
    settings.gstr2bHost = "[::1]:4433";
    settings.portalCaFile = "state/ca.pem";
    const auto hosts = checkedPortalHosts(settings);
    EXPECT_EQ(hosts.services, "127.0.0.1:4431");
    EXPECT_EQ(hosts.returns, "localhost:4432");
    EXPECT_EQ(hosts.gstr2b, "[::1]:4433");
    EXPECT_EQ(hosts.caFile, "state/ca.pem");

    const struct {
        std::string Settings::*host;
        const char* name;
    } cases[] = {{&Settings::portalServicesHost, "PORTAL_SERVICES_HOST"},
                 {&Settings::portalReturnsHost, "PORTAL_RETURNS_HOST"},
                 {&Settings::gstr2bHost, "GSTR2B_HOST"}};
    for (const auto& c : cases) {
        Settings bad = settings;
        bad.*c.host = "https://elsewhere.example";
        try {
            checkedPortalHosts(bad);
            ADD_FAILURE() << "accepted a scheme in " << c.name;
        } catch (const portal::BadHostSetting& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.name), std::string::npos)
                << failure.what();
        }
    }
}

} // namespace
