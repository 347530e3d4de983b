#pragma once

#include "browser/DriverIndex.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvath::os {
class CancelToken;
}

namespace corvath::browser {

// Where Chrome for Testing publishes its JSON endpoints.
inline constexpr const char* chromeForTestingAddress =
    "https://googlechromelabs.github.io/chrome-for-testing";

// How a fetch goes, for the status line.
struct DriverFetchProgress {
    std::string version; // the driver being fetched
    int percent = -1;    // 0 to 100; -1 while the size is not known
};

struct DriverFetchSettings {
    // The driver cache, "<data folder>/drivers": one folder per driver
    // version holding the driver. Empty: neither the cache nor a fetch is
    // tried.
    std::filesystem::path cacheFolder;
    // Off for offices that allow no downloads: the cache alone is looked in.
    bool fetchAllowed = true;
    // The base address of the JSON endpoints, without a trailing slash.
    std::string indexAddress = chromeForTestingAddress;
    // Trusted roots for the download; empty: the system's trust store.
    std::string caFile;
    // Called on the fetching thread; must not throw.
    std::function<void(const DriverFetchProgress&)> progress;
};

// "chromedriver.exe" on Windows, "chromedriver" elsewhere.
std::string driverExecutableName();

// The cache's file for one driver version: cacheFolder/<version>/chromedriver.
std::filesystem::path cachedDriverFile(const std::filesystem::path& cacheFolder,
                                       const std::string& driverVersion);

// A cached driver for the Chrome version: the one of exactly that version,
// else one of its build (MAJOR.MINOR.BUILD), else the newest of its major
// version, which ChromeDriver accepts. Folders of unfinished fetches never
// count.
std::optional<std::filesystem::path> findCachedDriver(const std::filesystem::path& cacheFolder,
                                                      const std::string& chromeVersion);

// The version a driver reports for `--version`, checked to be of `wanted`'s
// major version. DriverFetchError when it does not start, says no version or
// another major version. Runs the file: only for a driver about to be used.
std::string checkedDriverVersion(const std::filesystem::path& driver, const std::string& wanted);

// A ChromeDriver for the Chrome version from the cache, or else fetched
// into it: the Chrome for Testing index for the exact version, then the one
// for its build; the download for this platform; the driver unpacked into a
// temporary folder inside the cache, checked (it runs and reports Chrome's
// major version) and only then renamed to its version's folder. A lock file
// in the cache makes a second fetch, in this program or another, wait for the
// first and then take its driver.
//
// DriverFetchError naming the cache and, where one was tried, the address
// and what it answered; nothing half-written stays in the cache then.
// os::Cancelled when `cancel` is cancelled, with the same guarantee.
std::filesystem::path driverForChrome(const std::string& chromeVersion,
                                      const DriverFetchSettings& settings,
                                      const os::CancelToken& cancel);

} // namespace corvath::browser
