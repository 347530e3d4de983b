#pragma once

#include "browser/DriverFetch.h"
#include "browser/LaunchGuard.h"
#include "browser/Session.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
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
    // How long a ready driver may take to open the browser; a driver that
    // has not answered New Session by then counts as failed.
    std::chrono::milliseconds newSessionTimeout = std::chrono::seconds(60);
    // Limits of their own for particular drivers, in place of the two above:
    // a driver known to hang can be given up on sooner without cutting short
    // the real one after it, which a busy machine may take long to start and
    // longer to open Chrome.
    struct DriverLimits {
        std::chrono::milliseconds start;
        std::chrono::milliseconds newSession;
    };
    std::map<std::filesystem::path, DriverLimits> limitsOf;
    // Receives one line for each driver tried and why it failed, the driver
    // cache's changes, and last the driver that started (its path, version,
    // and whether configured, cached or fetched); empty prints them on
    // standard output.
    std::function<void(const std::string&)> diagnostics;
    // The last resort once the candidates have failed: a driver for Chrome's
    // version from the driver cache, or fetched into it. Its cache folder
    // left empty, there is none.
    DriverFetchSettings driverFetch;
};

// The folder the installer puts ChromeDrivers in, one per Chrome major
// version. On Linux the program's own folder under /opt, by the Filesystem
// Hierarchy Standard's place for add-on software packages.
std::filesystem::path fixedDriverFolder();

// The New Session capabilities for the options: Chrome's arguments, the one
// preference "download.default_directory", and the binary when given. With a
// profile folder, Chrome keeps its profile there (unless the extra arguments
// name one). Paths go out as UTF-8; os::UnrepresentablePath for one that has
// no UTF-8 form.
nlohmann::json chromeCapabilities(const LaunchOptions& options,
                                  const std::filesystem::path& profileFolder = {});

// The ChromeDriver executables to try, in order: the configured path, then the
// fixed folder's file for the Chrome version; on Linux also a chromedriver on
// PATH as the last resort.
std::vector<std::filesystem::path> driverCandidates(const std::filesystem::path& chromeDriverPath,
                                                    const std::string& chromeVersion,
                                                    const std::filesystem::path& fixedFolder);

// Creates the download folder: the download runs poll it, and Chrome versions
// that do not make a missing one ask where to save instead. Then starts Chrome
// through the first candidate that works: a failed attempt is reported
// through options.diagnostics, leaves no process behind, and the next is
// tried. With `chromeVersion` known and options.driverFetch set, a driver
// that starts a session but reports another major version than Chrome's
// counts as failed too, and after the candidates comes the driver cache and
// the fetch (driverForChrome), whose driver starts as a candidate's does; a
// cached one that does not start Chrome is moved aside and fetched again,
// once.
// When none works, NoDriverStarted names every candidate with its reason
// (the cache and the fetch with theirs), followed by `searchNote` and, with
// the fetch set, what the user can do about the fetch's kind of failure. Then sets the 2-second
// implicit wait and the download folder. LaunchCancelled when the guard's token is cancelled at any
// point; nothing is left running then either. The session stops on the guard's token
// (Session::cancelWith). os::UnrepresentablePath, before anything starts, for a download folder
// without a UTF-8 form.
std::shared_ptr<Session> launchBrowserFrom(const std::vector<std::filesystem::path>& candidates,
                                           const LaunchOptions& options, LaunchGuard& guard,
                                           const std::string& searchNote = {},
                                           const std::string& chromeVersion = {});

// launchBrowserFrom the candidates of the configured path, the version and
// the fixed driver folder. With no Chrome version found, the message of
// NoDriverStarted starts by saying that Chrome was not found and where it was
// looked for. Does not navigate.
std::shared_ptr<Session> launchBrowser(const std::filesystem::path& chromeDriverPath,
                                       const std::string& chromeVersion,
                                       const LaunchOptions& options, LaunchGuard& guard);

} // namespace corvath::browser
