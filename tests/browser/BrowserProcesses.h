#pragma once

#include "browser/BrowserLaunch.h"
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

// Live (not zombie) processes whose environment holds exactly this entry.
// Each browser a test starts gets its own HOME, so the processes of one
// launch (driver, Chrome and Chrome's helpers, which may have left the
// driver's process tree) all carry it.
inline std::vector<long> liveProcessesWithEnvironment(const std::string& entry) {
    std::vector<long> found;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = dir.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(dir.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z')
            continue;
        std::ifstream environ(dir.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == entry) {
                found.push_back(std::stol(name));
                break;
            }
        }
    }
    return found;
}

// The processes of a launch once they have had a moment to finish: Chrome's
// crashpad handlers end on their own shortly after Chrome. Bounded wait.
inline std::vector<long> processesLeftBehind(const std::string& environmentEntry) {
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
