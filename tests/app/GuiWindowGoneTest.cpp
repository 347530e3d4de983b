// The main window destroyed without a close request still ends the program:
// the browser start under way is cancelled and the main loop ends.

#include "TempFolder.h"
#include "WindowScript.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "browser/LaunchGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using namespace corvath;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

TEST(GuiWindowGone, ADestroyedWindowEndsTheProgramAndTheBrowserStart) {
    TempFolder profile;
    profile.write("Torvane/Login2.txt", "gstr1,u,p,2023-24,");
    std::ostringstream out;
    AppContext context(FileLocations(profile.path()), Settings{}, portal::PortalHosts{});
    context.out = &out;
    context.fetchVersion = [] { return std::string(); };
    context.showErrorBox = [](QWidget*, const QString&) {};
    std::atomic<bool> starting{false};
    std::atomic<bool> cancelled{false};
    context.startBrowser = [&](const std::filesystem::path&, const std::string&,
                               const browser::LaunchOptions&, browser::LaunchGuard& guard) {
        starting = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!guard.cancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancelled = guard.cancelled();
        guard.throwIfCancelled();
        return std::shared_ptr<browser::Session>();
    };
    context.whenWindowReady = [&starting](GUI& started) {
        runInWindow(started, [&starting](GUI& gui) {
            if (waitFor(gui, "the browser start", [&] { return starting.load(); }))
                delete mainWindow(gui); // no close request: the window is just gone
        });
    };
    // Returns once the main loop has ended.
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(GuiProbe(*gui).closing());
    EXPECT_EQ(mainWindow(*gui), nullptr);
    EXPECT_TRUE(workersEndWithin(*gui, 30s)) << "the sign-in worker did not end within 30 s";
    EXPECT_TRUE(cancelled) << "the browser start was not cancelled";
}

} // namespace
