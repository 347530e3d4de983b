#include "TempFolder.h"
#include "WindowScript.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "app/SettingsKeys.h"
#include "browser/Session.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/ProcessMarker.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace corvath;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// The real browser start, as the program makes it, with Chromium from the
// system and the arguments a root account on a closed network needs.
AppContext realContext(const TempFolder& profile, std::ostream& out) {
    Settings settings;
    settings.chromeDriverPath = CORVATH_CHROMEDRIVER;
    settings.chromeExtraArgs = ChromeTestHome::chromeArguments();
    portal::PortalHosts hosts;
    // Nothing listens there: the browser starts, the first page fails to load.
    settings.portalServicesHost = "127.0.0.1:9";
    settings.portalReturnsHost = settingKeys::portalReturnsHost.defaultValue;
    settings.gstr2bHost = settingKeys::gstr2bHost.defaultValue;
    auto context = AppContext::standard(FileLocations(profile.path()), settings);
    context.out = &out;
    context.showErrorBox = [](QWidget*, const QString&) {};
    return context;
}

// Closes the window the way the window manager would, once `ready` holds.
void closeWhen(GUI& program, const std::string& what, std::function<bool()> ready) {
    runInWindow(program, [what, ready](GUI& gui) {
        if (waitFor(gui, what, ready, 60s))
            mainWindow(gui)->close();
    });
}

class Shutdown : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.write("Torvane/Login2.txt", "gstr1,user,pass,2023-24,");
        environment_.set("HOME", home_.path().string());
    }
    TempFolder home_;
    ScopedEnvironment environment_;
    std::ostringstream out_;
};

TEST_F(Shutdown, ClosingWhileTheBrowserStartsLeavesNoProcess) {
    ProcessMarker marker;
    auto context = realContext(home_, out_);
    bool sawDriverStarting = false;
    context.whenWindowReady = [&](GUI& gui) {
        closeWhen(gui, "ChromeDriver up before the session is the program's", [&] {
            sawDriverStarting =
                !marker.marked().empty() && GuiProbe(gui).currentDriver() == nullptr;
            return sawDriverStarting;
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(sawDriverStarting);
    EXPECT_EQ(marker.leftBehind(), std::vector<int>{});
    EXPECT_TRUE(workersEndWithin(*gui, 30s));
}

TEST_F(Shutdown, ClosingWhileTheBrowserRunsQuitsIt) {
    ProcessMarker marker;
    auto context = realContext(home_, out_);
    std::size_t processesWhileRunning = 0;
    context.whenWindowReady = [&](GUI& gui) {
        closeWhen(gui, "the program's browser session", [&] {
            if (!GuiProbe(gui).currentDriver())
                return false;
            processesWhileRunning = marker.marked().size();
            return true;
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_GE(processesWhileRunning, 2u) << "ChromeDriver and Chrome were running";
    EXPECT_EQ(marker.leftBehind(), std::vector<int>{});
    // The session is gone for good: a worker still holding it gets errors,
    // not a crash.
    EXPECT_ANY_THROW(GuiProbe(*gui).currentDriver()->navigate("about:blank"));
}

} // namespace
