/*
 * Gets a ChromeDriver that fits a given Chrome, from a cache folder on disk or by download, and
 * keeps that cache tidy. driverForChrome takes the cache's lock, sweeps leftovers, tests a cached
 * driver by running it and, failing that, calls fetchInto. There IndexClient reads the indexes and
 * saves the archive into an UnfinishedFolder, which gets its version's name only after the
 * unpacked driver has passed the same test. Folder names are the cache's only record:
 * versionNumbers decides which count as drivers, so every other state needs a name it rejects.
 * Whatever changes the cache relies on the lock being held, and failures leave as DriverFetchError
 * with a kind.
 */
#include "browser/DriverFetch.h"

#include "browser/ChromeVersion.h"
#include "browser/DriverArchive.h"
#include "browser/DriverFetchError.h"
#include "os/CancelToken.h"
#include "os/ChildProcess.h"
#include "os/CurlHandle.h"
#include "os/FileLock.h"
#include "os/ProgramOutput.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace corvath::browser {

namespace {

// The known-good index lists every version since Chrome 113 for every
// platform: a few megabytes, growing.
constexpr std::size_t largestIndex = 64 * 1024 * 1024;
// Both limits are enforced by onBody while the bytes arrive, so an endless answer is stopped
// before it fills the memory or the disk.
constexpr std::size_t largestArchive = 512 * 1024 * 1024;
constexpr const char* knownGoodIndex = "known-good-versions-with-downloads.json";
constexpr const char* latestPatchIndex = "latest-patch-versions-per-build-with-downloads.json";
// A fetch's folder inside the cache until its driver has passed the check.
constexpr const char* unfinishedPrefix = ".fetch-";

// Splits a dotted version into numbers, so that versions compare by value and not as text:
// "126.0.6478.55" gives {126, 0, 6478, 55}. Anything else gives an empty list, which the callers
// read as "not a version". That is how ".lock", ".fetch-..." and "....broken-..." are passed over
// in the cache.
std::vector<int> versionNumbers(const std::string& version) {
    std::vector<int> numbers;
    std::size_t start = 0;
    // With <=, an empty text or a trailing dot still yields one last, empty part, which is then
    // refused: "1.2." gives an empty list, not {1, 2}.
    while (start <= version.size()) {
        const auto end = std::min(version.find('.', start), version.size());
        const std::string part = version.substr(start, end - start);
        // Six digits at most keep std::stoi below from throwing for a number that is out of range.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
            part.size() > 6)
            return {};
        numbers.push_back(std::stoi(part));
        start = end + 1;
    }
    return numbers;
}

// ---- HTTPS ------------------------------------------------------------------

struct FileClose {
    // Drops fclose's result, which is fine only when an exception is already on its way; toFile
    // closes a finished file itself to see that result.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where one transfer's body goes, and why it was stopped. Either text or file is set; onBody
// writes to file when text is null, so one of them must be there.
struct BodyTarget {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::size_t limit = 0;
    std::size_t received = 0;
    // Kept here because libcurl reports a refused write with one general code; get reads these two
    // to tell an oversized answer from a full disk.
    bool tooLarge = false;
    int writeError = 0;
};

// Write callback of libcurl: returning a count other than the one offered ends the transfer. No
// exception for a failure is made here; the cause is left in the target for get to throw once
// libcurl has returned.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* target = static_cast<BodyTarget*>(user);
    const std::size_t total = size * count;
    // received never exceeds limit, so the subtraction cannot wrap, as received + total might.
    // With a limit of 100 and 90 received, a block of 10 still passes and one of 11 is refused
    // whole.
    if (total > target->limit - target->received) {
        target->tooLarge = true;
        return 0;
    }
    target->received += total;
    if (target->text != nullptr) {
        target->text->append(data, total);
        return total;
    }
    // fwrite need not set errno on a short write, so it is cleared first and EIO stands in when
    // nothing was set; otherwise an old, unrelated error could be reported.
    errno = 0;
    if (std::fwrite(data, 1, total, target->file) != total) {
        target->writeError = errno != 0 ? errno : EIO;
        return 0;
    }
    return total;
}

// An address libcurl cannot even try is the setting's fault; any other
// failure is the way to the host's.
DriverFetchFailure kindOf(CURLcode result) {
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return DriverFetchFailure::badAnswer;
    default:
        return DriverFetchFailure::network;
    }
}

// The driver's indexes and archive, fetched under the same rules for HTTPS as
// the portal's requests (CurlHandle::httpsOnly). libcurl takes a proxy from
// the usual variables (https_proxy, no_proxy).
class IndexClient {
  public:
    // The token is held by reference and must outlive the client. One handle serves the indexes
    // and the archive, so the options set here hold for all of them.
    IndexClient(const std::string& caFile, const os::CancelToken& cancel) : cancel_(cancel) {
        try {
            // Keeps libcurl from using signals for its timeouts, which would be unsafe in a
            // program with several threads.
            handle_.set(CURLOPT_NOSIGNAL, 1L);
            handle_.httpsOnly(caFile, 10L);
            handle_.set(CURLOPT_CONNECTTIMEOUT_MS, 30000L);
            // A slow line may take long for the archive; a stalled one may not.
            handle_.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
            // Together with the limit above: a transfer that stays under one byte a second for 60
            // seconds is given up. There is no limit on the total time here.
            handle_.set(CURLOPT_LOW_SPEED_TIME, 60L);
            handle_.set(CURLOPT_ACCEPT_ENCODING, "");
            handle_.set(CURLOPT_WRITEFUNCTION, &onBody);
        } catch (const os::CurlSetupError& refused) {
            throw DriverFetchError(DriverFetchFailure::network,
                                   std::string("cannot set up the download: ") + refused.what());
        }
    }

    // Reads a whole answer into memory, up to largestIndex. The empty observer means that index
    // downloads report no progress.
    std::string text(const std::string& url) {
        std::string body;
        BodyTarget target;
        target.text = &body;
        target.limit = largestIndex;
        get(url, target, {});
        return body;
    }

    // Saves an answer to a file, replacing what was there. On return the file is flushed and
    // closed, so the caller can open it at once; on an exception a partial file may remain, which
    // the UnfinishedFolder around it removes.
    void toFile(const std::string& url, const std::filesystem::path& file,
                const os::CurlHandle::ProgressObserver& progress) {
#ifdef _WIN32
        // On Windows the path is held in wide characters; opening it that way keeps names outside
        // the current code page working.
        std::unique_ptr<std::FILE, FileClose> out(::_wfopen(file.c_str(), L"wb"));
#else
        std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
#endif
        const auto writeFailure = [&file](int error) {
            return DriverFetchError(DriverFetchFailure::cacheNotWritable,
                                    "cannot write " + os::printablePath(file) + ": " +
                                        os::systemErrorText(static_cast<unsigned long>(error)));
        };
        if (!out)
            throw writeFailure(errno);
        BodyTarget target;
        target.file = out.get();
        target.limit = largestArchive;
        get(url, target, progress);
        // Buffered bytes may reach the disk only now, so a full disk can show up here although
        // every fwrite succeeded.
        errno = 0;
        if (std::fflush(out.get()) != 0)
            throw writeFailure(errno != 0 ? errno : EIO);
        // release() hands the file over before it is closed, so the deleter cannot close it a
        // second time, even when the close fails and this throws.
        if (std::fclose(out.release()) != 0)
            throw writeFailure(errno != 0 ? errno : EIO);
    }

  private:
    // Runs one GET into the target and turns each way it can fail into a DriverFetchError.
    // Returning normally means HTTP 200 and a body received in full.
    void get(const std::string& url, BodyTarget& target,
             const os::CurlHandle::ProgressObserver& progress) {
        handle_.set(CURLOPT_URL, url.c_str());
        handle_.set(CURLOPT_WRITEDATA, &target);
        const CURLcode result = handle_.perform(cancel_, progress);
        // The target lives on the caller's stack, so the handle, which outlives this call, must
        // not keep pointing at it.
        handle_.set(CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        // The target's own reasons come before libcurl's result: a write refused by onBody also
        // makes the result a failure, and kindOf would then blame the network for a full disk.
        if (target.writeError != 0)
            throw DriverFetchError(
                DriverFetchFailure::cacheNotWritable,
                "cannot save the download: " +
                    os::systemErrorText(static_cast<unsigned long>(target.writeError)));
        if (target.tooLarge)
            throw DriverFetchError(DriverFetchFailure::badAnswer, url + " sent more than " +
                                                                      std::to_string(target.limit) +
                                                                      " bytes");
        if (result != CURLE_OK)
            throw DriverFetchError(kindOf(result),
                                   url + " could not be read: " + handle_.failureText(result));
        if (const long status = handle_.responseCode(); status != 200)
            throw DriverFetchError(DriverFetchFailure::badAnswer,
                                   url + " answered HTTP " + std::to_string(status));
    }

    const os::CancelToken& cancel_;
    os::CurlHandle handle_;
};

// Only text that is not JSON is caught here. JSON of an unexpected shape passes and is left to the
// lookup that reads it.
nlohmann::json parsedIndex(const std::string& body, const std::string& url) {
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error&) {
        throw DriverFetchError(DriverFetchFailure::badAnswer, url + " did not answer JSON");
    }
}

// Asks for the exact version first and reads the second index only when the first has no match,
// which saves a download in the usual case. A failure to read the first index ends the search
// instead of falling through to the second.
DriverDownload findDownload(IndexClient& client, const std::string& address,
                            const std::string& chromeVersion) {
    const auto platforms = driverPlatforms();
    const std::string knownGood = address + "/" + knownGoodIndex;
    if (auto found = driverForVersion(parsedIndex(client.text(knownGood), knownGood), chromeVersion,
                                      platforms, knownGood))
        return *found;
    const std::string latestPatch = address + "/" + latestPatchIndex;
    if (auto found = driverForBuild(parsedIndex(client.text(latestPatch), latestPatch),
                                    chromeVersion, platforms, latestPatch))
        return *found;
    throw DriverFetchError(DriverFetchFailure::noDriverForChrome,
                           "neither " + std::string(knownGoodIndex) + " nor " + latestPatchIndex +
                               " lists Chrome " + chromeVersion + " or its build " +
                               buildOf(chromeVersion));
}

// A fetch's own folder inside the cache, removed with what it holds unless
// the fetch finished it.
class UnfinishedFolder {
  public:
    explicit UnfinishedFolder(const std::filesystem::path& cacheFolder) {
        std::random_device random;
        // create_directory returns false without an error when the name is already taken; only
        // then is another random name tried, up to 20 times. A real error, such as missing rights,
        // throws at once.
        for (int attempt = 0; attempt < 20 && path_.empty(); ++attempt) {
            const auto candidate = cacheFolder / (unfinishedPrefix + std::to_string(random()) +
                                                  std::to_string(random()));
            std::error_code failed;
            if (std::filesystem::create_directory(candidate, failed))
                path_ = candidate;
            else if (failed)
                throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                                       "cannot make a folder in " + os::printablePath(cacheFolder) +
                                           ": " + failed.message());
        }
        if (path_.empty())
            throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                                   "cannot make a folder in " + os::printablePath(cacheFolder));
    }
    // Runs on every way out of fetchInto, so a failed or cancelled fetch takes its archive and
    // half-unpacked driver along. Errors are swallowed because a destructor must not throw;
    // sweepLeftovers gets what remains on a later start.
    ~UnfinishedFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    UnfinishedFolder(const UnfinishedFolder&) = delete;
    UnfinishedFolder& operator=(const UnfinishedFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Renames it to `finished` in one step, so the cache only ever holds
    // whole, checked drivers.
    void finishAs(const std::filesystem::path& finished) {
        std::error_code failed;
        std::filesystem::remove_all(finished, failed); // a damaged leftover of the same version
        // The folder already lies inside the cache, so this is a rename within one folder and not
        // a copy. If the removal above failed, its error is overwritten here, but the rename onto
        // a folder that still has content fails in turn and is reported.
        std::filesystem::rename(path_, finished, failed);
        if (failed)
            throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                                   "cannot move the driver into " + os::printablePath(finished) +
                                       ": " + failed.message());
        // An empty path tells the destructor there is nothing to remove. When the rename throws,
        // the path stays set and the folder is cleaned up.
        path_.clear();
    }

  private:
    std::filesystem::path path_;
};

// A driver moved aside keeps its version folder's name with this after it.
constexpr const char* brokenMark = ".broken-";

// rfind with position 0 tests the start of the name only, without searching the rest.
bool isUnfinished(const std::string& name) {
    return name.rfind(unfinishedPrefix, 0) == 0;
}
bool isBroken(const std::string& name) {
    return name.find(brokenMark) != std::string::npos;
}

// Calling an empty std::function throws, so log and progress are tested before each use; both are
// optional.
void logLine(const DriverFetchSettings& settings, const std::string& line) {
    if (settings.log)
        settings.log(line);
}

// Logs a failure instead of throwing it: tidying up must not keep a working driver from being
// handed out.
void removeFromCache(const std::filesystem::path& folder, const std::string& what,
                     const DriverFetchSettings& settings) {
    std::error_code failed;
    std::filesystem::remove_all(folder, failed);
    // A driver still running keeps its folder on Windows; the next start
    // tries again.
    if (failed)
        logLine(settings, "Driver cache: " + what + " " + os::printablePath(folder) +
                              " could not be removed: " + failed.message());
    else
        logLine(settings, "Driver cache: removed " + what + " " + os::printablePath(folder));
}

// What fetches killed with their program left behind, and drivers moved aside
// but the latest, whose name tells what happened last. Only ever run while the
// cache's lock is held: a fetch holds it from its first byte to the rename,
// so no live fetch is touched.
void sweepLeftovers(const std::filesystem::path& cacheFolder, const DriverFetchSettings& settings) {
    // Collected first and removed after the loop, because which one is the latest is known only
    // once all names have been seen.
    std::vector<std::filesystem::path> broken;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, failed)) {
        const std::string name = entry.path().filename().string();
        if (isUnfinished(name))
            removeFromCache(entry.path(), "an unfinished fetch", settings);
        else if (isBroken(name))
            broken.push_back(entry.path());
    }
    // The seconds in the name grow with time, and have the same width for
    // centuries.
    std::sort(broken.begin(), broken.end(), [](const auto& a, const auto& b) {
        // Compares from the mark on, so the version in front has no say:
        // "125.0.6422.60.broken-1700000200" sorts before "126.0.6478.55.broken-1700000100" because
        // it was moved aside later.
        const auto mark = [](const std::filesystem::path& p) {
            const std::string name = p.filename().string();
            return name.substr(name.find(brokenMark));
        };
        return mark(a) > mark(b);
    });
    // Starts at 1 to spare the latest, at index 0; with none or one in the list nothing is
    // removed.
    for (std::size_t i = 1; i < broken.size(); ++i)
        removeFromCache(broken[i], "a driver moved aside", settings);
}

// The version folders but the one in use and the newest other one, kept for
// a Chrome downgrade or a second Chrome on the machine.
void pruneOldVersions(const std::filesystem::path& cacheFolder, const std::string& inUse,
                      const DriverFetchSettings& settings) {
    std::vector<std::string> others;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, failed)) {
        const std::string name = entry.path().filename().string();
        // The version test also leaves out the lock file and the folders moved aside, so pruning
        // cannot touch them; those are sweepLeftovers' business.
        if (name != inUse && !versionNumbers(name).empty() && entry.is_directory(failed))
            others.push_back(name);
    }
    std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
        return versionNumbers(a) > versionNumbers(b);
    });
    // With 127.0.6533.72 in use and 126.0.6478.55 and 125.0.6422.60 beside it, the list is newest
    // first: 126 stays at index 0 and 125 goes.
    for (std::size_t i = 1; i < others.size(); ++i)
        removeFromCache(cacheFolder / others[i], "the older driver", settings);
}

// Renames the driver's version folder out of findCachedDriver's sight. The
// caller holds the cache's lock.
void moveAside(const std::filesystem::path& driver, const std::string& why,
               const DriverFetchSettings& settings) {
    // The whole version folder is renamed, so `driver` must lie directly in it, as
    // cachedDriverFile lays it out.
    const auto folder = driver.parent_path();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // "126.0.6478.55" becomes, say, "126.0.6478.55.broken-1700000100". Its last part is not a
    // number, so versionNumbers rejects the name and the driver is no longer found, yet it stays
    // on disk to be looked at.
    const auto aside =
        folder.parent_path() / (folder.filename().string() + brokenMark + std::to_string(seconds));
    std::error_code failed;
    // Clears a folder set aside under the same name within the same second, which would block the
    // rename.
    std::filesystem::remove_all(aside, failed);
    std::filesystem::rename(folder, aside, failed);
    if (failed)
        throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                               "the cached driver " + os::printablePath(driver) +
                                   " does not work (" + why +
                                   ") and cannot be moved aside: " + failed.message());
    logLine(settings, "Driver cache: the cached driver " + os::printablePath(driver) +
                          " does not work (" + why + "); moved aside to " +
                          os::printablePath(aside) + ", a new one is fetched");
    if (settings.progress)
        settings.progress(
            {DriverFetchProgress::Stage::replacingDamaged, folder.filename().string(), -1, 0, why});
}

os::FileLock lockCache(const std::filesystem::path& cache, const std::string& chromeVersion,
                       const DriverFetchSettings& settings, const os::CancelToken& cancel,
                       bool& waited) {
    // The lock file lies inside the cache, so the folder has to exist before the lock can be
    // taken. A folder that is already there is no error.
    std::error_code failed;
    std::filesystem::create_directories(cache, failed);
    if (failed)
        throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                               "cannot make the driver cache " + os::printablePath(cache) + ": " +
                                   failed.message());
    try {
        return os::FileLock::acquire(cache / ".lock", cancel, [&] {
            waited = true;
            if (settings.progress)
                settings.progress(
                    {DriverFetchProgress::Stage::waitingForOtherFetch, chromeVersion, -1, 0, {}});
        });
    } catch (const os::FileLockError& failure) {
        throw DriverFetchError(DriverFetchFailure::cacheNotWritable, failure.what());
    }
}

// The cached driver for the Chrome version when it passes the check; one
// that fails is moved aside.
std::optional<ReadyDriver> checkedCachedDriver(const std::filesystem::path& cache,
                                               const std::string& chromeVersion,
                                               const DriverFetchSettings& settings) {
    const auto cached = findCachedDriver(cache, chromeVersion);
    if (!cached)
        return std::nullopt;
    // Only a driver that fails its check counts as broken; other exceptions pass through and leave
    // the folder in place. If moving it aside fails, that error goes to the caller, as the bad
    // driver would otherwise be found again.
    try {
        return ReadyDriver{*cached, checkedDriverVersion(*cached, chromeVersion), false};
    } catch (const DriverFetchError& failure) {
        moveAside(*cached, failure.what(), settings);
        return std::nullopt;
    }
}

ReadyDriver fetchInto(const std::filesystem::path& cacheFolder, const std::string& chromeVersion,
                      const DriverFetchSettings& settings, const os::CancelToken& cancel) {
    IndexClient client(settings.caFile, cancel);
    const DriverDownload download = findDownload(client, settings.indexAddress, chromeVersion);
    // The version is about to become a folder name in the cache. Plain dotted numbers cannot
    // contain a path separator, and any other name would be invisible to findCachedDriver
    // afterwards.
    if (versionNumbers(download.version).empty())
        throw DriverFetchError(DriverFetchFailure::badAnswer,
                               "the index names a driver version that is none: \"" +
                                   download.version + "\"");
    const auto tell = [&settings, &download](int percent, std::int64_t bytes) {
        if (settings.progress)
            settings.progress(
                {DriverFetchProgress::Stage::fetching, download.version, percent, bytes, {}});
    };
    tell(0, 0);

    UnfinishedFolder unfinished(cacheFolder);
    const auto archive = unfinished.path() / "download.zip";
    // Starts at what tell(0, 0) has just reported, so 0 percent is not told twice.
    int toldPercent = 0;
    std::int64_t toldTenths = 0;
    client.toFile(download.url, archive, [&](curl_off_t received, curl_off_t total) {
        // Without a length, the megabytes count up instead: a tenth of one
        // at a time, as the status line shows them.
        if (received == 0)
            return;
        // 5,250,000 of 10,000,000 bytes give 52 percent. Without a total, percent is -1 and tenths
        // is 52, for 5.2 MB; the observer is then told again at each further 100,000 bytes and not
        // for every block.
        const int percent = total > 0 ? static_cast<int>(received * 100 / total) : -1;
        const std::int64_t tenths = received / 100000;
        if (percent != toldPercent || (percent < 0 && tenths != toldTenths)) {
            toldPercent = percent;
            toldTenths = tenths;
            tell(percent, received);
        }
    });
    // Unpacking and the trial run are not given the token, so a cancel is looked for before and
    // after them. The second look is the last one: once the folder is renamed, the driver is kept.
    cancel.throwIfCancelled();
    const auto driver = unfinished.path() / driverExecutableName();
    unpackDriver(archive, driverExecutableName(), driver);
    std::error_code ignored;
    // The archive would otherwise move into the version folder with the driver. Failing to delete
    // it costs only space, so that does not end the fetch.
    std::filesystem::remove(archive, ignored);
    const std::string version = checkedDriverVersion(driver, chromeVersion);
    cancel.throwIfCancelled();
    unfinished.finishAs(cacheFolder / download.version);
    tell(100, 0);
    // Builds the path anew, since `driver` points into the folder that was just renamed. The
    // folder is named after the index's version, while the result carries the version the driver
    // itself reports.
    return {cachedDriverFile(cacheFolder, download.version), version, true};
}

} // namespace

// Names the file both inside the archive and in the cache; with another name, drivers already
// cached would no longer be found.
std::string driverExecutableName() {
#ifdef _WIN32
    return "chromedriver.exe";
#else
    return "chromedriver";
#endif
}

// Only builds the path and does not look whether the file exists. Fetching and finding both use
// it, so the cache's layout is settled here.
std::filesystem::path cachedDriverFile(const std::filesystem::path& cacheFolder,
                                       const std::string& driverVersion) {
    return cacheFolder / driverVersion / driverExecutableName();
}

std::optional<std::filesystem::path> findCachedDriver(const std::filesystem::path& cacheFolder,
                                                      const std::string& chromeVersion) {
    std::optional<std::string> sameBuild;
    std::optional<std::string> sameMajor;
    std::error_code failed;
    // A cache that does not exist or cannot be opened gives an empty loop through the error code,
    // and so no driver.
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, failed)) {
        const std::string version = entry.path().filename().string();
        if (versionNumbers(version).empty() ||
            !std::filesystem::is_regular_file(cachedDriverFile(cacheFolder, version), failed))
            continue;
        if (version == chromeVersion)
            return cachedDriverFile(cacheFolder, version);
        // The folder order is unspecified, so the best candidate so far is kept and compared by
        // number: 126.0.6478.62 beats 126.0.6478.9, which text order would get wrong.
        const auto newer = [&version](const std::optional<std::string>& than) {
            return !than || versionNumbers(version) > versionNumbers(*than);
        };
        if (buildOf(version) == buildOf(chromeVersion) && newer(sameBuild))
            sameBuild = version;
        if (majorOf(version) == majorOf(chromeVersion) && newer(sameMajor))
            sameMajor = version;
    }
    // For Chrome 126.0.6478.126 with 126.0.6478.62 and 126.0.6500.10 cached, the first wins: the
    // same build goes before a newer driver of the same major version.
    if (sameBuild)
        return cachedDriverFile(cacheFolder, *sameBuild);
    if (sameMajor)
        return cachedDriverFile(cacheFolder, *sameMajor);
    return std::nullopt;
}

std::string checkedDriverVersion(const std::filesystem::path& driver, const std::string& wanted) {
    const auto doesNotWork = [](const std::string& why) {
        return DriverFetchError(DriverFetchFailure::driverDoesNotWork, why);
    };
    std::string output;
    try {
        // The driver gets 20 seconds to answer, so one that hangs does not hold the cache's lock
        // for good.
        output = os::programOutput(driver, {"--version"}, std::chrono::seconds(20));
    } catch (const os::ProcessStartError& failure) {
        throw doesNotWork("the driver does not start (" + std::string(failure.what()) + ")");
    }
    const std::string version = parseVersionOutput(output);
    if (version.empty())
        throw doesNotWork("the driver does not tell its version");
    // Only the major version has to match, so a driver of another build passes; the version
    // returned is the driver's own and may differ from `wanted`.
    if (majorOf(version) != majorOf(wanted))
        throw doesNotWork("the driver reports version " + version + ", not one for Chrome " +
                          majorOf(wanted));
    return version;
}

ReadyDriver driverForChrome(const std::string& chromeVersion, const DriverFetchSettings& settings,
                            const os::CancelToken& cancel) {
    const auto& cache = settings.cacheFolder;
    bool waited = false;
    // Held until the function returns, so the check, the fetch and the pruning form one step for
    // other programs. They may wait here for a whole download, which is why the wait can be
    // cancelled and is reported.
    const auto lock = lockCache(cache, chromeVersion, settings, cancel, waited);
    sweepLeftovers(cache, settings);
    // Looked at only under the lock: a fetch running elsewhere may be about
    // to put the driver there.
    auto ready = checkedCachedDriver(cache, chromeVersion, settings);
    if (!ready) {
        const std::string none = "the driver cache " + os::printablePath(cache) +
                                 " holds no working driver for Chrome " + chromeVersion;
        if (!settings.fetchAllowed)
            throw DriverFetchError(DriverFetchFailure::fetchingOff,
                                   none + ", and fetching drivers is off");
        try {
            ready = fetchInto(cache, chromeVersion, settings, cancel);
        } catch (const DriverFetchError& failure) {
            // Keeps the kind, from which the advice to the user is chosen, and only puts the cache
            // and the address before the text. A cancel is not caught here and goes through
            // unchanged.
            throw DriverFetchError(failure.kind(), none + "; fetching one from " +
                                                       settings.indexAddress +
                                                       " failed: " + failure.what());
        }
    }
    // Takes the name from the driver's folder, not from ready->version: the two can differ, and
    // then the driver just chosen could be pruned.
    pruneOldVersions(cache, ready->file.parent_path().filename().string(), settings);
    // Closes a status that was shown before, for waiting or fetching; a driver taken straight from
    // the cache reports nothing.
    if ((waited || ready->fetched) && settings.progress)
        settings.progress({DriverFetchProgress::Stage::ready, ready->version, 100, 0, {}});
    return *ready;
}

// Takes the lock itself, which driverForChrome has let go of by the time its driver is used.
// Nothing is fetched here; the next driverForChrome finds the version gone and looks for another.
void setCachedDriverAside(const ReadyDriver& driver, const std::string& why,
                          const DriverFetchSettings& settings, const os::CancelToken& cancel) {
    bool waited = false;
    const auto lock = lockCache(settings.cacheFolder, driver.version, settings, cancel, waited);
    // Another program may have done it meanwhile.
    if (std::filesystem::exists(driver.file))
        moveAside(driver.file, why, settings);
}

} // namespace corvath::browser
