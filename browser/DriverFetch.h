#pragma once

#include "browser/DriverFetchProgress.h"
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
    // Both called on the fetching thread; must not throw.
    std::function<void(const DriverFetchProgress&)> progress;
    // Lines for the program's log: a driver moved aside, leftovers removed.
    std::function<void(const std::string&)> log;
};

// A driver ready to start, with where it came from.
struct ReadyDriver {
    std::filesystem::path file;
    std::string version;  // as it reports for --version
    bool fetched = false; // false: it was in the cache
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
// A cached driver is checked the same way before it is handed out; one that
// fails is moved aside (its folder renamed "<version>.broken-<seconds>") and
// fetched again. Under the lock, before anything else, the leftovers of
// earlier starts go: unfinished fetches and drivers moved aside. Once the
// driver is known, the version folders but its own and the newest other
// one go too.
//
// DriverFetchError naming the cache and, where one was tried, the address
// and what it answered, of the kind that says what the user can do; nothing
// half-written stays in the cache then. os::Cancelled when `cancel` is
// cancelled, with the same guarantee.
ReadyDriver driverForChrome(const std::string& chromeVersion, const DriverFetchSettings& settings,
                            const os::CancelToken& cancel);

// Moves a cached driver that could not start Chrome aside, as driverForChrome
// does with one that fails its check, so that the next driverForChrome
// fetches it again. `why` goes to the log and the status line.
void setCachedDriverAside(const ReadyDriver& driver, const std::string& why,
                          const DriverFetchSettings& settings, const os::CancelToken& cancel);

} // namespace corvath::browser
