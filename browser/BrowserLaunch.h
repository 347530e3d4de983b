#pragma once

#include "browser/LaunchGuard.h"
#include "browser/Session.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvath::browser {

struct LaunchOptions {
    bool headless = true;
    std::filesystem::path downloadFolder;
    // More Chrome arguments, added after "--headless".
    std::vector<std::string> extraArgs;
    // The Chrome executable; empty lets ChromeDriver find the installed one.
    std::string chromeBinary;
    // Variables added to, or replacing those of, the environment ChromeDriver
    // (and so Chrome) starts with.
    std::vector<std::pair<std::string, std::string>> driverEnvironment;
    // How long a started ChromeDriver may take to answer that it is ready.
    std::chrono::milliseconds driverStartTimeout = std::chrono::seconds(20);
};

// The folder the installer puts ChromeDrivers in, one per Chrome major
// version. On Linux the program's own folder under /opt, by the Filesystem
// Hierarchy Standard's place for add-on software packages.
std::filesystem::path fixedDriverFolder();

// The New Session capabilities for the options: Chrome's arguments, the one
// preference "download.default_directory", and the binary when given.
nlohmann::json chromeCapabilities(const LaunchOptions& options);

// The ChromeDriver executables to try, in order: the configured path, then the
// fixed folder's file for the Chrome version; on Linux also a chromedriver on
// PATH as the last resort.
std::vector<std::filesystem::path> driverCandidates(const std::filesystem::path& chromeDriverPath,
                                                    const std::string& chromeVersion,
                                                    const std::filesystem::path& fixedFolder);

// Starts Chrome through the first candidate that works: a failed attempt
// leaves no process behind and the next is tried; the last one's failure
// propagates. Then sets the 2-second implicit wait and the download folder.
// LaunchCancelled when the guard is cancelled at any point; nothing is left
// running then either.
std::shared_ptr<Session> launchBrowserFrom(const std::vector<std::filesystem::path>& candidates,
                                           const LaunchOptions& options, LaunchGuard& guard);

// launchBrowserFrom the candidates of the configured path, the version and
// the fixed driver folder. Does not navigate.
std::shared_ptr<Session> launchBrowser(const std::filesystem::path& chromeDriverPath,
                                       const std::string& chromeVersion,
                                       const LaunchOptions& options, LaunchGuard& guard);

} // namespace corvath::browser
