#include "OurProcesses.h"
#include "TempFolder.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "app/SettingsKeys.h"
#include "browser/Session.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace corvath;
using corvath::testing::ProcessMarker;
using corvath::testing::TempFolder;

namespace {

// The real browser start, as the program makes it, with Chromium from the
// system and the arguments a root account on a closed network needs.
AppContext realContext(const TempFolder& profile, std::ostream& out) {
    Settings settings;
    settings.chromeDriverPath = CHROMEDRIVER_EXECUTABLE;
    settings.chromeExtraArgs = {"--no-sandbox",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--no-first-run",
                                "--disable-gpu",
                                "--disable-dev-shm-usage"};
    // Nothing listens there: the browser starts, the first page fails to load.
    settings.portalServicesHost = "127.0.0.1:9";
    settings.portalReturnsHost = settingKeys::portalReturnsHost.defaultValue;
    settings.gstr2bHost = settingKeys::gstr2bHost.defaultValue;
    auto context = AppContext::standard(FileLocations(profile.path()), settings);
    context.out = &out;
    context.showErrorBox = [](QWidget*, const QString&) {};
    return context;
}

void closeWhen(GUI& gui, std::function<bool(GUI&)> ready) {
    auto* poll = new QTimer(gui.Window);
    QObject::connect(poll, &QTimer::timeout, [&gui, poll, ready] {
        if (!ready(gui))
            return;
        poll->stop();
        gui.mainwindow->close();
    });
    poll->start(20);
}

// Leftovers may take a moment to be reaped by the kernel.
std::vector<int> leftoversAfterSettling(const ProcessMarker& marker) {
    for (int i = 0; i < 100; ++i) {
        if (marker.marked().empty())
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return marker.marked();
}

class Shutdown : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.write("Torvane/Login2.txt", "gstr1,user,pass,2023-24,");
        ::setenv("HOME", home_.path().c_str(), 1);
    }
    TempFolder home_;
    std::ostringstream out_;
};

TEST_F(Shutdown, ClosingWhileTheBrowserStartsLeavesNoProcess) {
    ProcessMarker marker;
    auto context = realContext(home_, out_);
    bool sawDriverStarting = false;
    context.whenWindowReady = [&](GUI& ready) {
        closeWhen(ready, [&](GUI& gui) {
            // ChromeDriver is up, but the session is not the program's yet.
            sawDriverStarting = !marker.marked().empty() && gui.currentDriver() == nullptr;
            return sawDriverStarting;
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(sawDriverStarting);
    EXPECT_EQ(leftoversAfterSettling(marker), std::vector<int>{});
    for (int i = 0; i < 500 && gui->workers.running() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(gui->workers.running(), 0);
}

TEST_F(Shutdown, ClosingWhileTheBrowserRunsQuitsIt) {
    ProcessMarker marker;
    auto context = realContext(home_, out_);
    std::size_t processesWhileRunning = 0;
    context.whenWindowReady = [&](GUI& ready) {
        closeWhen(ready, [&](GUI& gui) {
            if (!gui.currentDriver())
                return false;
            processesWhileRunning = marker.marked().size();
            return true;
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_GE(processesWhileRunning, 2u) << "ChromeDriver and Chrome were running";
    EXPECT_EQ(leftoversAfterSettling(marker), std::vector<int>{});
    // The session is gone for good: a worker still holding it gets errors,
    // not a crash.
    EXPECT_ANY_THROW(gui->currentDriver()->navigate("about:blank"));
}

} // namespace
