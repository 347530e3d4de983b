#pragma once

#include "browser/BrowserLaunch.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace corvath::testing {

// The ChromeDriver the build found.
inline std::filesystem::path chromeDriverExecutable() {
    return CORVATH_CHROMEDRIVER;
}

// The processes of a launch once they have had a moment to finish: Chrome's
// crashpad handlers end on their own shortly after Chrome. Bounded wait.
inline std::vector<int> processesLeftBehind(const std::string& environmentEntry) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto left = liveProcessesWithEnvironment(environmentEntry);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = liveProcessesWithEnvironment(environmentEntry);
    }
    return left;
}

// A private HOME for one browser, and the launch options that use it:
// headless, the arguments Chromium needs as root on a machine without outside
// network. The profile folder is the launch's own, as in the program.
class BrowserHome {
  public:
    BrowserHome() : home_("corvath-home"), downloads_("corvath-dl") {}

    const std::filesystem::path& home() const { return home_.path(); }
    const std::filesystem::path& downloads() const { return downloads_.path(); }
    std::string homeEntry() const { return "HOME=" + home_.path().string(); }

    browser::LaunchOptions options() const {
        browser::LaunchOptions options;
        options.headless = true;
        options.downloadFolder = downloads_.path();
        options.extraArgs = {"--no-sandbox",
                             "--disable-background-networking",
                             "--disable-component-update",
                             "--no-first-run",
                             "--disable-gpu",
                             "--disable-dev-shm-usage"};
        options.driverEnvironment = {{"HOME", home_.path().string()}};
        return options;
    }

  private:
    TempDir home_;
    TempDir downloads_;
};

} // namespace corvath::testing
